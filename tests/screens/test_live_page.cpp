// The Live TV page: its controller's category entries and filtering over a real state,
// the present moment moving on, and a walk with keys from the rail to a playing channel.

#include "../player/fake_player_engine.h"
#include "../ui/quick_fixture.h"
#include "page_fixture.h"
#include "player/kivo_player.h"
#include "screens/common/snack.h"
#include "screens/live/live_controller.h"
#include "screens/shell/shell_controller.h"
#include "state/app_scope.h"
#include "support/manual_clock.h"
#include "support/test_http_server.h"
#include "ui/focus_tile_base.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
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

LiveChannelItem channel(const QString& id, const QString& name, const QString& category) {
    return {.streamId = id,
            .name = name,
            .categoryId = category,
            .categoryName = category,
            .streamUrl = "http://127.0.0.1:9/live/" + id,
            .epgChannelId = id + ".tv"};
}

CatalogSnapshot catalogue() {
    CatalogSnapshot snapshot;
    snapshot.liveCategories = {{.categoryId = "news", .categoryName = "News"},
                               {.categoryId = "sport", .categoryName = "Sport;Live;HD"},
                               {.categoryId = "empty", .categoryName = "Empty"}};
    snapshot.liveChannels = {channel("1", "News One", "news"), channel("2", "Sport Two", "sport"),
                             channel("3", "News Three", "news")};
    return snapshot;
}

EpgGuide guide() {
    EpgGuide guide;
    guide.programmesFor("1.tv") = {
        {"Early", at(0), at(30)}, {"Late", at(30), at(60)}, {"Zero", at(60), at(60)}};
    return guide;
}

} // namespace

