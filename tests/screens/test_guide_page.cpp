// The TV guide page over a real state: where the focus opens (the category last chosen,
// the channel played last, else the first one, on the programme on now), each row's tile
// model, OK and hold OK, and a walk from the rail into the grid, to a playing channel and
// back to the same tile.

#include "../player/fake_player_engine.h"
#include "../ui/quick_fixture.h"
#include "page_fixture.h"
#include "player/kivo_player.h"
#include "screens/common/snack.h"
#include "screens/guide/guide_controller.h"
#include "screens/guide/guide_row_tiles_model.h"
#include "screens/guide/guide_settings.h"
#include "screens/guide/guide_text.h"
#include "state/app_scope.h"
#include "support/manual_clock.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QtTest>

using namespace kivo;
using namespace std::chrono_literals;
using kivo::test::FakePlayerEngine;
using kivo::test::QuickScene;

namespace {

FakePlayerEngine* fake = nullptr;

QDateTime at(int minutes) {
    return QDateTime(QDate(2026, 3, 14), QTime(20, 0)).addSecs(minutes * 60);
}

LiveChannelItem channel(const QString& id, const QString& category, const QString& epgId) {
    return {.streamId = id,
            .name = "Channel " + id,
            .categoryId = category,
            .categoryName = category,
            .streamUrl = "http://127.0.0.1:9/live/" + id,
            .epgChannelId = epgId};
}

// Channel 1: half-hour programmes from 19:00 to 22:00; channel 2: the guide knows its id
// but lists nothing for it; channel 3: hour-long ones from 20:00; channel 4: no guide id.
CatalogSnapshot catalogue() {
    CatalogSnapshot snapshot;
    snapshot.liveCategories = {{.categoryId = "news", .categoryName = "News"},
                               {.categoryId = "sport", .categoryName = "Sport"}};
    snapshot.liveChannels = {channel("1", "news", "one.tv"), channel("2", "sport", "two.tv"),
                             channel("3", "sport", "three.tv"), channel("4", "news", "")};
    QList<EpgProgramItem>& one = snapshot.guide.programmesFor("one.tv");
    for (int i = -2; i < 4; ++i)
        one.append({QStringLiteral("One %1").arg(i + 3), at(i * 30), at(i * 30 + 30)});
    QList<EpgProgramItem>& three = snapshot.guide.programmesFor("three.tv");
    for (int i = 0; i < 2; ++i)
        three.append({QStringLiteral("Three %1").arg(i + 1), at(i * 60), at(i * 60 + 60)});
    return snapshot;
}

} // namespace

class TestGuidePage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StateFixture> _fixture;
    std::unique_ptr<test::TestState> _app;
    test::ManualClock _guideClock{at(10)}; // the catalogue's present moment

    CatalogState* catalog() const { return _app->catalogState(); }
    Preferences& preferences() const { return *_app->preferences()->store(); }

