// The Home page: what its controller derives from a real state (the hero, "Continue
// watching", the favourite channels, the catalogue samples, the update notice), rows
// that change one by one, and a walk with keys from the rail into the rows and back.

#include "../player/fake_player_engine.h"
#include "../ui/quick_fixture.h"
#include "page_fixture.h"
#include "player/kivo_player.h"
#include "screens/home/home_controller.h"
#include "state/app_scope.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace kivo;
using kivo::test::FakePlayerEngine;
using kivo::test::ModelActivity;
using kivo::test::QuickScene;
using kivo::test::rowValues;
using kivo::test::Watched;

namespace {

// Not an owner: the engine belongs to the player that the factory hands it to. Tests use this
// pointer to read the commands the player sent, and it stays null until the factory in
// initTestCase has run.
FakePlayerEngine* fake = nullptr;

using Tester = QAbstractItemModelTester;
// In this mode a model that breaks the item model rules, for instance an insert signal that
// doesn't match its row count, fails the running test. That is why the testers below are only
// constructed and never asked anything.
constexpr auto qtTest = QAbstractItemModelTester::FailureReportingMode::QtTest;

} // namespace

// Each test runs between init() and cleanup() on storage and state of its own, while the player
// and its fake engine are shared by the whole run. Tests of derived values attach a bare
// HomeController to the state; tests of focus, layout and playback install the state in AppScope
// and drive the whole shell scene with keys.
class TestHomePage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StateFixture> _fixture;
    // Empty until start() or the test itself makes it. Declared after the fixture, so it is also
    // destroyed before it.
    std::unique_ptr<test::TestState> _app;

    // A profile "Living room" with this history in its database, started.
    void start(const QList<Watched>& history = {}, const QString& remoteDocument = {}) {
        // Profile, history and preference are written before the TestState exists, so that
        // initStorage() finds them. Stored afterwards, they would not be part of the start these
        // tests check.
        test::StateFixture::storeProfiles({test::demoProfile("A", "Living room")});
        test::storeHistory("A", history);
        // An empty document stores no preference at all, which is the "no document" case of the
        // update notice.
        if (!remoteDocument.isEmpty())
            test::StateFixture::storePreference("remoteConfig", remoteDocument);
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
    }
    // Replaces the whole catalogue. Tests call it before a controller is attached to check the
    // first derivation, and afterwards to check how the rows follow a change.
    void setCatalogue(const CatalogSnapshot& snapshot) { _app->catalogState()->setCatalog(snapshot); }

