// The shared list models of the state: each under QAbstractItemModelTester, and the
// row-by-row changes that keep a view's focus and scroll position.
#include "state/models/category_filter_model.h"
#include "state/models/guide_rows_model.h"
#include "state/models/source_rows_model.h"
#include "state_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

// Gives the moment that many minutes after 20:00 on the test day: at(0) is 20:00, at(45) is 20:45
// and at(120) is 22:00. A fixed date keeps the tests independent of the real clock.
QDateTime at(int minutes) {
    return QDateTime(QDate(2026, 3, 1), QTime(20, 0)).addSecs(minutes * 60);
}

// A small catalogue with gaps on purpose: "Three" has no guide id, "Eleven" has no poster, and the
// movies' category "m" has no entry of its own. Tests rely on the order of the rows and on the
// ids, so additions belong at the end.
CatalogSnapshot catalogue() {
    CatalogSnapshot snapshot;
    snapshot.liveCategories = {{"news", "News"}, {"sport", "Sport"}};
    snapshot.liveChannels = {
        {.streamId = "1", .name = "One", .categoryId = "news", .epgChannelId = "one.tv"},
        {.streamId = "2", .name = "Two", .categoryId = "sport", .epgChannelId = "two.tv"},
        {.streamId = "3", .name = "Three", .categoryId = "news"},
    };
    snapshot.movies = {{.streamId = "10", .name = "Ten", .posterUrl = "p10", .categoryId = "m"},
                       {.streamId = "11", .name = "Eleven", .categoryId = "m"}};
    snapshot.series = {{.seriesId = "20", .name = "Twenty", .coverUrl = "c20"}};
    return snapshot;
}

// "one.tv" has three programmes that follow one another without a gap, so there is a now and a
// next to move on. "two.tv" has one long programme with nothing after it.
EpgGuide guide() {
    EpgGuide guide;
    guide.programmesFor("one.tv") = {
        {"Early", at(0), at(30)}, {"Late", at(30), at(60)}, {"Night", at(60), at(90)}};
    guide.programmesFor("two.tv") = {{"Match", at(0), at(120)}};
    return guide;
}

// Reads one role of all rows as text, so a model can be compared with a plain list. The role is
// looked up by its name, the way QML does it. Booleans come out as "true" and "false" and numbers
// as digits. An unknown name gives role -1 and thus empty texts, so a misspelt role shows up as a
// failed comparison.
QStringList column(const QAbstractItemModel& model, const QByteArray& role) {
    const int roleId = model.roleNames().key(role, -1);
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, 0).data(roleId).toString());
    return values;
}

// Counts what a model told its views.
struct ModelSpy {
    // Counting starts at construction. Tests therefore create the spy after their preparation and
    // before the change they examine, and each list holds the arguments of the signals as well as
    // their number.
    explicit ModelSpy(QAbstractItemModel* model)
        : resets(model, &QAbstractItemModel::modelReset), changes(model, &QAbstractItemModel::dataChanged),
          inserts(model, &QAbstractItemModel::rowsInserted),
          removals(model, &QAbstractItemModel::rowsRemoved), moves(model, &QAbstractItemModel::rowsMoved) {}
    QSignalSpy resets, changes, inserts, removals, moves;
};

// A state on a temporary database with one demo profile, its catalogue replaced by
// the one above and the present moment at 20:10 on the guide's day.
class ModelFixture {
public:
    // The members already exist when this body runs, but the state reads storage only in init(),
    // so the accounts and the choice of "A" have to be stored before that call. The clock is set
    // before the catalogue, so that now and next are worked out for 20:10 from the start.
    ModelFixture() {
        test::StateFixture::storeProfiles({test::demoProfile("A"), test::demoProfile("B")});
        test::StateFixture::storePreference(Preferences::activeProfileKey, "A");
        test::runSync(state.init());
        catalog()->setClock(clock);
        catalog()->setCatalog(catalogue());
    }
    CatalogState* catalog() const { return state.catalogState(); }

    // Members are destroyed in reverse order: the state goes first, then the fixture with its
    // folders, then the clock that the state still points to.
    test::ManualClock clock{at(10)}; // the state's present moment; outlives it
    test::StateFixture fixture;
    test::TestState state;
};

} // namespace

