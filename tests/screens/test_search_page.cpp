// The Search page: matching over the catalogue as the user types, the rows of matches
// that follow the catalogue, and a walk with the keys from the rail into the results.

#include "../player/fake_player_engine.h"
#include "../ui/keyboard_walker.h"
#include "../ui/quick_fixture.h"
#include "page_fixture.h"
#include "player/kivo_player.h"
#include "screens/search/search_controller.h"
#include "state/app_scope.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace kivo;
using kivo::test::FakePlayerEngine;
using kivo::test::QuickScene;

namespace {

// Not an owner: the engine belongs to the player, and this pointer lets the tests read the
// commands sent to it. The factory in initTestCase sets it, and init empties its record before
// each test.
FakePlayerEngine* fake = nullptr;

LiveChannelItem channel(const QString& id, const QString& name) {
    return {.streamId = id, .name = name, .categoryId = "c", .streamUrl = "http://127.0.0.1:9/live/" + id,
            .epgChannelId = id + ".tv"};
}

VodMovieItem movie(const QString& id, const QString& name) {
    return {.streamId = id, .name = name, .categoryId = "m", .streamUrl = "http://127.0.0.1:9/movie/" + id};
}

SeriesItem series(const QString& id, const QString& name) {
    return {.seriesId = id, .name = name, .categoryId = "s"};
}

// The names are picked for the matching rows: "news" starts one channel, stands in capitals inside
// another, begins a longer word in a movie and ends a series. The order matters too, since rows
// are expected in catalogue order and "one sport" relies on the first two channels being
// neighbours.
CatalogSnapshot catalogue() {
    CatalogSnapshot snapshot;
    snapshot.liveChannels = {channel("1", "News One"), channel("2", "Sport Two"), channel("3", "BBC NEWS HD")};
    snapshot.movies = {movie("10", "EN - The Newsroom Movie"), movie("11", "Heat"), movie("12", "Élan")};
    snapshot.series = {series("20", "Breaking News"), series("21", "Dark")};
    // More matches than a row shows.
    for (int i = 0; i < 40; ++i)
        snapshot.movies.append(movie(QString::number(100 + i), QString("Zebra %1").arg(i)));
    return snapshot;
}

} // namespace

// Each test, and each data row, gets its own state and storage from init, while the player and its
// fake engine live on through the whole run.
class TestSearchPage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StateFixture> _fixture;
    std::unique_ptr<test::TestState> _app;

    // Looked up through _app on each call, because init replaces the state for each test and a
    // stored pointer would dangle.
    CatalogState* catalog() const { return _app->catalogState(); }