class TestLivePage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StateFixture> _fixture;
    std::unique_ptr<test::TestState> _app;
    test::ManualClock _guideClock{at(10)}; // the catalogue's present moment

    CatalogState* catalog() const { return _app->catalogState(); }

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
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("3"), "News Three", "", "s"});
        fake->clear();
    }

    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _fixture.reset();
    }

    void entries_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("favourites") << 0 << QStringList{"News Three"} << "";
        QTest::newRow("all channels") << 1 << QStringList{"News One", "Sport Two", "News Three"} << "";
        QTest::newRow("a category") << 2 << QStringList{"News One", "News Three"} << "";
        QTest::newRow("semicolons") << 3 << QStringList{"Sport Two"} << "";
        QTest::newRow("no channels") << 4 << QStringList{} << "No channels";
    }
    void entries() {
        QFETCH(int, index);
        QFETCH(QStringList, channels);
        QFETCH(QString, emptyText);
        LiveController live;
        QAbstractItemModelTester tester(live.channels(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        live.setState(_app.get());
        QCOMPARE(live.categoryLabels(),
                 QStringList({"★ Favorites", "All channels", "News", "Sport · Live · HD", "Empty"}));
        QCOMPARE(live.categoryIndex(), 1);
        live.pickCategory(index);
        QCOMPARE(live.categoryIndex(), index);
        QCOMPARE(test::rowValues(*live.channels()), channels);
        QStringList fromList;
        for (const LiveChannelItem& item : live.channelsFor(index))
            fromList.append(item.name);
        QCOMPARE(fromList, channels);
        QCOMPARE(live.emptyText(), emptyText);
        // The panel shows the list's first channel until a row gains the focus.
        QCOMPARE(live.infoTitle(), channels.value(0));
        QCOMPARE(live.hasInfoChannel(), !channels.isEmpty());
    }

    void favouritesEntryFollowsTheToggle() {
        LiveController live;
        test::ManualClock clock;
        live.setClock(clock);
        Snack& snack = *Snack::instance();
        snack.setClock(clock);
        live.setState(_app.get());
        QAbstractItemModelTester tester(live.channels(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        live.pickCategory(0);
        live.toggleFavorite(0);
        QCOMPARE(snack.text(), QString("News Three removed from favorites"));
        QCOMPARE(live.channels()->count(), 0);
        QCOMPARE(live.emptyText(), QString("Hold OK on a channel to add it here."));
        QVERIFY(!live.hasInfoChannel());
        clock.advance(Snack::duration);
        QCOMPARE(snack.text(), QString());

        live.pickCategory(1);
        live.toggleFavorite(1);
        QCOMPARE(snack.text(), QString("Sport Two added to favorites"));
        QCOMPARE(test::rowValues(*live.channels(), "isFavorite"), QStringList({"false", "true", "false"}));
        live.pickCategory(0);
        QCOMPARE(test::rowValues(*live.channels()), QStringList{"Sport Two"});
    }

    void focusedChannelDrivesThePanel() {
        LiveController live;
        live.setState(_app.get());
        live.focusChannel(2);
        QCOMPARE(live.infoTitle(), QString("News Three"));
        live.pickCategory(3); // not in this list: the first one shows
        QCOMPARE(live.infoTitle(), QString("Sport Two"));
        live.pickCategory(2); // in the list again
        QCOMPARE(live.infoTitle(), QString("News Three"));
        QCOMPARE(live.guideEmptyText(), QString("No guide data for this channel"));
    }

    void fewerCategoriesFallBackToAllChannels() {
        LiveController live;
        live.setState(_app.get());
        live.pickCategory(4);
        CatalogSnapshot smaller = catalogue();
        smaller.liveCategories.removeLast();
        smaller.liveCategories.removeLast();
        catalog()->setCatalog(smaller);
        QCOMPARE(live.categoryIndex(), 1);
        QCOMPARE(live.categoryLabels().size(), 3);
        QCOMPARE(live.channels()->count(), 3);
    }

    void nowAndNextFollowTheClock() {
        catalog()->setCatalog(_app->catalogState()->catalog().withGuide(guide()));
        LiveController live;
        test::ManualClock clock;
        live.setClock(clock);
        live.setState(_app.get());
        QAbstractItemModelTester guideTester(live.guide(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(live.infoTitle(), QString("News One"));
        QCOMPARE(test::rowValues(*live.channels(), "nowTitle").value(0), QString("Early"));
        QCOMPARE(test::rowValues(*live.guide()), QStringList({"Early", "Late", "Zero"}));
        QCOMPARE(test::rowValues(*live.guide(), "isNow"), QStringList({"true", "false", "false"}));
        QCOMPARE(live.progressOf(at(0), at(30)), 10.0 / 30.0);
        QCOMPARE(live.progressOf(at(60), at(60)), -1.0); // no length, no bar

        // "Early" ends while the page is shown: within a minute "Late" is on, untouched.
        _guideClock.setWallTime(at(30).addSecs(1));
        QSignalSpy ticks(&live, &LiveController::tickChanged);
        clock.advance(60s);
        QVERIFY(!ticks.isEmpty());
        QCOMPARE(test::rowValues(*live.channels(), "nowTitle").value(0), QString("Late"));
        QCOMPARE(test::rowValues(*live.guide()), QStringList({"Late", "Zero"}));
        QCOMPARE(test::rowValues(*live.guide(), "isNow"), QStringList({"true", "false"}));
    }

    // A channel with catch-up is marked, and its panel shows its last past programmes that
    // the archive holds (not one from before its window), each marked, and the one on now
    // as playable from its start; a channel without shows neither.
    void catchupMarks() {
        CatalogSnapshot snapshot = catalogue();
        snapshot.liveChannels[0].archive = {.days = 1, .mode = ArchiveMode::shift};
        EpgGuide withPast = guide();
        QList<EpgProgramItem>& one = withPast.programmesFor("1.tv");
        one.prepend({"Yesterday", at(-24 * 60 - 30), at(-24 * 60 + 10)}); // started before the window
        for (int i = 1; i <= 4; ++i) // in order of their start, as the guide keeps them
            one.insert(1, {"Past " + QString::number(i), at(-30 * i), at(-30 * i + 30)});
        withPast.programmesFor("2.tv") = {{"Before", at(-30), at(0)}, {"Sport now", at(0), at(60)}};
        catalog()->setCatalog(snapshot.withGuide(withPast));
        LiveController live;
        test::ManualClock clock;
        live.setClock(clock);
        live.setState(_app.get());
        QAbstractItemModelTester guideTester(live.guide(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(live.infoHasCatchup());
        QCOMPARE(test::rowValues(*live.guide()),
                 QStringList({"Past 3", "Past 2", "Past 1", "Early", "Late", "Zero"}));
        QCOMPARE(test::rowValues(*live.guide(), "isPast"),
                 QStringList({"true", "true", "true", "false", "false", "false"}));
        QCOMPARE(test::rowValues(*live.guide(), "catchup"),
                 QStringList({"true", "true", "true", "true", "false", "false"}));

        live.focusChannel(1); // Sport Two, without catch-up
        QVERIFY(!live.infoHasCatchup());
        QCOMPARE(test::rowValues(*live.guide()), QStringList({"Sport now"}));
        QCOMPARE(test::rowValues(*live.guide(), "catchup"), QStringList({"false"}));
    }

    // On pages other than Live TV (Home, Search, Favourites), the cards' "Now:" line
    // follows the clock too: the shell moves now and next on while it lives.
    void theShellMovesNowAndNextOn() {
        catalog()->setCatalog(_app->catalogState()->catalog().withGuide(guide()));
        test::ManualClock clock;
        ShellController shell;
        shell.setClock(clock);
        shell.setState(_app.get());
        ChannelListModel* channels = catalog()->channels();
        QCOMPARE(test::rowValues(*channels, "nowTitle").value(0), QString("Early"));
        _guideClock.setWallTime(at(30).addSecs(1));
        clock.advance(ShellController::nowNextInterval);
        QCOMPARE(test::rowValues(*channels, "nowTitle").value(0), QString("Late"));
    }

    // Repeats faster than the window draws: the rows below the screen, which the list
    // builds in its idle time, are not there yet when the focus needs them. Each step
    // still lands one channel lower.
    void holdingDownFasterThanTheFramesKeepsTheFocus() {
        CatalogSnapshot many = catalogue();
        for (int i = 4; i < 124; ++i)
            many.liveChannels.append(channel(QString::number(i), "Channel " + QString::number(i), "news"));
        catalog()->setCatalog(many);
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Down);
        auto* live = view.find("livePage")->property("controller").value<LiveController*>();
        QVERIFY(live);
        const int news = static_cast<int>(live->categoryLabels().indexOf("News"));
        QVERIFY(news > 0);
        live->pickCategory(news);
        QCOMPARE(live->channels()->count(), 122);
        QVERIFY(view.nextFrame());
        QTRY_VERIFY(view.find("channel-0"));
        view.find("channel-0")->forceActiveFocus();
        QVERIFY(view.nextFrame());

        view.press(Qt::Key_Down);
        for (int row = 2; row < 100; ++row) {
            view.repeat(Qt::Key_Down);
            QCOMPARE(view.focusedName(), "channel-" + QString::number(row));
            // A frame at every other key: the tiles beyond the screen fall behind.
            if (row % 2 == 0)
                QVERIFY(view.nextFrame());
        }
        view.release(Qt::Key_Down);
    }

    // Hold OK on a channel of "★ Favorites" removes it from the list at once: the focus
    // goes to the channel that takes its place, and to "★ Favorites" itself when it was
    // the last one, never nowhere.
    void removingAFavouriteKeepsTheFocusNearby() {
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("1"), "News One", "", "s"});
        test::ManualClock keyClock;
        FocusTileBase::setClock(keyClock);
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Down);
        auto* live = view.find("livePage")->property("controller").value<LiveController*>();
        QVERIFY(live);
        view.tapKey(Qt::Key_Return);
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("category-0"));
        QCoreApplication::processEvents();
        view.tapKey(Qt::Key_Return);
        QCOMPARE(live->channels()->count(), 2);
        QCOMPARE(view.focusedName(), QString("channel-0"));
        const auto hold = [&] {
            view.press(Qt::Key_Return);
            keyClock.advance(okHoldTime);
            view.release(Qt::Key_Return);
        };
        hold();
        QCOMPARE(live->channels()->count(), 1);
        QTRY_COMPARE(view.focusedName(), QString("channel-0"));
        QCOMPARE(view.focused()->property("itemKey").toString(), QString("live:3"));
        hold();
        QCOMPARE(live->channels()->count(), 0);
        QTRY_COMPARE(view.focusedName(), QString("category-0"));
        QCOMPARE(live->categoryIndex(), 0);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("category-1"));
        FocusTileBase::setClock(Clock::system());
    }

    // A provider's name with markup is drawn as the letters it is: nothing bold or red,
    // and the picture it names is never fetched (a beacon telling its author who watches).
    // The channel's own logo, fetched by the same engine, shows that the page did load
    // pictures meanwhile.
    void markupInNamesIsShownAsWritten() {
        QImage pixel(4, 4, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pixel.save(&buffer, "PNG");
        test::TestHttpServer server;
        server.fallback(
            [png](const httplib::Request&) { return test::Reply{.body = png, .contentType = "image/png"}; });
        const QString name =
            "<b>BOLD</b><font color=\"#ff0000\">RED</font><img src=\"" + server.url("/beacon.png") + "\">";
        const QString group = "<i>News</i><img src=\"" + server.url("/group-beacon.png") + "\">";
        CatalogSnapshot snapshot;
        snapshot.liveCategories = {{.categoryId = "g", .categoryName = group}};
        LiveChannelItem marked = channel("1", name, "g");
        marked.categoryName = group;
        marked.logoUrl = server.url("/logo.png");
        snapshot.liveChannels = {marked};
        catalog()->setCatalog(snapshot);

        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("rail-Live TV"));
        const auto fetched = [&server](const std::string& path) {
            for (const test::Seen& seen : server.requests()) {
                if (seen.path == path)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(fetched("/logo.png"), 15000);
        for (int frame = 0; frame < 3; ++frame)
            QVERIFY(view.nextFrame());

        QVERIFY(!fetched("/beacon.png"));
        QVERIFY(!fetched("/group-beacon.png"));
        // Every element that shows one of the names shows it as plain text.
        QStringList shownAs;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->inherits("QQuickText")) {
                const QString text = item->property("text").toString();
                if (text.contains("<b>BOLD</b>") || text.contains("<i>News</i>"))
                    shownAs.append(QString::number(item->property("textFormat").toInt()) + " " + text);
            }
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(view.window.contentItem());
        QVERIFY2(shownAs.size() >= 3, qPrintable(shownAs.join("\n"))); // the category, the card, the panel
        for (const QString& shown : shownAs)
            QVERIFY2(shown.startsWith(QString::number(Qt::PlainText) + " "), qPrintable(shown));
    }

    void aWalkFromTheRailPlaysAChannel() {
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("rail-Live TV"));
        QQuickItem* page = view.find("livePage");
        QVERIFY(page);
        auto* live = page->property("controller").value<LiveController*>();
        QVERIFY(live);
        QCOMPARE(live->categoryIndex(), 1);

        // OK on the rail moves into the page on its selected category, whatever lies beside
        // the rail button; the focus walking the column selects as it goes.
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("category-1"));
        QCOMPARE(live->categoryIndex(), 1);
        while (view.focusedName() != "category-0") {
            const QString before = view.focusedName();
            view.tapKey(Qt::Key_Up);
            QVERIFY(view.focusedName() != before);
        }
        QCOMPARE(live->categoryIndex(), 0);
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("category-2"));
        QCOMPARE(live->categoryIndex(), 2);
        // At the end of the column the focus stays; it never leaps to the rail below.
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("category-4"));
        view.tapKey(Qt::Key_Up);
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("category-2"));

        // The rows of the categories passed over linger until the next turn of the event
        // loop: the focus must skip them. The new rows exist from the next frame on.
        QCoreApplication::processEvents();

        // OK on a category jumps into its channels; the panel follows the focus.
        view.tapKey(Qt::Key_Return);
        QVERIFY2(view.focusedName().startsWith("channel-"), qPrintable(view.focusedName()));
        if (view.focusedName() != "channel-1")
            view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("channel-1"));
        QCOMPARE(live->infoTitle(), QString("News Three"));
        // Left from the top channel comes back to the category that lists it, not to the
        // category beside it.
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("channel-0"));
        view.tapKey(Qt::Key_Left);
        QCOMPARE(view.focusedName(), QString("category-2"));
        QCOMPARE(live->categoryIndex(), 2);
        view.tapKey(Qt::Key_Return);
        view.find("channel-1")->forceActiveFocus();

        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.find("nav")->property("depth").toInt(), 2);
        QTRY_VERIFY(!fake->commands.isEmpty());
        QCOMPARE(fake->commands.last().kind, kivo::test::EngineCommand::Open);
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/live/3"));
        // Zapping goes through the same category: up from News Three is News One.
        view.tapKey(Qt::Key_Escape); // hides the bars
        view.tapKey(Qt::Key_Up);
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/live/1"));
    }
};

QTEST_MAIN(TestLivePage)
#include "test_live_page.moc"
