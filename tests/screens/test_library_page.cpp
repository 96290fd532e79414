// The Movies and Series pages: the controller's entries and filtering over a real state,
// the favourite toggle changing one row, and a walk with keys from the rail to a
// details screen and back.

#include "../ui/quick_fixture.h"
#include "page_fixture.h"
#include "screens/common/snack.h"
#include "screens/library/library_controller.h"
#include "state/app_scope.h"
#include "support/manual_clock.h"
#include "ui/focus_tile_base.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace kivo;
using namespace std::chrono_literals;
using kivo::test::QuickScene;

namespace {

// One word serves as the category's id and name. It is not the label shown: the lists below give
// "act" the name "Action", so labels taken from the movies would fail the comparison.
VodMovieItem movie(const QString& id, const QString& name, const QString& category) {
    return {.streamId = id,
            .name = name,
            .posterUrl = "/p/" + id + ".jpg", // not fetched: the title shows in the box
            .categoryId = category,
            .categoryName = category,
            .streamUrl = "http://127.0.0.1:9/movie/" + id + ".mp4"};
}

// Without a cover address the tile has only its title to show.
SeriesItem series(const QString& id, const QString& name, const QString& category) {
    return {.seriesId = id, .name = name, .coverUrl = "", .categoryId = category, .categoryName = category};
}

// Movies in three categories (one empty, one named with semicolons), one series.
CatalogSnapshot catalogue() {
    // The two movies of "act" have one of "dra" between them, so a filter that took the first two
    // would be found out. "emp" is listed without any movie.
    CatalogSnapshot snapshot;
    snapshot.movieCategories = {{.categoryId = "act", .categoryName = "Action", .kind = StreamContentKind::movie},
                                {.categoryId = "dra", .categoryName = "Drama;Classic", .kind = StreamContentKind::movie},
                                {.categoryId = "emp", .categoryName = "Empty", .kind = StreamContentKind::movie}};
    snapshot.movies = {movie("m1", "EN - Alpha", "act"), movie("m2", "Beta", "dra"), movie("m3", "Gamma", "act")};
    snapshot.seriesCategories = {{.categoryId = "kid", .categoryName = "Kids", .kind = StreamContentKind::series}};
    snapshot.series = {series("s1", "Sea", "kid")};
    return snapshot;
}

// The categories are cleared along with the items; otherwise "Kids" would stay in the list as an
// entry of its own.
CatalogSnapshot onlyMovies() {
    CatalogSnapshot snapshot = catalogue();
    snapshot.seriesCategories.clear();
    snapshot.series.clear();
    return snapshot;
}

// The counterpart for the movie page: no movies and no movie categories, the one series untouched.
CatalogSnapshot onlySeries() {
    CatalogSnapshot snapshot = catalogue();
    snapshot.movieCategories.clear();
    snapshot.movies.clear();
    return snapshot;
}

// Enough posters for a grid taller than the window: 20 rows of six.
CatalogSnapshot manyMovies() {
    // The ids run from 0 to 119 in catalogue order, so the poster at index n is "Movie n". At six
    // in a row, row r starts at index 6 times r, and the last row at 114.
    CatalogSnapshot snapshot;
    snapshot.movieCategories = {{.categoryId = "all", .categoryName = "All of them", .kind = StreamContentKind::movie}};
    for (int i = 0; i < 120; ++i)
        snapshot.movies.append(movie(QString::number(i), "Movie " + QString::number(i), "all"));
    return snapshot;
}

// Compared as a whole, line break included, so these two must change together with the
// controller's texts.
const QString noMovies = "This list has no movies.\nAdd an IPTV account in Settings to watch them.";
const QString noSeries = "This list has no series.\nAdd an IPTV account in Settings to watch them.";

// From the rail into the Movies grid of many movies, the focus on its first poster.
bool focusFirstPoster(QuickScene& view) {
    if (!view.ok || !QTest::qWaitFor([&] { return view.focusedName() == "rail-Home"; }))
        return false;
    view.tapKey(Qt::Key_Down);
    view.tapKey(Qt::Key_Down);
    view.tapKey(Qt::Key_Down); // past the Guide
    view.tapKey(Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return view.find("poster-0") != nullptr; }))
        return false;
    view.find("poster-0")->forceActiveFocus();
    return view.focusedName() == "poster-0";
}

} // namespace

class TestLibraryPage : public QObject {
    Q_OBJECT
    // Times a held OK.
    test::ManualClock _keyClock;