private slots:
    void initTestCase() {
        test::setApplicationNames();
        // Set before this test class first asks for the player; the check below proves that the
        // player really runs on the fake and not on another engine.
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            // The address has to be taken here, because returning the unique_ptr gives the
            // ownership away.
            fake = engine.get();
            return engine;
        });
        QVERIFY(KivoPlayer::instance().engine() == fake);
    }

    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        // The engine outlives the single test. Commands left by an earlier one would let a wait
        // for a non-empty command list pass at once, and the checks would then read the wrong
        // request.
        fake->clear();
    }

    // Qt Test runs this after a failed test too. The order matters: the scope lets go of its raw
    // pointer before the state dies, and the state goes before the fixture it was built on. Scenes
    // and controllers are locals of the tests, so they are gone by now.
    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _fixture.reset();
    }

    // A history is listed from oldest to newest: key, title, position in seconds, and true for a
    // live entry. The expected row runs the other way, newest first, and leaves out the entry the
    // hero has taken.
    void hero_data() {
        QTest::addColumn<QList<Watched>>("history");
        QTest::addColumn<QStringList>("hero"); // kicker, title, line
        QTest::addColumn<QStringList>("continueRow");
        const QStringList welcome{"Welcome", "Living room", "3 channels · 2 movies · 1 series"};
        QTest::newRow("nothing watched") << QList<Watched>{} << welcome << QStringList{};
        // The title is cut at its first separator: "Movie 1" becomes the heading and "2021" moves
        // to the line below. 100 seconds read as 1:40.
        QTest::newRow("one to resume")
            << QList<Watched>{{"movie:1", "Movie 1 · 2021", 100}}
            << QStringList{"CONTINUE WATCHING", "Movie 1", "2021 · stopped at 1:40"} << QStringList{};
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds, hence 1:02:05; hours appear only when
        // there are some. The cards of the row keep their full titles, separators included.
        QTest::newRow("three to resume: the row has the older two")
            << QList<Watched>{{"movie:1", "Oldest", 600}, {"episode:1:11", "Series 1 · S01E02 · Pilot", 75},
                              {"movie:2", "Newest · Director's cut", 3725}}
            << QStringList{"CONTINUE WATCHING", "Newest", "Director's cut · stopped at 1:02:05"}
            << QStringList{"Series 1 · S01E02 · Pilot", "Oldest"};
        // The limit lies between 10 and 11 seconds. The three later entries are newer but are
        // passed over, the live one despite its 900 seconds, so the oldest becomes the hero. Its
        // title has no second part, so the line holds the position alone.
        QTest::newRow("live and barely started entries never count")
            << QList<Watched>{{"movie:1", "Eleven seconds", 11}, {"live:1", "Channel 1", 900, true},
                              {"movie:2", "Ten seconds", 10}, {"episode:1:11", "Zero", 0}}
            << QStringList{"CONTINUE WATCHING", "Eleven seconds", "stopped at 0:11"} << QStringList{};
        QTest::newRow("only live and short entries: welcome")
            << QList<Watched>{{"live:1", "Channel 1", 900, true}, {"movie:2", "Ten seconds", 10}} << welcome
            << QStringList{};
    }
    void hero() {
        QFETCH(QList<Watched>, history);
        QFETCH(QStringList, hero);
        QFETCH(QStringList, continueRow);
        start(history);
        setCatalogue(test::catalogueOf(3, 2, 1));
        HomeController home;
        // Attached while the row is still empty, so the signals sent when setState() fills it are
        // checked as well.
        Tester tester(home.continueRow(), qtTest);
        home.setState(_app.get());
        QCOMPARE(QStringList({home.heroKicker(), home.heroTitle(), home.heroLine()}), hero);
        QCOMPARE(home.hasHeroEntry(), hero.first() != "Welcome");
        QCOMPARE(rowValues(*home.continueRow()), continueRow);
    }

    // Goes round start(), so no profile is stored. The heading then falls back from the profile's
    // name to the application's, and the totals read zero.
    void welcomeWithoutProfileOrCatalogue() {
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
        HomeController home;
        home.setState(_app.get());
        QCOMPARE(QStringList({home.heroKicker(), home.heroTitle(), home.heroLine()}),
                 QStringList({"Welcome", "Kivo Player", "0 channels · 0 movies · 0 series"}));
    }

    void catalogueRows_data() {
        QTest::addColumn<CatalogSnapshot>("catalogue");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("movies");
        QTest::addColumn<int>("series");
        QTest::addColumn<QStringList>("totals");
        QTest::newRow("empty") << CatalogSnapshot{} << 0 << 0 << 0 << QStringList{"0", "0", "0"};
        QTest::newRow("a few channels only") << test::catalogueOf(3, 0, 0) << 3 << 0 << 0
                                             << QStringList{"3", "0", "0"};
        // The channel row stops at 40 tiles, but the total still counts all 45.
        QTest::newRow("many channels only: 40 shown, all counted")
            << test::catalogueOf(45, 0, 0) << 40 << 0 << 0 << QStringList{"45", "0", "0"};
        // Channels are sampled only while there are neither movies nor series; a single one of
        // either empties the row. The channel total stays at 45.
        QTest::newRow("one movie hides the channels") << test::catalogueOf(45, 1, 0) << 0 << 1 << 0
                                                       << QStringList{"45", "1", "0"};
        QTest::newRow("one series hides the channels") << test::catalogueOf(45, 0, 1) << 0 << 0 << 1
                                                        << QStringList{"45", "0", "1"};
        // Each poster row has its own limit of 24: 30 movies and 25 series both give 24 tiles,
        // while the totals keep the real counts.
        QTest::newRow("posters stop at 24") << test::catalogueOf(5, 30, 25) << 0 << 24 << 24
                                            << QStringList{"5", "30", "25"};
        QTest::newRow("exactly 24") << test::catalogueOf(0, 24, 24) << 0 << 24 << 24
                                    << QStringList{"0", "24", "24"};
    }
    void catalogueRows() {
        QFETCH(CatalogSnapshot, catalogue);
        QFETCH(int, channels);
        QFETCH(int, movies);
        QFETCH(int, series);
        QFETCH(QStringList, totals);
        start();
        HomeController home;
        home.setState(_app.get());
        // The controller is already attached and the catalogue still empty, so the testers follow
        // the rows as they fill. hero() takes the other order, with the catalogue in place first.
        Tester channelTester(home.channelSample(), qtTest);
        Tester movieTester(home.movieSample(), qtTest);
        Tester seriesTester(home.seriesSample(), qtTest);
        setCatalogue(catalogue);
        QCOMPARE(home.channelSample()->count(), channels);
        QCOMPARE(home.movieSample()->count(), movies);
        QCOMPARE(home.seriesSample()->count(), series);
        QCOMPARE(QStringList({home.channelTotal(), home.movieTotal(), home.seriesTotal()}), totals);
        // The samples are the start of the catalogue, in its order.
        if (channels > 0)
            QCOMPARE(rowValues(*home.channelSample()).last(), QString("Channel %1").arg(channels));
        // The last title shows which end was cut: of 30 movies the row must finish with "Movie
        // 24", not "Movie 30".
        if (movies > 0)
            QCOMPARE(rowValues(*home.movieSample()).last(), QString("Movie %1").arg(movies));
        // Reads another role than the title, so the poster address is checked along with the
        // order.
        if (series > 0)
            QCOMPARE(rowValues(*home.seriesSample(), "posterUrl").first(), QString("poster:s/1"));
    }

    void updateNotice_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("notice");
        QTest::newRow("a message") << R"({"message":"Maintenance tonight","latestBuild":0})"
                                   << "Maintenance tonight";
        // Both conditions hold here, a message and a newer build, and the message alone is shown.
        QTest::newRow("a message wins over a new build")
            << R"({"message":"Hello","latestBuild":9,"updateUrl":"http://127.0.0.1:9/get"})" << "Hello";
        QTest::newRow("build 5 is newer")
            << R"({"latestBuild":5,"updateUrl":"http://127.0.0.1:9/get"})"
            << "A new version of Kivo Player is available: http://127.0.0.1:9/get";
        // The running build is 4, and only a higher number counts as new: 5 gives a notice, 4
        // gives none.
        QTest::newRow("build 4 is this one") << R"({"latestBuild":4})" << "";
        QTest::newRow("no document") << "" << "";
    }
    void updateNotice() {
        QFETCH(QString, document);
        QFETCH(QString, notice);
        // The document arrives as a stored preference, so the notice is already there when the
        // controller is attached.
        start({}, document);
        HomeController home;
        home.setState(_app.get());
        QCOMPARE(home.hasUpdateNotice(), !notice.isEmpty());
        QCOMPARE(home.updateNotice(), notice);
    }

    // Over a kept list that the provider could not refresh, a quiet line under the
    // notice says so, inside the page's margins; the next good load takes it away.
    void aQuietLineOverAKeptList() {
        start();
        setCatalogue(test::catalogueOf(3, 5, 2));
        // Installed before the scene is created, because the shell's pages take their state from
        // the scope.
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_VERIFY(view.find("homePage"));
        QQuickItem* line = view.find("keptNotice");
        QVERIFY(line);
        QVERIFY(!line->isVisible());

        const QString notice = "Showing the list saved at 18:40. The provider could not be reached.";
        _app->catalogState()->setKeptNotice(notice);
        // Checked without waiting: the line has to appear within the call that sets the notice.
        QVERIFY(line->isVisible());
        QCOMPARE(line->property("text").toString(), notice);
        // This is the controller the page made for itself, so the whole path from state to
        // controller to text is covered.
        QCOMPARE(view.find("homePage")->property("controller").value<HomeController*>()->keptNotice(), notice);
        // Measured in scene coordinates, since the line's own x is relative to its parent. With
        // margins of 56 in a window 1280 wide, the right edge may reach 1224 at most.
        const QRectF box = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
        QVERIFY2(box.left() > 56 && box.right() <= 1280 - 56, qPrintable(QString::number(box.right())));
        // A line that fits the margins only because its text was cut short would pass the check
        // above.
        QVERIFY(!line->property("truncated").toBool());

        _app->catalogState()->setKeptNotice({});
        QVERIFY(!line->isVisible());
    }

    // Favourites of channels the catalogue no longer lists wait for a catalogue that does.
    void favouriteChannelsFollowTheCatalogue() {
        start();
        setCatalogue(test::catalogueOf(3, 1, 0));
        // Four keys toggled once each, so all four become favourites. The row shows them latest
        // first, without the movie and without channel 7, which a catalogue of three channels
        // doesn't list: 3, then 2.
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("2"), "Channel 2", "", ""});
        _app->library()->toggleFavorite(LibraryItem{ItemKey::movie("1"), "Movie 1", "", ""});
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("7"), "Channel 7", "", ""});
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("3"), "Channel 3", "", ""});
        HomeController home;
        Tester tester(home.favoriteChannels(), qtTest);
        home.setState(_app.get());
        QCOMPARE(rowValues(*home.favoriteChannels()), QStringList({"Channel 3", "Channel 2"}));

        // Channel 7 takes its place by the time it was marked, between 3 and 2, instead of being
        // added at the end.
        setCatalogue(test::catalogueOf(8, 1, 0));
        QCOMPARE(rowValues(*home.favoriteChannels()), QStringList({"Channel 3", "Channel 7", "Channel 2"}));
        // Channels 3 and 7 leave the row but remain favourites in the library.
        setCatalogue(test::catalogueOf(2, 1, 0));
        QCOMPARE(rowValues(*home.favoriteChannels()), QStringList({"Channel 2"}));
    }

    // A change touches only the rows it concerns, so a focused tile keeps its focus.
    void rowsChangeOneByOne() {
        start({{"movie:1", "Movie 1", 100}, {"movie:2", "Movie 2", 200}, {"movie:3", "Movie 3", 300}});
        setCatalogue(test::catalogueOf(3, 30, 30));
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("1"), "Channel 1", "", ""});
        HomeController home;
        home.setState(_app.get());
        Tester t1(home.continueRow(), qtTest), t2(home.favoriteChannels(), qtTest),
            t3(home.movieSample(), qtTest), t4(home.seriesSample(), qtTest);

        {
            // Each block makes its own recorders, so they hold only the signals of that block's
            // change.
            ModelActivity cont(home.continueRow()), favs(home.favoriteChannels()),
                movies(home.movieSample()), series(home.seriesSample());
            QSignalSpy hero(&home, &HomeController::heroChanged);
            _app->library()->toggleFavorite(LibraryItem{ItemKey::live("2"), "Channel 2", "", ""});
            QVERIFY(cont.quiet() && movies.quiet() && series.quiet() && hero.isEmpty());
            // One insert and no reset: the new favourite goes in front, and the tile of Channel 1
            // is moved along rather than rebuilt.
            QCOMPARE(favs.inserts.size(), 1);
            QVERIFY(favs.resets.isEmpty() && favs.removals.isEmpty());
            QCOMPARE(rowValues(*home.favoriteChannels()), QStringList({"Channel 2", "Channel 1"}));
        }
        {
            // A guide arriving changes what is on now, in place.
            ModelActivity favs(home.favoriteChannels()), movies(home.movieSample());
            EpgGuide guide;
            const QDateTime now = QDateTime::currentDateTime();
            // From a minute ago to an hour ahead, so the programme is on however slowly the test
            // runs. The id "1.tv" ties it to Channel 1.
            guide.programmesFor("1.tv") = {{"The News", now.addSecs(-60), now.addSecs(3600)}};
            // The same catalogue with a guide comes in by the same call as a new one. The rows
            // have to recognise their entries and report changed data only; a reset would throw
            // away the focused tile.
            _app->catalogState()->setCatalog(_app->catalogState()->catalog().withGuide(guide));
            QVERIFY(movies.quiet());
            QVERIFY(favs.resets.isEmpty() && favs.inserts.isEmpty() && favs.removals.isEmpty());
            QVERIFY(!favs.changes.isEmpty());
            // Channel 2 comes first and has no programme, so its text is empty.
            QCOMPARE(rowValues(*home.favoriteChannels(), "nowTitle"), QStringList({"", "The News"}));
        }
        {
            // Resuming the oldest entry makes it the hero; the former hero joins the row.
            ModelActivity cont(home.continueRow()), favs(home.favoriteChannels());
            QCOMPARE(home.heroTitle(), QString("Movie 3"));
            _app->library()->saveProgress(LibraryItem{ItemKey::movie("1"), "Movie 1", "", ""},
                                          std::chrono::seconds(150), UserLibrary::Announce::now);
            QCOMPARE(home.heroTitle(), QString("Movie 1"));
            QCOMPARE(rowValues(*home.continueRow()), QStringList({"Movie 3", "Movie 2"}));
            // Inserts and removals are allowed here, since one card leaves and another joins. Only
            // a reset is ruled out.
            QVERIFY(cont.resets.isEmpty() && favs.quiet());
            // A position saved without announcing it changes nothing shown.
            ModelActivity later(home.continueRow());
            // Movie 2 is now the most recent entry in the library, yet the row still shows it
            // behind Movie 3.
            _app->library()->saveProgress(LibraryItem{ItemKey::movie("2"), "Movie 2", "", ""},
                                          std::chrono::seconds(400), UserLibrary::Announce::later);
            QVERIFY(later.quiet());
        }
    }

    // Rail -> page -> rows -> OK opens -> Back returns to the same tile.
    void aWalkFromTheRail() {
        start({{"movie:1", "Movie 1", 100}, {"movie:2", "Movie 2", 200}, {"movie:3", "Movie 3", 300}});
        setCatalogue(test::catalogueOf(3, 5, 2));
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("2"), "Channel 2", "", ""});
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("3"), "Channel 3", "", ""});
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        // The rail keeps the focus when Home is first shown, even with a hero to resume.
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        // A page that takes the focus late, through a queued event, would pass the first check;
        // the second one catches it.
        QCoreApplication::processEvents();
        QCOMPARE(view.focusedName(), QString("rail-Home"));
        QVERIFY(view.find("homePage"));

        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("resume"));
        // The hero has taken Movie 3, so the row holds two cards: continue-0 is Movie 2 and
        // continue-1 is Movie 1.
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("continue-0"));
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("continue-1"));
        view.tapKey(Qt::Key_Right); // the end of the row keeps the focus
        QCOMPARE(view.focusedName(), QString("continue-1"));
        view.tapKey(Qt::Key_Down);
        QVERIFY2(view.focusedName().startsWith("favoriteChannel-"), qPrintable(view.focusedName()));
        // Which tile takes the focus on the way down is left open, so the walk steps right only
        // when needed. favoriteChannel-1 is Channel 2, as Channel 3 was marked later and comes
        // first.
        if (view.focusedName() != "favoriteChannel-1")
            view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("favoriteChannel-1"));

        // A favourite channel plays with the favourites to zap through.
        auto* nav = view.find("nav");
        view.tapKey(Qt::Key_Return);
        // Depth counts the screens on the stack: Home is 1, and the player on top of it makes 2.
        QCOMPARE(nav->property("depth").toInt(), 2);
        QTRY_VERIFY(!fake->commands.isEmpty());
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/live/2"));
        view.tapKey(Qt::Key_Escape); // hides the bars
        view.tapKey(Qt::Key_Up);
        // The list to zap through holds only channels 2 and 3, so from 2 the key must open 3.
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/live/3"));
        view.tapKey(Qt::Key_Escape);
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(nav->property("depth").toInt(), 1);
        QCOMPARE(view.focusedName(), QString("favoriteChannel-1"));

        // A movie opens its details; Back comes back to it.
        view.tapKey(Qt::Key_Down);
        QVERIFY2(view.focusedName().startsWith("movie-"), qPrintable(view.focusedName()));
        view.tapKey(Qt::Key_Right);
        // Remembered instead of written out, because the column reached from the row above isn't
        // fixed. The way back must end on this very tile.
        const QString movie = view.focusedName();
        view.tapKey(Qt::Key_Return);
        QCOMPARE(nav->property("depth").toInt(), 2);
        QQuickItem* details = view.find("movieScreen");
        QVERIFY(details);
        // Tiles count from 0 and the test catalogue's ids from 1. Cutting the six characters of
        // "movie-" from "movie-1" leaves 1, so the details must be those of stream 2.
        QCOMPARE(details->property("streamId").toString(), QString::number(movie.mid(6).toInt() + 1));
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(nav->property("depth").toInt(), 1);
        QCOMPARE(view.focusedName(), movie);

        // Back from the page goes to the rail's Home button.
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(view.focusedName(), QString("rail-Home"));
    }

    // A card of "Continue watching" resumed and stopped again is the most recent entry:
    // back from the player it is in the hero, and so is the focus, on "Resume".
    void aResumedCardTakesTheFocusIntoTheHero() {
        start({{"movie:1", "Movie 1", 100}, {"movie:2", "Movie 2", 200}, {"movie:3", "Movie 3", 300}});
        setCatalogue(test::catalogueOf(0, 5, 0));
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Return);
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("continue-1"));
        // The key, not the tile's position, identifies the card: after the resume, position 1 will
        // hold another movie.
        QCOMPARE(view.focused()->property("itemKey").toString(), QString("movie:1"));
        auto* nav = view.find("nav");
        view.tapKey(Qt::Key_Return);
        QCOMPARE(nav->property("depth").toInt(), 2);
        // Where the player leaves it, then Back.
        _app->library()->saveProgress(
            LibraryItem{ItemKey::movie("1"), "Movie 1", "", "http://127.0.0.1:9/movie/1.mp4"},
            std::chrono::seconds(150), UserLibrary::Announce::now);
        QVERIFY(QMetaObject::invokeMethod(nav, "pop"));
        // The focus follows the movie, not the place in the row: falling back to continue-1 would
        // land on Movie 2. It may move after the pop, hence the wait.
        QTRY_COMPARE(view.focusedName(), QString("resume"));
        QCOMPARE(view.focused()->property("itemKey").toString(), QString("movie:1"));
        // The changed row can still be reached from the hero, beginning at its first card.
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("continue-0"));
    }

    // OK on "Resume" opens the player where the hero entry stopped.
    void resumeStartsWhereItStopped() {
        start({{"movie:1", "Movie 1", 100}});
        setCatalogue(test::catalogueOf(0, 2, 0));
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("resume"));
        view.tapKey(Qt::Key_Return);
        // init() emptied the list, so the first command seen here comes from this key press.
        QTRY_VERIFY(!fake->commands.isEmpty());
        QCOMPARE(fake->commands.last().kind, kivo::test::EngineCommand::Open);
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/movie/1.mp4"));
        // The history keeps seconds and the request milliseconds: 100 becomes 100000.
        QCOMPARE(fake->commands.last().request.start.count(), 100000);
    }
};

// The scenes need a GUI application and its event loop, which this macro sets up. The class with
// Q_OBJECT sits in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