private slots:
    // Runs once, before the first init. The factory has to be in place before the player is asked
    // for its engine, and init relies on the pointer set here when it calls fake->clear().
    void initTestCase() {
        test::setApplicationNames();
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            // The raw pointer is taken before the return hands ownership over; afterwards the
            // local unique_ptr is empty.
            fake = engine.get();
            return engine;
        });
        QVERIFY(KivoPlayer::instance().engine() == fake);
    }

    // The profile is stored before the state is built and its storage read, so that the state
    // starts with an account. The catalogue is then set directly, without a provider.
    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        test::StateFixture::storeProfiles({test::demoProfile("A")});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
        catalog()->setCatalog(catalogue());
        // The engine outlives the test, so commands left by an earlier one would break the check
        // that nothing was played.
        fake->clear();
    }

    // The order matters: AppScope holds the plain pointer it was given, so it is cleared before
    // the state goes, and the fixture goes last because the state was built on top of it.
    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _fixture.reset();
    }

    // "searching" and "noResults" are separate columns because empty rows have two meanings: a
    // text too short to search gives false and false, a real search without a match gives true and
    // true.
    void matching_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("movies");
        QTest::addColumn<QStringList>("series");
        QTest::addColumn<bool>("noResults");
        QTest::newRow("empty") << "" << false << QStringList{} << QStringList{} << QStringList{} << false;
        QTest::newRow("one character") << "n" << false << QStringList{} << QStringList{} << QStringList{}
                                        << false;
        // Five characters as typed but one after trimming, so the minimum length of two has to be
        // counted on the trimmed text.
        QTest::newRow("one character in spaces")
            << "  e  " << false << QStringList{} << QStringList{} << QStringList{} << false;
        QTest::newRow("any case, anywhere")
            << "NEWS" << true << QStringList{"News One", "BBC NEWS HD"} << QStringList{"EN - The Newsroom Movie"}
            << QStringList{"Breaking News"} << false;
        // With its spaces the text would be found in no name; trimmed to "ews" it is found inside
        // "News", so a match need not start a word.
        QTest::newRow("trimmed") << "  ews " << true << QStringList{"News One", "BBC NEWS HD"}
                                 << QStringList{"EN - The Newsroom Movie"} << QStringList{"Breaking News"} << false;
        QTest::newRow("middle of a name") << "eat" << true << QStringList{} << QStringList{"Heat"}
                                          << QStringList{} << false;
        QTest::newRow("accented letters in lower case")
            << "ÉLAN" << true << QStringList{} << QStringList{"Élan"} << QStringList{} << false;
        QTest::newRow("no accent folding") << "elan" << true << QStringList{} << QStringList{} << QStringList{}
                                           << true;
        // "News One" is followed by "Sport Two" in the catalogue, so a search over names joined by
        // spaces would wrongly find this text.
        QTest::newRow("never across two names")
            << "one sport" << true << QStringList{} << QStringList{} << QStringList{} << true;
        // Each word occurs in some channel name, and "news one" alone would match the first, but
        // the whole text must stand in one name as typed.
        QTest::newRow("no word splitting") << "news one hd" << true << QStringList{} << QStringList{}
                                           << QStringList{} << true;
    }
    // A new controller for each row, so no text or rows carry over. QTEST compares with the column
    // named in its second argument.
    void matching() {
        QFETCH(QString, text);
        QFETCH(bool, searching);
        SearchController search;
        search.setState(_app.get());
        search.setText(text);
        QCOMPARE(search.searching(), searching);
        QTEST(test::rowValues(*search.channels()), "channels");
        QTEST(test::rowValues(*search.movies()), "movies");
        QTEST(test::rowValues(*search.series()), "series");
        QTEST(search.noResults(), "noResults");
    }

    // 40 names match and the first 30 are kept, so the row ends at "Zebra 29". Sorting by plain
    // text would put "Zebra 10" after "Zebra 1" and end at "Zebra 35", which the last check would
    // catch.
    void rowsStopAtThirtyInCatalogueOrder() {
        SearchController search;
        search.setState(_app.get());
        search.setText("zebra");
        QCOMPARE(search.movies()->count(), SearchController::matchLimit);
        const QStringList shown = test::rowValues(*search.movies());
        QCOMPARE(shown.first(), QString("Zebra 0"));
        QCOMPARE(shown.last(), QString("Zebra 29"));
    }

    // Each keystroke changes the rows in place; a favourite or a guide changes the rows'
    // roles without touching the selection; a new catalogue is matched again.
    void matchesFollowTypingAndTheCatalogue() {
        SearchController search;
        search.setState(_app.get());
        // Attached before the first text is set, so the testers see the row changes of each
        // keystroke and fail the test when a model's signals and contents disagree.
        QAbstractItemModelTester channelTester(search.channels(),
                                               QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester movieTester(search.movies(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A model reset makes a view rebuild its items and lose its current one, so the count must
        // stay 0 while the user types, the trailing space included.
        QSignalSpy resets(search.channels(), &QAbstractItemModel::modelReset);
        search.setText("ne");
        search.setText("new");
        search.setText("news");
        QCOMPARE(test::rowValues(*search.channels()), QStringList({"News One", "BBC NEWS HD"}));
        search.setText("news ");
        QCOMPARE(resets.count(), 0);

        // Created after the typing, so that it counts just the change made by the favourite.
        QSignalSpy changes(search.channels(), &QAbstractItemModel::dataChanged);
        // Channel "3" is third in the catalogue but second among the matches, so the one change
        // must name row 1 and leave row 0 alone.
        _app->library()->toggleFavorite(LibraryItem{ItemKey::live("3"), "BBC NEWS HD", "", "s"});
        QCOMPARE(test::rowValues(*search.channels(), "isFavorite"), QStringList({"false", "true"}));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 1);

        EpgGuide guide;
        // Started a minute ago and ending in an hour, so it is on now. The key "1.tv" is the guide
        // id of "News One"; "BBC NEWS HD" has no programmes and shows an empty title.
        guide.programmesFor("1.tv") = {{"Headlines", QDateTime::currentDateTime().addSecs(-60),
                                        QDateTime::currentDateTime().addSecs(3600)}};
        catalog()->setCatalog(_app->catalogState()->catalog().withGuide(guide));
        QCOMPARE(test::rowValues(*search.channels(), "nowTitle"), QStringList({"Headlines", ""}));
        QCOMPARE(resets.count(), 0);

        // The text stays "news" while the catalogue changes, so "Newsmax" can appear only if the
        // controller runs the match again by itself.
        CatalogSnapshot next = catalogue();
        next.liveChannels.append(channel("4", "Newsmax"));
        catalog()->setCatalog(next);
        QCOMPARE(test::rowValues(*search.channels()), QStringList({"News One", "BBC NEWS HD", "Newsmax"}));
    }

    // "news" matches two channels and one movie, so 2 and 1 are each one past the last row, and -1
    // is below the first. Each call must return false and send the engine nothing.
    void actionsOutsideTheMatchesDoNothing() {
        SearchController search;
        search.setState(_app.get());
        search.setText("news");
        QVERIFY(!search.playChannel(2));
        QVERIFY(!search.openMovie(1));
        QVERIFY(!search.openSeries(-1));
        QVERIFY(fake->commands.isEmpty());
    }

    // The remote alone: Down from the open field enters the keys, the arrows and OK type,
    // the Search key submits and the focus lands on the first result. The mouse types too.
    void theKeysTypeASearch() {
        // The state is installed before the scene is built, and the scene is a local, so it is
        // gone by the time cleanup takes the state away.
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Up);
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("search-box"));
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("search-field"));
        QVERIFY(view.nextFrame());
        // The keys are entered at their top left, wherever the wide field's middle lies.
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("key-0-0"));
        // The page still counts as editing while the focus is on a key and not in the field.
        QVERIFY(view.find("searchPage")->property("editing").toBool());

        auto* search = view.find("searchPage")->property("controller").value<SearchController*>();
        test::KeyboardWalker keys(view);
        // The "e" is left out on purpose: ◀ then puts the cursor between "n" and "w", and the
        // click has to insert there to give "new", not "nwe".
        QVERIFY(keys.typeText("nw"));
        QCOMPARE(search->text(), QString("nw"));
        // A click on a key types as OK does; the field stays open.
        QVERIFY(keys.press("◀"));
        QQuickItem* e = keys.keyShowing("e");
        QVERIFY(e);
        QTest::mouseClick(&view.window, Qt::LeftButton, {},
                          e->mapToScene(QPointF(e->width() / 2, e->height() / 2)).toPoint());
        QCOMPARE(search->text(), QString("new"));
        QVERIFY(view.find("searchPage")->property("editing").toBool());
        // After the insertion the cursor stands before "w". ▶ moves it to the end, and Delete
        // removes the character before the cursor, leaving "ne".
        QVERIFY(keys.press("▶"));
        QVERIFY(keys.press("Delete"));
        QCOMPARE(search->text(), QString("ne"));
        QCOMPARE(search->channels()->count(), 2);
        QVERIFY(keys.press("done"));
        QTRY_COMPARE(view.focusedName(), QString("channel-0"));
        QVERIFY(!view.find("searchPage")->property("editing").toBool());
    }

    void aWalkFromTheRailTypesAndOpens() {
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("rail-Search"));
        QQuickItem* page = view.find("searchPage");
        QVERIFY(page);
        auto* search = page->property("controller").value<SearchController*>();
        QVERIFY(search);

        // OK on the rail moves to the search box; walking over it never opens the field.
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("search-box"));
        QVERIFY(!page->property("editing").toBool());
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("search-field"));

        // The rows follow each keystroke; submitting moves to the first result below.
        QTest::keyClick(&view.window, 'n');
        QCOMPARE(search->text(), QString("n"));
        // The text follows at once, but one character is below the minimum, so no search runs
        // until the "e" arrives.
        QVERIFY(!search->searching());
        QTest::keyClick(&view.window, 'e');
        QCOMPARE(search->text(), QString("ne"));
        QCOMPARE(search->channels()->count(), 2);
        view.tapKey(Qt::Key_Return);
        QTRY_COMPARE(view.focusedName(), QString("channel-0"));
        QVERIFY(!page->property("editing").toBool());

        // Back up on the box, the field opens again with the text as it was.
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("search-box"));
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("search-field"));
        QCOMPARE(view.focused()->property("text").toString(), QString("ne"));
        // Leaving the field by a key brings the focus back to the search box.
        view.tapKey(Qt::Key_Down);
        // In theKeysTypeASearch the same key entered the on-screen keys; here the letters came as
        // physical key presses, and Down leaves the field.
        QTRY_COMPARE(view.focusedName(), QString("search-box"));

        // Down to the movies: OK opens the details screen over the shell.
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("channel-0"));
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("movieMatches-0"));
        view.tapKey(Qt::Key_Return);
        // Depth 2 is the details screen on top of the shell. Escape must bring the depth back to 1
        // with the focus on the movie that was opened.
        QCOMPARE(view.find("nav")->property("depth").toInt(), 2);
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(view.find("nav")->property("depth").toInt(), 1);
        QCOMPARE(view.focusedName(), QString("movieMatches-0"));

        // Up to the channels, OK plays.
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("channel-0"));
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("channel-1"));
        view.tapKey(Qt::Key_Return);
        QTRY_VERIFY(!fake->commands.isEmpty());
        // Row 1 of the matches is "BBC NEWS HD" with id 3, whereas index 1 of the catalogue is
        // "Sport Two". The URL ending in 3 shows that the row was looked up among the matches.
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/live/3"));
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestSearchPage)
#include "test_search_page.moc"