    std::unique_ptr<test::StateFixture> _fixture;
    // Declared after the fixture, so the state goes before the storage it uses.
    std::unique_ptr<test::TestState> _app;

    CatalogState* catalog() const { return _app->catalogState(); }
    void setCatalogue(const CatalogSnapshot& snapshot) { catalog()->setCatalog(snapshot); }

private slots:
    void initTestCase() {
        test::setApplicationNames();
        FocusTileBase::setClock(_keyClock);
    }

    // The profile is stored before the state starts and finds it; the catalogue can be set only on
    // a started state.
    void init() {
        _fixture = std::make_unique<test::StateFixture>();
        test::StateFixture::storeProfiles({test::demoProfile("A")});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
        setCatalogue(catalogue());
    }

    // The scope lets go first, then the state ends, and its storage goes last.
    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _fixture.reset();
    }

    // Entry 0 stands for all items, so a category's index is its place in the catalogue plus one:
    // "Empty" is third and has the index 3.
    void entries_data() {
        QTest::addColumn<CatalogSnapshot>("snapshot");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("emptyText");
        const QStringList movieLabels{"All movies", "Action", "Drama;Classic", "Empty"};
        QTest::newRow("all movies") << catalogue() << "movie" << 0 << movieLabels
                                    << QStringList{"EN - Alpha", "Beta", "Gamma"} << "";
        QTest::newRow("a category, in catalogue order")
            << catalogue() << "movie" << 1 << movieLabels << QStringList{"EN - Alpha", "Gamma"} << "";
        // The semicolon must neither split the label in two nor be dropped, and the filter must
        // still find the one movie.
        QTest::newRow("name with semicolons unchanged")
            << catalogue() << "movie" << 2 << movieLabels << QStringList{"Beta"} << "";
        // The text differs from the one for a list without any movies: here the other categories
        // still have some.
        QTest::newRow("category without movies")
            << catalogue() << "movie" << 3 << movieLabels << QStringList{} << "Nothing in this category";
        QTest::newRow("all series") << catalogue() << "series" << 0 << QStringList{"All series", "Kids"}
                                    << QStringList{"Sea"} << "";
        // Only the entry for everything is left, and the text about the whole list is used, not
        // the one about a category.
        QTest::newRow("no series at all")
            << onlyMovies() << "series" << 0 << QStringList{"All series"} << QStringList{} << noSeries;
        QTest::newRow("no movies at all")
            << onlySeries() << "movie" << 0 << QStringList{"All movies"} << QStringList{} << noMovies;
        // The default snapshot gives the same result as a list that has movies but no series.
        QTest::newRow("no catalogue") << CatalogSnapshot{} << "series" << 0 << QStringList{"All series"}
                                      << QStringList{} << noSeries;
    }
    void entries() {
        QFETCH(CatalogSnapshot, snapshot);
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, titles);
        QFETCH(QString, emptyText);
        setCatalogue(snapshot);
        LibraryController library;
        QAbstractItemModelTester tester(library.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The kind is chosen before the state is connected, so the first fill is already of the
        // right kind.
        library.setKind(kind);
        library.setState(_app.get());
        QCOMPARE(library.kind(), kind);
        QCOMPARE(library.categoryLabels(), labels);
        QCOMPARE(library.categoryIndex(), 0);
        // Starts after setState, so only the change made by picking is counted.
        QSignalSpy emptyChanges(&library, &LibraryController::emptyTextChanged);
        library.pickCategory(index);
        QCOMPARE(library.categoryIndex(), index);
        QCOMPARE(test::rowValues(*library.items()), titles);
        QCOMPARE(library.emptyText(), emptyText);
        // The view binds the text: a change of it is announced.
        if (index != 0 && emptyText != "")
            QCOMPARE(emptyChanges.size(), 1);
    }

    void emptyTextFollowsTheStateAndAReload() {
        LibraryController library; // movies, as the view creates it
        QSignalSpy emptyChanges(&library, &LibraryController::emptyTextChanged);
        // The view reads the text before its state is set: the state's movies replace it.
        QCOMPARE(library.emptyText(), noMovies);
        // The three movies make the text empty, and a view that has already read the old one
        // learns of it by the signal.
        library.setState(_app.get());
        QCOMPARE(library.emptyText(), QString());
        QCOMPARE(emptyChanges.size(), 1);
        // The counts add up over the test: each reload changes the text once, from 1 to 2 here and
        // to 3 with the movies back.
        setCatalogue(onlySeries());
        QCOMPARE(library.emptyText(), noMovies);
        QCOMPARE(emptyChanges.size(), 2);
        setCatalogue(catalogue());
        QCOMPARE(library.emptyText(), QString());
        QCOMPARE(emptyChanges.size(), 3);
    }

    // A view binds the state (`state: AppScope.state`), which installs the binding in the
    // property without calling setState: the controller follows the state either way,
    // before it announces it, and lets go of the one it leaves.
    void aBoundStateIsFollowedBeforeItIsAnnounced() {
        LibraryController library;
        QProperty<AppState*> scope(nullptr);
        library.bindableState().setBinding([&scope] { return scope.value(); });
        QStringList labelsWhenAnnounced;
        connect(&library, &ScreenController::stateChanged, this,
                [&] { labelsWhenAnnounced = library.categoryLabels(); });
        QCOMPARE(library.categoryLabels(), QStringList{});

        scope = _app.get();
        QCOMPARE(library.state(), _app.get());
        const QStringList movieLabels{"All movies", "Action", "Drama;Classic", "Empty"};
        QCOMPARE(labelsWhenAnnounced, movieLabels);
        QCOMPARE(test::rowValues(*library.items()), QStringList({"EN - Alpha", "Beta", "Gamma"}));

        scope = nullptr;
        QCOMPARE(library.state(), nullptr);
        QCOMPARE(labelsWhenAnnounced, QStringList{"All movies"});
        // The state left behind reaches the controller no more.
        setCatalogue(onlySeries());
        QCOMPARE(library.categoryLabels(), QStringList{"All movies"});
        QCOMPARE(library.emptyText(), noMovies);

        // A state that goes away is no longer followed, and the next one is.
        library.setState(_app.get());
        QCOMPARE(library.categoryLabels(), QStringList{"All movies"});
        QSignalSpy announced(&library, &ScreenController::stateChanged);
        _app.reset();
        QCOMPARE(library.state(), nullptr);
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
        setCatalogue(catalogue());
        library.setState(_app.get());
        QCOMPARE(announced.size(), 1);
        QCOMPARE(library.categoryLabels(), movieLabels);
    }

    // The index counts the entry for all movies, so with n categories left the highest valid one
    // is n.
    void aReloadWithFewerCategoriesFallsBack_data() {
        QTest::addColumn<int>("picked");
        QTest::addColumn<int>("kept"); // movie categories left after the reload
        QTest::addColumn<int>("expected");
        // One category leaves the entries 0 and 1, so 3 no longer exists and the page goes back to
        // all movies, not to the last entry.
        QTest::newRow("beyond the new count") << 3 << 1 << 0;
        // Two categories leave the entries 0 to 2, so the picked one is just inside and must be
        // kept.
        QTest::newRow("the last one left") << 2 << 2 << 2;
        QTest::newRow("no category left") << 1 << 0 << 0;
        QTest::newRow("all movies stays") << 0 << 0 << 0;
    }
    void aReloadWithFewerCategoriesFallsBack() {
        QFETCH(int, picked);
        QFETCH(int, kept);
        QFETCH(int, expected);
        LibraryController library;
        QAbstractItemModelTester tester(library.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        library.setState(_app.get());
        library.pickCategory(picked);
        CatalogSnapshot smaller = catalogue();
        // Only the category list is cut, not the movies. That is why all movies still shows three
        // after a fall back.
        smaller.movieCategories = smaller.movieCategories.mid(0, kept);
        setCatalogue(smaller);
        QCOMPARE(library.categoryIndex(), expected);
        QCOMPARE(library.categoryLabels().size(), kept + 1);
        // Entry 0 shows all three movies. The only other expected index is 2, the category with
        // just "Beta".
        QCOMPARE(test::rowValues(*library.items()).size(), expected == 0 ? 3 : 1);
        QCOMPARE(library.emptyText(), QString());
        // The other kind starts on its first entry.
        library.setKind("series");
        QCOMPARE(library.categoryIndex(), 0);
        QCOMPARE(test::rowValues(*library.items()), QStringList{"Sea"});
    }

    void aFavouriteToggleChangesOneRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("movie in all movies") << "movie" << 0 << 1 << "movie:m2" << "Beta";
        QTest::newRow("movie in a category") << "movie" << 1 << 1 << "movie:m3" << "Gamma";
        QTest::newRow("series") << "series" << 0 << 0 << "series:s1" << "Sea";
    }
    void aFavouriteToggleChangesOneRow() {
        QFETCH(QString, kind);
        QFETCH(int, category);
        QFETCH(int, row);
        QFETCH(QString, key);
        QFETCH(QString, title);
        test::ManualClock clock;
        Snack& snack = *Snack::instance();
        snack.setClock(clock);
        LibraryController library;
        library.setKind(kind);
        library.setState(_app.get());
        library.pickCategory(category);
        QAbstractItemModelTester tester(library.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(library.items(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(library.items(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(library.items(), &QAbstractItemModel::rowsRemoved);
        const QStringList titles = test::rowValues(*library.items());

        library.toggleFavorite(row);
        QVERIFY(_app->library()->isFavorite(key));
        QCOMPARE(snack.text(), QString("Added to favorites"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), row);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(test::rowValues(*library.items()), titles);
        QStringList marks = test::rowValues(*library.items(), "isFavorite");
        QCOMPARE(marks.count("true"), 1);
        QCOMPARE(marks.at(row), QString("true"));
        // The newest favourite carries the poster's title for the Favourites page.
        QVERIFY(!_app->library()->favorites().isEmpty());
        QCOMPARE(_app->library()->favorites().first().title, title);

        clock.advance(Snack::duration);
        QCOMPARE(snack.text(), QString());
        library.toggleFavorite(row);
        QVERIFY(!_app->library()->isFavorite(key));
        QCOMPARE(snack.text(), QString("Removed from favorites"));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(test::rowValues(*library.items(), "isFavorite").count("true"), 0);
    }

    void rowsOutOfRangeDoNothing() {
        LibraryController library;
        library.setState(_app.get());
        QVERIFY(!library.open(-1));
        QVERIFY(!library.open(3));
        library.toggleFavorite(3);
        QVERIFY(!_app->library()->isFavorite("movie:m3"));
        // Without a window there is no screen to push, but the row is a real one.
        QVERIFY(library.open(2));
    }

    void aWalkFromTheRailOpensAPoster() {
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(view.ok);
        QTRY_COMPARE(view.focusedName(), QString("rail-Home"));
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down); // past the Guide
        QCOMPARE(view.focusedName(), QString("rail-Movies"));
        QQuickItem* page = view.find("libraryPage");
        QVERIFY(page);
        auto* library = page->property("controller").value<LibraryController*>();
        QVERIFY(library);
        QCOMPARE(library->kind(), QString("movie"));

        // OK on the rail moves into the page's category column; walking it selects.
        view.tapKey(Qt::Key_Return);
        QVERIFY2(view.focusedName().startsWith("category-"), qPrintable(view.focusedName()));
        while (view.focusedName() != "category-0") {
            const QString before = view.focusedName();
            view.tapKey(Qt::Key_Up);
            QVERIFY(view.focusedName() != before);
        }
        QCOMPARE(library->categoryIndex(), 0);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("category-1"));
        QCOMPARE(library->categoryIndex(), 1);
        QCoreApplication::processEvents();

        // OK on a category jumps into its posters.
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.focusedName(), QString("poster-0"));
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("poster-1"));
        // Nothing to the right of the last poster, nothing above the first row.
        view.tapKey(Qt::Key_Right);
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("poster-1"));

        // Hold OK: the heart, and the window's message.
        view.press(Qt::Key_Return);
        _keyClock.advance(okHoldTime);
        view.repeat(Qt::Key_Return);
        view.release(Qt::Key_Return);
        QVERIFY(_app->library()->isFavorite("movie:m3"));
        QCOMPARE(Snack::instance()->text(), QString("Added to favorites"));
        QQuickItem* poster = view.focused();
        QVERIFY(QuickScene::findItem(poster, "favoriteMark")->isVisible());

        // OK opens the details screen of that poster; Back comes back to it.
        QQuickItem* nav = view.find("nav");
        view.tapKey(Qt::Key_Return);
        QCOMPARE(nav->property("depth").toInt(), 2);
        QCOMPARE(nav->property("currentRoute").value<QQuickItem*>()->property("streamId").toString(),
                 QString("m3"));
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(nav->property("depth").toInt(), 1);
        QTRY_COMPARE(view.focusedName(), QString("poster-1"));
        QCOMPARE(library->categoryIndex(), 1);

        // Left goes back to the column, Back from the page to the rail.
        view.tapKey(Qt::Key_Left);
        view.tapKey(Qt::Key_Left);
        QVERIFY2(view.focusedName().startsWith("category-"), qPrintable(view.focusedName()));
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(view.focusedName(), QString("rail-Movies"));
    }

    // The key is pressed once and then only repeated, as a held key does, and the focus is checked
    // after each of these events.
    void holdingDownMovesOneRowPerRepeat() {
        setCatalogue(manyMovies());
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(focusFirstPoster(view));
        // Six posters a row.
        QVERIFY(view.find("poster-5"));
        // The same height for poster-0 and poster-5 confirms the six columns that the step of 6
        // below depends on.
        QCOMPARE(view.find("poster-5")->y(), view.find("poster-0")->y());
        QTRY_VERIFY(view.find("poster-6")); // the second row comes with the next frame
        auto* grid = view.find<QQuickItem>("posterGrid");
        QVERIFY(grid);

        // One press and 18 repeats lead from row 1 to row 19, so the last index is 19 times 6, or
        // 114.
        for (int row = 1; row < 20; ++row) {
            if (row == 1)
                view.press(Qt::Key_Down);
            else
                view.repeat(Qt::Key_Down);
            QCOMPARE(view.focusedName(), "poster-" + QString::number(row * 6));
            // The focused poster is scrolled towards the middle of the grid.
            QTRY_VERIFY(view.focused()->mapToItem(grid, QPointF(0, 0)).y() < grid->height());
        }
        // The last row keeps the focus.
        view.repeat(Qt::Key_Down);
        // There was one repeat more than there are rows, so the focus must still be on the first
        // poster of the last row.
        view.release(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("poster-114"));
    }

    // Back on the first row by keys, the enlarged poster, its outline and its heart are
    // inside the grid: the scroll keeps the room the grid leaves above its first row.
    void theFocusedFirstRowIsNotCut() {
        setCatalogue(manyMovies());
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(focusFirstPoster(view));
        auto* grid = view.find<QQuickItem>("posterGrid");
        QVERIFY(grid);
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Down);
        QTRY_VERIFY(grid->property("contentY").toReal() > 0);
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("poster-0"));
        QTRY_COMPARE(grid->property("contentY").toReal(), -grid->property("topMargin").toReal());
        QQuickItem* poster = view.focused();
        QTRY_COMPARE(poster->scale(), 1.05);
        // The tile's own rectangle as drawn, enlarged about its centre.
        const QRectF drawn = poster->mapRectToItem(grid, QRectF(0, 0, poster->width(), poster->height()));
        QVERIFY2(drawn.top() >= 0, qPrintable(QString::number(drawn.top())));
        QVERIFY(drawn.left() >= 0);
    }

    // Repeats faster than the window draws: the rows beyond the screen, which the grid
    // builds in its idle time, are not there yet when the focus needs them. Each step
    // still lands one row lower, and back up again.
    void holdingAKeyFasterThanTheFramesKeepsTheFocus() {
        setCatalogue(manyMovies());
        AppScope::install(_app.get());
        QuickScene view(test::shellScene, {1280, 720});
        QVERIFY(focusFirstPoster(view));
        // One frame lets the grid build the rows near the first before the fast repeats begin.
        QVERIFY(view.nextFrame());

        view.press(Qt::Key_Down);
        // The press has already moved to row 1, so the first repeat lands on row 2 and poster-12.
        for (int row = 2; row < 20; ++row) {
            view.repeat(Qt::Key_Down);
            QCOMPARE(view.focusedName(), "poster-" + QString::number(row * 6));
            // A frame at every other key: the tiles beyond the screen fall behind.
            if (row % 2 == 0)
                QVERIFY(view.nextFrame());
        }
        // The key is released before the other direction starts, so the way up begins with a press
        // of its own.
        view.release(Qt::Key_Down);
        view.press(Qt::Key_Up);
        // The focus is on row 19 and the press of Up has moved it to 18. So the first round only
        // checks, and each later one repeats the key first, down to poster-0.
        for (int row = 18; row >= 0; --row) {
            if (row < 18)
                view.repeat(Qt::Key_Up);
            QCOMPARE(view.focusedName(), "poster-" + QString::number(row * 6));
            if (row % 2 == 0)
                QVERIFY(view.nextFrame());
        }
        view.release(Qt::Key_Up);
    }
};

QTEST_MAIN(TestLibraryPage)
#include "test_library_page.moc"