class TestStateModels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setApplicationNames(); }

    // Every model checked by the tester through a run of everything that changes it.
    void modelsPassTheTester() {
        // The models cover the catalogue's own lists, the library's lists and the filters on top
        // of them. The steps below are chosen so that rows are inserted, removed, moved and
        // changed while the testers listen.
        ModelFixture f;
        GuideRowsModel guideRows;
        guideRows.setCatalog(f.catalog());
        guideRows.setEpgChannelId("one.tv");
        CategoryFilterModel news;
        news.setSourceModel(f.catalog()->channels());
        news.setCategoryId("news");
        CategoryFilterModel favourites;
        favourites.setSourceModel(f.catalog()->movies());
        favourites.setFavoritesOnly(true);
        SourceRowsModel chosen;
        chosen.setSourceModel(f.catalog()->channels());
        // The rows are picked out of their source order, "Three" before "One", which is harder to
        // keep right than an ascending choice.
        chosen.setSourceRows({2, 0});
        const QList<QAbstractItemModel*> models = {f.catalog()->channels(),
                                                   &chosen,
                                                   f.catalog()->movies(),
                                                   f.catalog()->series(),
                                                   f.state.library()->favoritesModel(),
                                                   f.state.library()->historyModel(),
                                                   &guideRows,
                                                   &news,
                                                   &favourites};
        // Declared after the models, so the testers are destroyed first. Each tester checks its
        // model once when created and again at the signals the model sends, so they have to be
        // attached before the steps below.
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        for (QAbstractItemModel* model : models)
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));

        // The guide is added to a copy of the current catalogue, so the rows stay equal and only
        // now and next change.
        f.catalog()->setCatalog(f.state.catalogState()->catalog().withGuide(guide()));
        f.state.library()->toggleFavorite(LibraryItem{ItemKey::movie("10"), "Ten", "p10", "s"});
        f.state.library()->toggleFavorite(LibraryItem{ItemKey::live("2"), "Two", "", "s"});
        f.state.library()->saveProgress(LibraryItem{ItemKey::movie("10"), "Ten", "", "s"}, 60s,
                                        UserLibrary::Announce::now);
        f.state.library()->saveProgress(LibraryItem{ItemKey::movie("11"), "Eleven", "", "s"}, 70s,
                                        UserLibrary::Announce::now);
        // "Ten" already has an entry below "Eleven", so this third save moves a row where the
        // first two inserted one.
        f.state.library()->saveProgress(LibraryItem{ItemKey::movie("10"), "Ten", "", "s"}, 80s,
                                        UserLibrary::Announce::now);
        // The second toggle of "Ten" takes it out of the favourites again, which exercises the
        // removal.
        f.state.library()->toggleFavorite(LibraryItem{ItemKey::movie("10"), "Ten", "p10", "s"});
        // 20:45 is past the end of "Early", so the current programme changes for the channel and
        // for the guide rows.
        f.clock.setWallTime(at(45));
        f.catalog()->refreshNowNext();
        news.setCategoryId("sport");
        guideRows.setEpgChannelId("two.tv");
        // Reloads that add, drop and change rows in one go.
        CatalogSnapshot reloaded = catalogue();
        // After the insertion the order is One, Nine, Two, Three, so index 3 in the next line is
        // "Three".
        reloaded.liveChannels.insert(1, {.streamId = "9", .name = "Nine"});
        reloaded.liveChannels[3].name = "Three again";
        reloaded.movies.removeFirst();
        f.catalog()->setCatalog(reloaded);
        // Drops "One" and "Nine", which leaves "Two" as the first row for the renaming below.
        reloaded.liveChannels.remove(0, 2);
        reloaded.liveChannels.first().name = "Two again";
        f.catalog()->setCatalog(reloaded);
        // Changing the account replaces the contents of the library and the catalogue under all
        // the attached testers.
        test::runSync(f.state.switchProfile(*f.state.profileState()->profileById("B")));
        f.catalog()->setCatalog(catalogue());
        // Ends with an empty catalogue, so the filters and the row selection also have to cope
        // with losing all their rows at once.
        f.catalog()->setCatalog(CatalogSnapshot{});
        // The testers report through Qt Test while the signals are sent, without leaving this
        // function. This line turns such an earlier report into a visible end of the test.
        QVERIFY(!QTest::currentTestFailed());
    }

    void roles() {
        ModelFixture f;
        f.catalog()->setCatalog(f.state.catalogState()->catalog().withGuide(guide()));
        QCOMPARE(column(*f.catalog()->channels(), "title"), QStringList({"One", "Two", "Three"}));
        QCOMPARE(column(*f.catalog()->channels(), "rawKey"), QStringList({"live:1", "live:2", "live:3"}));
        QCOMPARE(column(*f.catalog()->channels(), "categoryId"), QStringList({"news", "sport", "news"}));
        // At 20:10 "Early" and "Match" are running, and "Three" has no guide id and so an empty
        // text. In the next line "Match" has no successor, which is why only "Late" remains.
        QCOMPARE(column(*f.catalog()->channels(), "nowTitle"), QStringList({"Early", "Match", ""}));
        QCOMPARE(column(*f.catalog()->channels(), "nextTitle"), QStringList({"Late", "", ""}));
        QCOMPARE(column(*f.catalog()->movies(), "posterUrl"), QStringList({"p10", ""}));
        QCOMPARE(column(*f.catalog()->movies(), "rawKey"), QStringList({"movie:10", "movie:11"}));
        QCOMPARE(column(*f.catalog()->series(), "posterUrl"), QStringList({"c20"}));
        QCOMPARE(column(*f.catalog()->series(), "rawKey"), QStringList({"series:20"}));
        QCOMPARE(f.catalog()->channels()->count(), 3);
        QCOMPARE(f.catalog()->channels()->rowOf("live:3"), 2);
        // Read by name through the property system, the way a QML binding gets it, so renaming the
        // property fails here.
        QCOMPARE(f.catalog()->property("liveChannelCount").toInt(), 3);
        QCOMPARE(f.catalog()->liveCategories().at(1).toMap().value("categoryName").toString(),
                 QString("Sport"));

        // An episode key is made of the series id and the episode id, here "20" and "7", and
        // appears as "episode:20:7" below.
        f.state.library()->saveProgress(LibraryItem{ItemKey::episode("20", "7"), "Twenty · S01E02", "p", "s"},
                                        95s, UserLibrary::Announce::now);
        const WatchEntryListModel& history = *f.state.library()->historyModel();
        QCOMPARE(column(history, "rawKey"), QStringList({"episode:20:7"}));
        QCOMPARE(column(history, "kind"), QStringList({"episode"}));
        QCOMPARE(column(history, "positionSec"), QStringList({"95"}));
        // The item key puts the active account's id in front of the raw key, so the same title
        // watched under "A" and "B" gives two different keys.
        QCOMPARE(column(history, "itemKey"), QStringList({"A::episode:20:7"}));
    }

    // Holding OK on a tile changes that tile's heart and one row of the favourites.
    void aFavouriteToggleChangesOneRow_data() {
        // The kind also serves as an index into the list of models in the test, so the values of
        // live, movie and series have to be 0, 1 and 2 in the order used there.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rawKey");
        QTest::addColumn<int>("row");
        QTest::newRow("channel") << int(StreamContentKind::live) << "live:2" << 1;
        QTest::newRow("movie") << int(StreamContentKind::movie) << "movie:11" << 1;
        QTest::newRow("series") << int(StreamContentKind::series) << "series:20" << 0;
    }
    void aFavouriteToggleChangesOneRow() {
        QFETCH(int, kind);
        QFETCH(QString, rawKey);
        QFETCH(int, row);
        ModelFixture f;
        const QList<CatalogListModel*> models = {f.catalog()->channels(), f.catalog()->movies(),
                                                 f.catalog()->series()};
        CatalogListModel* model = models.at(kind);
        // Gives the favourites a row beforehand. Without it, inserting at the top and at the end
        // would look the same.
        f.state.library()->toggleFavorite(
            LibraryItem{ItemKey::movie("10"), "Ten", "", ""}); // another row, first
        const int favoriteRole = model->roleNames().key("isFavorite");
        // Both spies are created after the first toggle, so its signals are not counted.
        ModelSpy rows(model);
        ModelSpy favourites(f.state.library()->favoritesModel());

        // The return value is the new state: true after adding here, false after the removal
        // further down.
        QVERIFY(f.state.library()->toggleFavorite(LibraryItem{*ItemKey::parse(rawKey), "Title", "p", "s"}));
        QCOMPARE(rows.resets.size(), 0);
        QCOMPARE(rows.changes.size(), 1);
        // The arguments of dataChanged are the first index, the last index and the roles. Equal
        // rows mean that a single tile was announced, and the role list limits its redraw to the
        // heart.
        QCOMPARE(rows.changes.at(0).at(0).toModelIndex().row(), row);
        QCOMPARE(rows.changes.at(0).at(1).toModelIndex().row(), row);
        QCOMPARE(rows.changes.at(0).at(2).value<QList<int>>(), QList<int>({favoriteRole}));
        QVERIFY(model->index(row, 0).data(favoriteRole).toBool());
        QCOMPARE(favourites.inserts.size(), 1);
        QCOMPARE(favourites.inserts.at(0).at(1).toInt(), 0); // the newest comes first
        QCOMPARE(favourites.resets.size(), 0);

        QVERIFY(!f.state.library()->toggleFavorite(LibraryItem{*ItemKey::parse(rawKey), "Title", "p", "s"}));
        QCOMPARE(rows.changes.size(), 2);
        QVERIFY(!model->index(row, 0).data(favoriteRole).toBool());
        QCOMPARE(favourites.removals.size(), 1);
        QCOMPARE(favourites.resets.size(), 0);
        // The favourite from the preparation is still there, so the removal hit the right row.
        QCOMPARE(column(*f.state.library()->favoritesModel(), "rawKey"), QStringList({"movie:10"}));
    }

    // A guide that arrives, or a moment that passes, changes now and next: never a reset.
    void theGuideChangesNowAndNextOnly() {
        ModelFixture f;
        ChannelListModel* channels = f.catalog()->channels();
        ModelSpy spy(channels);
        QSignalSpy count(channels, &CatalogListModel::countChanged);
        f.catalog()->setCatalog(f.state.catalogState()->catalog().withGuide(guide()));
        QCOMPARE(spy.resets.size(), 0);
        // One signal covers rows 0 to 2 together, including "Three", whose texts stay empty.
        QCOMPARE(spy.changes.size(), 1);
        QCOMPARE(spy.changes.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(spy.changes.at(0).at(1).toModelIndex().row(), 2);
        const QList<int> roles = spy.changes.at(0).at(2).value<QList<int>>();
        QCOMPARE(roles, QList<int>({ChannelListModel::NowTitleRole, ChannelListModel::NextTitleRole}));
        // The number of rows is the same, so views bound to the count must not be told of a
        // change.
        QCOMPARE(count.size(), 0);

        // At 20:40 "Early" has ended at 20:30 and "Late" is running, while "Match" lasts until
        // 22:00.
        f.clock.setWallTime(at(40));
        f.catalog()->refreshNowNext();
        QCOMPARE(spy.resets.size(), 0);
        QCOMPARE(column(*channels, "nowTitle"), QStringList({"Late", "Match", ""}));

        // A new catalogue with the same rows and no guide: no reset, but now and next go.
        f.catalog()->setCatalog(catalogue());
        QCOMPARE(spy.resets.size(), 0);
        QCOMPARE(column(*channels, "nowTitle"), QStringList({"", "", ""}));
    }

    // A reload brings its list in row by row: rows before and after the changed stretch
    // are left alone, and a selection of rows (search matches) follows its items.
    void aNewCatalogueChangesOnlyTheRowsThatDiffer_data() {
        // The expected signals are written as text in the order in which they are sent, with the
        // first and last row of each. Added or removed rows come before changed ones, so the
        // numbers of the changed rows are those of the new list.
        QTest::addColumn<QStringList>("names"); // the reloaded channels; ids follow the names
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("chosen"); // of the selection of "C" and "E"
        const QStringList before = {"A", "B", "C", "D", "E"};
        QTest::newRow("the same rows") << before << "" << QStringList{"C", "E"};
        QTest::newRow("one renamed") << QStringList{"A", "B", "C", "D*", "E"} << "changed 3-3"
                                     << QStringList{"C", "E"};
        QTest::newRow("one added in the middle")
            << QStringList{"A", "B", "X", "C", "D", "E"} << "inserted 2-2" << QStringList{"C", "E"};
        // With "C" gone, "D" and "E" move up without a signal of their own. The selection loses
        // "C" but still holds "E", which is now row 3 instead of 4.
        QTest::newRow("one gone") << QStringList{"A", "B", "D", "E"} << "removed 2-2" << QStringList{"E"};
        QTest::newRow("added at the end")
            << QStringList{"A", "B", "C", "D", "E", "F"} << "inserted 5-5" << QStringList{"C", "E"};
        // Six rows replace five, so row 5 is inserted first. Rows 1 and 3 are then announced
        // separately, since "C" between them is unchanged.
        QTest::newRow("two renamed apart, one added at the end")
            << QStringList{"A", "B*", "C", "D*", "E", "F"} << "inserted 5-5; changed 1-1; changed 3-3"
            << QStringList{"C", "E"};
        QTest::newRow("all gone") << QStringList{} << "removed 0-4" << QStringList{};
    }
    void aNewCatalogueChangesOnlyTheRowsThatDiffer() {
        QFETCH(QStringList, names);
        QFETCH(QString, told);
        QFETCH(QStringList, chosen);
        // The id is the first letter of the name, so "D*" is channel "D" with a new name and not a
        // new channel.
        const auto channelsOf = [](const QStringList& list) {
            QList<LiveChannelItem> channels;
            for (const QString& name : list)
                channels.append({.streamId = name.left(1), .name = name, .categoryId = "news"});
            return channels;
        };
        ModelFixture f;
        CatalogSnapshot snapshot;
        snapshot.liveChannels = channelsOf({"A", "B", "C", "D", "E"});
        f.catalog()->setCatalog(snapshot);
        ChannelListModel* channels = f.catalog()->channels();
        QAbstractItemModelTester tester(channels, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SourceRowsModel selection;
        selection.setSourceModel(channels);
        // Rows 2 and 4 are "C" and "E" in the list of five set above.
        selection.setSourceRows({2, 4});
        // All channels are in "news", so this filter lets every row through and has to show the
        // same list as its source after each kind of change.
        CategoryFilterModel news;
        news.setSourceModel(channels);
        news.setCategoryId("news");

        QStringList seen;
        // Builds a slot for a signal with a parent, a first and a last row, so insertions and
        // removals share one format. The slots write into the local list by reference, and the
        // connections are made only after the first catalogue is in.
        const auto record = [&seen](const char* what) {
            return [&seen, what](const QModelIndex&, int first, int last) {
                seen.append(QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last));
            };
        };
        connect(channels, &QAbstractItemModel::rowsInserted, this, record("inserted"));
        connect(channels, &QAbstractItemModel::rowsRemoved, this, record("removed"));
        connect(channels, &QAbstractItemModel::dataChanged, this,
                [&seen](const QModelIndex& a, const QModelIndex& b) {
                    seen.append(QStringLiteral("changed %1-%2").arg(a.row()).arg(b.row()));
                });
        QSignalSpy resets(channels, &QAbstractItemModel::modelReset);
        // The address of the shown list's data, kept to see later whether the list was replaced.
        // It is only compared and never read, since the list behind it may be gone by then.
        const LiveChannelItem* shownRows = channels->channels().constData();
        snapshot.liveChannels = channelsOf(names);
        f.catalog()->setCatalog(snapshot);

        QCOMPARE(resets.size(), 0);
        // Equal rows keep the list already shown (its texts may be a kept file's), in the
        // model and in the catalogue alike.
        QCOMPARE(f.state.catalogState()->catalog().liveChannels.constData(),
                 channels->channels().constData());
        // The address is the same exactly when no signal was expected: equal rows keep the old
        // list, and any difference brings in the new one.
        QCOMPARE(channels->channels().constData() == shownRows, told.isEmpty());
        QCOMPARE(seen.join("; "), told);
        QCOMPARE(column(*channels, "title"), names);
        QCOMPARE(column(news, "title"), names);
        QStringList stillChosen;
        // The rename mark is cut off again, so the check is about which channels are selected and
        // not about their names.
        for (const QString& title : column(selection, "title"))
            stillChosen.append(title.left(1));
        QCOMPARE(stillChosen, chosen);
    }

    // A short row picked from the catalogue (a page's favourite channels) follows its
    // channels by stream id: a reordered channel moves with its row, so a focused card
    // keeps its channel, where the catalogue's own list changes the rows in place.
    void aPickedChannelRowFollowsItsChannels_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("told");
        // From One, Two, Three to Three, One: removing "Two" at row 1 leaves One, Three, and
        // moving row 1 to row 0 gives the new order.
        QTest::newRow("picked") << int(ChannelListModel::Rows::Picked) << "removed 1-1; moved 1 to 0";
        // The same change by position: three rows become two, so row 2 goes, and rows 0 and 1 are
        // then filled with other channels.
        QTest::newRow("catalogue") << int(ChannelListModel::Rows::Catalogue) << "removed 2-2; changed 0-1";
    }
    void aPickedChannelRowFollowsItsChannels() {
        QFETCH(int, rows);
        QFETCH(QString, told);
        const QList<LiveChannelItem> all = catalogue().liveChannels;
        ChannelListModel model(ChannelListModel::Rows(rows), nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The current title is made from the channel's name, so a row that kept the texts of its
        // former channel would be noticed below. There is no next programme.
        model.setGuideLookup([](const LiveChannelItem& channel) {
            return ChannelListModel::NowNext(EpgProgramItem{.title = "Now on " + channel.name}, std::nullopt);
        });
        model.setChannels(all);
        QCOMPARE(model.rowOf("live:3"), 2);

        QStringList seen;
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [&seen](const QModelIndex&, int first, int last) {
                    seen.append(QStringLiteral("removed %1-%2").arg(first).arg(last));
                });
        // The arguments of rowsMoved are the old parent, the first and last moved row, the new
        // parent and the target row. For a move upwards the target is the row's final place.
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [&seen](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                    seen.append(QStringLiteral("moved %1 to %2").arg(first).arg(to));
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&seen](const QModelIndex& a, const QModelIndex& b) {
                    seen.append(QStringLiteral("changed %1-%2").arg(a.row()).arg(b.row()));
                });
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Leaves out "Two" and swaps the other two, so one call needs both a removal and a new
        // order.
        model.setChannels({all.at(2), all.at(0)});

        QCOMPARE(resets.size(), 0);
        QCOMPARE(seen.join("; "), told);
        QCOMPARE(column(model, "title"), QStringList({"Three", "One"}));
        QCOMPARE(column(model, "nowTitle"), QStringList({"Now on Three", "Now on One"}));
        // The rows of each key are found anew after the change.
        QCOMPARE(model.rowOf("live:3"), 0);
        QCOMPARE(model.rowOf("live:1"), 1);
        // A channel that is gone gives -1; an old entry left in the lookup would point to another
        // channel's row.
        QCOMPARE(model.rowOf("live:2"), -1);
    }

    // Progress saved again moves its row to the top; a quiet save waits for the next
    // announced one.
    void historyChangesRowByRow() {
        ModelFixture f;
        WatchEntryListModel* history = f.state.library()->historyModel();
        f.state.library()->saveProgress(LibraryItem{ItemKey::movie("10"), "Ten", "", "s"}, 60s,
                                        UserLibrary::Announce::now);
        f.state.library()->saveProgress(LibraryItem{ItemKey::movie("11"), "Eleven", "", "s"}, 70s,
                                        UserLibrary::Announce::now);
        // The latest save comes first, so "Ten" is in the lower row and has somewhere to move to.
        QCOMPARE(column(*history, "rawKey"), QStringList({"movie:11", "movie:10"}));
        ModelSpy spy(history);
        f.state.library()->saveProgress(LibraryItem{ItemKey::movie("10"), "Ten", "", "s"}, 90s,
                                        UserLibrary::Announce::later);
        // The quiet save sends no signal, but savedPosition() already returns the new 90 seconds,
        // so resuming does not depend on what the list shows.
        QCOMPARE(spy.moves.size() + spy.changes.size() + spy.inserts.size(), 0);
        QCOMPARE(f.state.library()->savedPosition(ItemKey::movie("10")), 90s);
        f.state.library()->saveProgress(LibraryItem{ItemKey::movie("10"), "Ten", "", "s"}, 95s,
                                        UserLibrary::Announce::now);
        QCOMPARE(spy.resets.size(), 0);
        // The row is moved and not removed and inserted, which lets a view keep its focus on it.
        QCOMPARE(spy.moves.size(), 1);
        QCOMPARE(column(*history, "rawKey"), QStringList({"movie:10", "movie:11"}));
        QCOMPARE(column(*history, "positionSec"), QStringList({"95", "70"}));

        // The database agrees once it has caught up.
        test::runSync(f.state.switchProfile(*f.state.profileState()->profileById("B")));
        QCOMPARE(history->rowCount(), 0);
        test::runSync(f.state.switchProfile(*f.state.profileState()->profileById("A")));
        QCOMPARE(column(*history, "rawKey"), QStringList({"movie:10", "movie:11"}));
        QCOMPARE(column(*history, "positionSec"), QStringList({"95", "70"}));
    }

    void categoryFilter() {
        ModelFixture f;
        CategoryFilterModel filter;
        filter.setSourceModel(f.catalog()->channels());
        QSignalSpy count(&filter, &CategoryFilterModel::countChanged);
        // Without a category and without the favourites limit, the filter lets all rows through in
        // source order.
        QCOMPARE(column(filter, "title"), QStringList({"One", "Two", "Three"}));
        filter.setCategoryId("news");
        QCOMPARE(column(filter, "title"), QStringList({"One", "Three"}));
        // Row 1 of the filtered list is "Three", which is row 2 in the source, since "Two" was
        // left out before it.
        QCOMPARE(filter.sourceRow(1), 2);
        // The category is cleared first, so that the favourites limit is tested alone.
        filter.setCategoryId(QString());
        filter.setFavoritesOnly(true);
        QCOMPARE(filter.count(), 0);
        // Forgets the signals sent by the changes above, so that the single one expected below
        // belongs to the toggle.
        count.clear();
        f.state.library()->toggleFavorite(LibraryItem{ItemKey::live("3"), "Three", "", ""});
        QCOMPARE(column(filter, "title"), QStringList({"Three"}));
        QCOMPARE(count.size(), 1);
        f.state.library()->toggleFavorite(LibraryItem{ItemKey::live("3"), "Three", "", ""});
        QCOMPARE(filter.count(), 0); // leaves at once
    }

    void guideRowsFollowTheGuideAndTheClock() {
        ModelFixture f;
        GuideRowsModel rows;
        rows.setCatalog(f.catalog());
        // The channel is chosen before there is a guide. The rows then have to appear by
        // themselves when the guide arrives, without the channel being set again.
        rows.setEpgChannelId("one.tv");
        QCOMPARE(rows.rowCount(), 0); // no guide yet
        ModelSpy spy(&rows);
        f.catalog()->setCatalog(f.state.catalogState()->catalog().withGuide(guide()));
        QCOMPARE(spy.resets.size(), 0);
        QCOMPARE(column(rows, "title"), QStringList({"Early", "Late", "Night"}));
        QCOMPARE(column(rows, "isNow"), QStringList({"true", "false", "false"}));
        // 20:35 lies after the end of "Early" at 20:30. The clock sends nothing that the rows wait
        // for here, so refreshNowNext() is called to pass the new moment on.
        f.clock.setWallTime(at(35));
        f.catalog()->refreshNowNext();
        QCOMPARE(spy.resets.size(), 0);
        QCOMPARE(spy.removals.size(), 1); // "Early" has ended
        QCOMPARE(column(rows, "title"), QStringList({"Late", "Night"}));
        QCOMPARE(column(rows, "isNow"), QStringList({"true", "false"}));
        // "Late" started at 20:30, and the row keeps that start although the present moment is
        // already 20:35.
        QCOMPARE(rows.index(0, 0).data(GuideRowsModel::StartRole).toDateTime(), at(30));
    }
};

QTEST_GUILESS_MAIN(TestStateModels)
#include "test_state_models.moc"