private slots:
    void initTestCase() {
        test::setApplicationNames();
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            fake = engine.get();
            return engine;
        });
        QVERIFY(KivoPlayer::instance().engine() == fake);
    }

    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        test::StateFixture::storeProfiles({test::demoProfile("A")});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
        _guideClock.setWallTime(at(10));
        catalog()->setClock(_guideClock);
        catalog()->setCatalog(catalogue());
        fake->clear();
    }

    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _fixture.reset();
    }

    void focusOnOpening_data() {
        QTest::addColumn<QString>("category"); // the preference as a last visit left it
        QTest::addColumn<QString>("played");
        QTest::addColumn<int>("categoryIndex");
        QTest::addColumn<QString>("focused");

        QTest::newRow("the first time: all channels, the first one") << ""
                                                                     << "" << 1 << "Channel 1 One 3";
        QTest::newRow("the channel played last") << ""
                                                 << "3" << 1 << "Channel 3 Three 1";
        QTest::newRow("a channel without guide still has its row") << ""
                                                                   << "4" << 1 << "Channel 4 No information";
        QTest::newRow("the category last chosen") << "category:sport"
                                                  << "" << 3 << "Channel 2 No information";
        QTest::newRow("the played channel in the category") << "category:sport"
                                                            << "3" << 3 << "Channel 3 Three 1";
        QTest::newRow("the played channel outside it") << "category:news"
                                                       << "3" << 2 << "Channel 1 One 3";
        QTest::newRow("favourites") << "favorites"
                                    << "" << 0 << "";
        QTest::newRow("a category the account no longer has") << "category:gone"
                                                              << "" << 1 << "Channel 1 One 3";
        QTest::newRow("a channel the account no longer has") << "all"
                                                             << "99" << 1 << "Channel 1 One 3";
    }
    void focusOnOpening() {
        QFETCH(QString, category);
        QFETCH(QString, played);
        QFETCH(int, categoryIndex);
        QFETCH(QString, focused);
        if (!category.isEmpty())
            preferences().setText(GuideController::categoryKey, category);
        if (!played.isEmpty())
            preferences().setText(GuideController::playedChannelKey, played);
        GuideController guide;
        test::ManualClock clock;
        guide.setClock(clock);
        guide.setState(_app.get());
        QCOMPARE(guide.categoryIndex(), categoryIndex);
        const QString seen =
            guide.focusRow() < 0 ? QString() : guide.detailChannel() + " " + guide.detailTitle();
        QCOMPARE(seen, focused);
        if (guide.focusRow() >= 0) {
            // On the programme on now, never the top-left corner of the guide.
            QVERIFY(guide.navigator().focus().slot.contains(at(10).toMSecsSinceEpoch()));
            QCOMPARE(guide.viewStartMs(), double(at(0).toMSecsSinceEpoch()));
        } else {
            QCOMPARE(guide.emptyText(), QString("Hold OK on a channel to add it here."));
        }
    }

    void aPickedCategoryIsRemembered() {
        {
            GuideController guide;
            guide.setState(_app.get());
            guide.pickCategory(3);
            QCOMPARE(guide.rowCount(), 2);
        }
        GuideController again;
        again.setState(_app.get());
        QCOMPARE(again.categoryIndex(), 3);
        QCOMPARE(again.channelName(0), QString("Channel 2"));
    }

    void eachRowsTilesFollowTheWindowAndTheClock() {
        GuideController guide;
        test::ManualClock clock;
        guide.setClock(clock);
        guide.setState(_app.get());
        guide.setWindow(3, 60 * 60 * 1000.0);
        GuideRowTilesModel tiles;
        QAbstractItemModelTester tester(&tiles, QAbstractItemModelTester::FailureReportingMode::QtTest);
        tiles.setController(&guide);
        tiles.setRow(0);
        // The window is 20:00-21:00; tiles are made an hour on either side of it, and the
        // guide's span starts on the half hour before its first programme (19:00).
        QCOMPARE(test::rowValues(tiles), QStringList({"One 1", "One 2", "One 3", "One 4", "One 5", "One 6"}));
        QCOMPARE(test::rowValues(tiles, "isNow"),
                 QStringList({"false", "false", "true", "false", "false", "false"}));
        tiles.setRow(1); // a delegate reused for a channel the guide lists nothing for
        QCOMPARE(test::rowValues(tiles), QStringList({"No information"}));
        QCOMPARE(test::rowValues(tiles, "isGap"), QStringList({"true"}));
        tiles.setRow(2);
        QCOMPARE(test::rowValues(tiles), QStringList({"No information", "Three 1", "Three 2"}));

        // The clock moves on: the programme on now changes in place.
        tiles.setRow(0);
        _guideClock.setWallTime(at(31));
        clock.advance(GuideController::nowStep);
        QCOMPARE(test::rowValues(tiles, "isNow"),
                 QStringList({"false", "false", "false", "true", "false", "false"}));
        QCOMPARE(test::rowValues(tiles, "isPast"),
                 QStringList({"true", "true", "true", "false", "false", "false"}));
    }

    void okAndHoldOk() {
        GuideController guide;
        test::ManualClock clock;
        guide.setClock(clock);
        guide.setState(_app.get());
        QSignalSpy details(&guide, &GuideController::detailsRequested);
        // A release whose press began elsewhere does nothing.
        QVERIFY(guide.remoteKey(RemoteKey::Ok, KeyPhase::Release));
        QCOMPARE(details.count(), 0);
        // OK on a programme to come: its details.
        guide.remoteKey(RemoteKey::Right, KeyPhase::Press);
        QCOMPARE(guide.detailTitle(), QString("One 4"));
        QCOMPARE(guide.detailTime(), QString("Today · 20:30 – 21:00"));
        QCOMPARE(guide.detailProgress(), -1.0);
        guide.remoteKey(RemoteKey::Ok, KeyPhase::Press);
        guide.remoteKey(RemoteKey::Ok, KeyPhase::Release);
        QCOMPARE(details.count(), 1);
        // Hold OK: the channel's favourite, and OK's release then does nothing more.
        guide.remoteKey(RemoteKey::Ok, KeyPhase::Press);
        guide.remoteKey(RemoteKey::Ok, KeyPhase::Repeat);
        guide.remoteKey(RemoteKey::Ok, KeyPhase::Repeat);
        guide.remoteKey(RemoteKey::Ok, KeyPhase::Release);
        QVERIFY(_app->library()->isFavorite("live:1"));
        QCOMPARE(Snack::instance()->text(), QString("Channel 1 added to favorites"));
        QCOMPARE(details.count(), 1);
        QVERIFY(guide.channelIsFavorite(0));
        // Back to now: the progress of the programme on now.
        guide.remoteKey(RemoteKey::PlayPause, KeyPhase::Press);
        QCOMPARE(guide.detailTitle(), QString("One 3"));
        QCOMPARE(guide.detailProgress(), 10.0 / 30.0);
        // Up from the first channel and Left from the guide's first tile are the page's.
        QVERIFY(!guide.remoteKey(RemoteKey::Up, KeyPhase::Press));
        while (guide.remoteKey(RemoteKey::Left, KeyPhase::Repeat)) {
        }
        QCOMPARE(guide.detailTitle(), QString("One 1"));
        // A channel with no guide: one gap over the whole span, its stop's day told.
        guide.remoteKey(RemoteKey::Down, KeyPhase::Press);
        QCOMPARE(guide.detailTitle(), QString("No information"));
        QCOMPARE(guide.detailTime(), QString("Today · 19:00 – 23:30"));
        QCOMPARE(guideTimeRange(at(-60).toMSecsSinceEpoch(), at(24 * 60 + 90).toMSecsSinceEpoch(),
                                at(10).toMSecsSinceEpoch()),
                 QString("Today · 19:00 – Tomorrow 21:30"));
    }

    void theSettingsRowsReachTheGuide() {
        GuideSettings settings;
        settings.setState(_app.get());
        QVERIFY(settings.genreColours());
        QVERIFY(settings.preview());
        settings.toggleGenreColours();
        settings.togglePreview();
        QCOMPARE(settings.previewText(), QString("Off"));
        GuideController guide;
        guide.setState(_app.get());
        QVERIFY(!guide.genreColours());
        QVERIFY(!guide.previewEnabled());
        guide.setGenreColours(true);
        QVERIFY(settings.genreColours());
    }

    void aWalkFromTheRailPlaysAChannelAndComesBack() {
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("rail-Guide"));
        QQuickItem* page = view.find("guidePage");
        QVERIFY(page);
        auto* guide = page->property("controller").value<GuideController*>();
        QVERIFY(guide);

        view.tapKey(Qt::Key_Return); // into the page: the grid, past the category column
        QCOMPARE(view.focusedName(), QString("guideGrid"));
        QCOMPARE(guide->detailTitle(), QString("One 3"));
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(guide->detailTitle(), QString("Three 1"));
        view.tapKey(Qt::Key_Up);
        QCOMPARE(guide->detailChannel(), QString("Channel 2"));
        view.tapKey(Qt::Key_Down);
        const int row = guide->focusRow();
        const double start = guide->focusStartMs();

        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.find("nav")->property("depth").toInt(), 2);
        QTRY_VERIFY(!fake->commands.isEmpty());
        QCOMPARE(fake->commands.last().kind, kivo::test::EngineCommand::Open);
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/live/3"));
        QVERIFY(guide->covered());
        view.tapKey(Qt::Key_Escape); // hides the bars
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(view.find("nav")->property("depth").toInt(), 1);
        QVERIFY(!guide->covered());
        QCOMPARE(view.focusedName(), QString("guideGrid"));
        QCOMPARE(guide->focusRow(), row);
        QCOMPARE(guide->focusStartMs(), start);
        // Left at the guide's first tile goes on to the categories.
        while (view.focusedName() == "guideGrid")
            view.tapKey(Qt::Key_Left);
        QCOMPARE(view.focusedName(), QString("category-1"));
    }
};

QTEST_MAIN(TestGuidePage)
#include "test_guide_page.moc"
