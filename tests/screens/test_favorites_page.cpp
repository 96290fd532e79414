// The Favorites page: the three rows its controller derives from the favourites and the
// catalogue of a real state, rows that change one by one, and a walk with keys from the
// rail into the rows and back.

#include "../player/fake_player_engine.h"
#include "../ui/quick_fixture.h"
#include "page_fixture.h"
#include "player/kivo_player.h"
#include "screens/favorites/favorites_controller.h"
#include "state/app_scope.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace kivo;
using kivo::test::FakePlayerEngine;
using kivo::test::ModelActivity;
using kivo::test::QuickScene;
using kivo::test::rowValues;

namespace {

// Set once by initTestCase and not owned here: the player holds the engine, and the tests use this
// pointer to read and clear the commands the engine recorded.
FakePlayerEngine* fake = nullptr;

using Tester = QAbstractItemModelTester;
// In this mode a tester attached to a model turns a broken model rule, such as an insertion
// signalled with wrong row numbers, into a failure of the running test.
constexpr auto qtTest = QAbstractItemModelTester::FailureReportingMode::QtTest;

} // namespace

class TestFavoritesPage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StateFixture> _fixture;
    // Declared after the fixture, so it is destroyed before it even when cleanup has not reset the
    // two.
    std::unique_ptr<test::TestState> _app;

    void setCatalogue(const CatalogSnapshot& snapshot) { _app->catalogState()->setCatalog(snapshot); }
    // Oldest first: the last key is the newest favourite. A text that names no item
    // (a row another program wrote) goes to the database, and the rows are read back.
    void addFavorites(const QStringList& rawKeys) {
        bool readBack = false;
        for (const QString& key : rawKeys) {
            if (const std::optional<ItemKey> item = ItemKey::parse(key)) {
                QVERIFY(_app->library()->toggleFavorite(LibraryItem{*item, "stored " + key, "", ""}));
                continue;
            }
            const QString scoped = _app->library()->scopePrefix() + key;
            (void)_app->database().run([scoped](LocalCacheDb& db) {
                db.setFavorite(scoped, true, StreamContentKind::live, "", "", "stored");
            });
            readBack = true;
        }
        if (readBack) {
            const QString prefix = _app->library()->scopePrefix();
            std::optional<UserData> rows = test::runSync(_app->library()->read(prefix));
            QVERIFY(rows);
            _app->library()->install(prefix, std::move(*rows));
        }
    }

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

    // The profile is written to storage before the state is made, so that the state finds it when
    // it starts. The catalogue comes last because it needs the running state.
    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        test::StateFixture::storeProfiles({test::demoProfile("A")});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
        setCatalogue(test::catalogueOf(5, 5, 5));
        fake->clear();
    }

    // The order matters: first the scope lets go of the state, then the state ends, then the
    // storage it was built on.
    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _fixture.reset();
    }

    // The favourites are listed in the order they are toggled, the expected rows from the newest
    // to the oldest.
    void rows_data() {
        QTest::addColumn<QStringList>("favorites");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("movies");
        QTest::addColumn<QStringList>("series");
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        // Added as 1, 4, 2 and read backwards as 2, 4, 1, an order that no sorting by number or
        // name would give.
        QTest::newRow("channels only, newest first")
            << QStringList{"live:1", "live:4", "live:2"} << QStringList{"Channel 2", "Channel 4", "Channel 1"}
            << QStringList{} << QStringList{};
        QTest::newRow("each kind to its row, in the order added")
            << QStringList{"series:2", "movie:3", "live:5", "movie:1", "series:4"} << QStringList{"Channel 5"}
            << QStringList{"Movie 1", "Movie 3"} << QStringList{"Series 4", "Series 2"};
        // kindOf hands "episode:1:2", "radio:1" and "live" over as live favourites, yet the
        // channel row stays empty: the kind that came with the toggle must not be enough to get a
        // key into a row.
        QTest::newRow("unknown kinds and keys without a kind are skipped")
            << QStringList{"episode:1:2", "radio:1", "live", "movie:1"} << QStringList{} << QStringList{"Movie 1"}
            << QStringList{};
        // The catalogue ends at number 5, so 9 and 50 are not in it, and "series:" has no id after
        // its colon.
        QTest::newRow("items the catalogue does not list are skipped")
            << QStringList{"live:9", "movie:50", "series:", "live:1"} << QStringList{"Channel 1"}
            << QStringList{} << QStringList{};
    }
    // The state is connected while there are no favourites, so the rows grow by one toggle after
    // another under the eyes of the testers. The second controller at the end covers the other
    // way, a single fill from a state that already has them.
    void rows() {
        QFETCH(QStringList, favorites);
        QFETCH(QStringList, channels);
        QFETCH(QStringList, movies);
        QFETCH(QStringList, series);
        FavoritesController page;
        Tester t1(page.channels(), qtTest), t2(page.movies(), qtTest), t3(page.series(), qtTest);
        page.setState(_app.get());
        addFavorites(favorites);
        QCOMPARE(rowValues(*page.channels()), channels);
        QCOMPARE(rowValues(*page.movies()), movies);
        QCOMPARE(rowValues(*page.series()), series);
        QCOMPARE(page.isEmpty(), channels.isEmpty() && movies.isEmpty() && series.isEmpty());
        // The rows show the catalogue's names and pictures, not the stored copies.
        if (!movies.isEmpty())
            QVERIFY(rowValues(*page.movies(), "posterUrl").first().startsWith("poster:m/"));

        // A controller made later sees the same.
        FavoritesController fresh;
        fresh.setState(_app.get());
        QCOMPARE(rowValues(*fresh.channels()), channels);
        QCOMPARE(rowValues(*fresh.series()), series);
    }

    void theFirstListedItemOfAnIdCounts() {
        CatalogSnapshot twice = test::catalogueOf(0, 0, 0);
        twice.liveChannels = {test::channelNo(1), test::channelNo(2)};
        // Now "Channel 1" and "Channel 2" both have the id 1, and the key "live:1" matches both.
        // The row must hold one entry, the earlier one.
        twice.liveChannels[1].streamId = "1";
        setCatalogue(twice);
        addFavorites({"live:1"});
        FavoritesController page;
        page.setState(_app.get());
        QCOMPARE(rowValues(*page.channels()), QStringList{"Channel 1"});
    }

    // A favourite the provider no longer lists stays stored and shows again with a
    // catalogue that lists it; removing the last favourite movie leaves no movie row.
    void aFavouriteFollowsTheCatalogue() {
        addFavorites({"movie:7", "live:2"});
        FavoritesController page;
        Tester t1(page.channels(), qtTest), t2(page.movies(), qtTest);
        page.setState(_app.get());
        QCOMPARE(page.movies()->count(), 0);
        QVERIFY(!page.isEmpty());

        ModelActivity channels(page.channels());
        setCatalogue(test::catalogueOf(5, 8, 0));
        QCOMPARE(rowValues(*page.movies()), QStringList{"Movie 7"});
        QVERIFY(channels.quiet()); // the same channel in a new catalogue: untouched

        ModelActivity movies(page.movies());
        QSignalSpy emptied(&page, &FavoritesController::isEmptyChanged);
        _app->library()->toggleFavorite(LibraryItem{ItemKey::movie("7"), "Movie 7", "", ""});
        QCOMPARE(page.movies()->count(), 0);
        QCOMPARE(movies.removals.size(), 1);
        QVERIFY(movies.resets.isEmpty());
        QVERIFY(emptied.isEmpty());
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("2"), "Channel 2", "", ""});
        QVERIFY(page.isEmpty());
        QCOMPARE(emptied.size(), 1);
    }

    void aToggleLeavesTheOtherRowsAlone() {
        addFavorites({"live:1", "movie:1", "series:1"});
        FavoritesController page;
        page.setState(_app.get());
        Tester t1(page.channels(), qtTest), t2(page.movies(), qtTest), t3(page.series(), qtTest);
        // The recorders start after setState, so the three favourites already shown do not count
        // as activity.
        ModelActivity channels(page.channels()), movies(page.movies()), series(page.series());
        addFavorites({"movie:2"});
        QVERIFY(channels.quiet() && series.quiet());
        // The new favourite is the newest, so its one insertion puts "Movie 2" in front of "Movie
        // 1".
        QCOMPARE(movies.inserts.size(), 1);
        QVERIFY(movies.resets.isEmpty() && movies.removals.isEmpty());
        QCOMPARE(rowValues(*page.movies()), QStringList({"Movie 2", "Movie 1"}));
    }

    void aWalkFromTheRail() {
        addFavorites({"live:1", "live:3", "movie:2", "movie:4"});
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        for (int i = 0; i < 5; ++i) // Live TV, Guide, Movies, Series, Favorites
            view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("rail-Favorites"));
        QVERIFY(view.find("favoritesPage"));
        QCoreApplication::processEvents();
        QCOMPARE(view.focusedName(), QString("rail-Favorites")); // the page takes no focus itself

        // OK moves right, to the nearest card: the movies lie level with the button.
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("movie-0"));
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("channel-0"));
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("channel-1"));
        view.tapKey(Qt::Key_Right); // the end of the row keeps the focus
        QCOMPARE(view.focusedName(), QString("channel-1"));

        // No hold action here: a held OK changes no favourite and plays on release, with
        // the favourite channels to zap through, newest first.
        auto* nav = view.find("nav");
        view.press(Qt::Key_Return);
        view.repeat(Qt::Key_Return);
        QCOMPARE(nav->property("depth").toInt(), 1);
        view.release(Qt::Key_Return);
        QCOMPARE(_app->library()->favorites().size(), 4);
        QCOMPARE(nav->property("depth").toInt(), 2);
        QTRY_VERIFY(!fake->commands.isEmpty());
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/live/1"));
        view.tapKey(Qt::Key_Escape); // hides the bars
        view.tapKey(Qt::Key_Up);
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/live/3"));
        view.tapKey(Qt::Key_Escape);
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(nav->property("depth").toInt(), 1);
        QCOMPARE(view.focusedName(), QString("channel-1"));

        // A movie opens its details; Back returns to it.
        view.tapKey(Qt::Key_Down);
        QVERIFY2(view.focusedName().startsWith("movie-"), qPrintable(view.focusedName()));
        const QString movie = view.focusedName();
        view.tapKey(Qt::Key_Return);
        QCOMPARE(nav->property("depth").toInt(), 2);
        QQuickItem* details = view.find("movieScreen");
        QVERIFY(details);
        QCOMPARE(details->property("streamId").toString(), movie == "movie-0" ? QString("4") : QString("2"));
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(nav->property("depth").toInt(), 1);
        QCOMPARE(view.focusedName(), movie);

        // Removed while its details were open: back on a page without a movie row.
        view.tapKey(Qt::Key_Return);
        QCOMPARE(nav->property("depth").toInt(), 2);
        _app->library()->toggleFavorite(LibraryItem{ItemKey::movie("4"), "", "", ""});
        _app->library()->toggleFavorite(LibraryItem{ItemKey::movie("2"), "", "", ""});
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(nav->property("depth").toInt(), 1);
        QQuickItem* moviesRow = view.find("moviesRow");
        QVERIFY(moviesRow);
        QVERIFY(!moviesRow->isVisible());
    }

    void noFavouritesShowTheHint() {
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        for (int i = 0; i < 5; ++i) // Live TV, Guide, Movies, Series, Favorites
            view.tapKey(Qt::Key_Down);
        QQuickItem* hint = view.find("emptyText");
        QVERIFY(hint);
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->property("text").toString(), QString("Hold OK on a channel, movie or series to add it here."));
        QVERIFY(!view.find("favoritesScroller")->isVisible());
    }
};

QTEST_MAIN(TestFavoritesPage)
#include "test_favorites_page.moc"
