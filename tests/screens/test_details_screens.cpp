// The movie and series details screens: their controllers over a real state whose
// active account is an Xtream server on 127.0.0.1, and walks with keys through the
// screens in a real (offscreen) window with a fake media engine.

#include "../player/fake_player_engine.h"
#include "../state/state_fixture.h"
#include "../ui/quick_fixture.h"
#include "player/kivo_player.h"
#include "player/screen/play_request.h"
#include "screens/details/details_launcher.h"
#include "screens/details/movie_controller.h"
#include "screens/details/series_controller.h"
#include "state/app_scope.h"
#include "support/test_http_server.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <httplib.h>
#include <map>
#include <mutex>

// Registers the type with QVariant, which is how QTest stores a data column. addColumn and QFETCH
// in the seriesFetch test need it to carry a whole server answer per row.
Q_DECLARE_METATYPE(kivo::test::Reply)

using namespace kivo;
using namespace std::chrono_literals;
using kivo::test::FakePlayerEngine;
using kivo::test::QuickScene;

namespace {

// Not owned here: the factory in initTestCase() hands the engine over as a unique_ptr and keeps
// this pointer to read the commands the player sent. It is one engine for the whole run, so init()
// empties its record before each test.
FakePlayerEngine* fake = nullptr;

// The same text is expected for an HTTP error status and for an answer that breaks off.
const QString errorText = QStringLiteral("Could not load the episodes.");

// Season keys out of numeric and text order, so that sorting shows.
const QByteArray seriesAnswer = R"({"info":{"plot":"Fetched plot"},"episodes":{
 "2":[{"id":"201","episode_num":1,"title":"Arrival","info":{"duration":"00:42:00"}},
      {"id":"202","episode_num":2,"title":"Second"},
      {"id":"203","episode_num":3,"title":"Third"},
      {"id":"204","episode_num":4,"title":"Fourth"}],
 "10":[{"id":"1001","episode_num":1,"title":"Finale"}],
 "1":[{"id":"101","episode_num":1,"title":"Pilot","info":{"duration":"00:50:00"}},
      {"id":"102","episode_num":2,"title":"Next"}]}})";

// The empty home item makes the navigator's depth 1 before anything opens, so a details screen is
// at depth 2 and the player above it at depth 3. The launcher calls in the tests pass no
// navigator, which is why the scene sets Navigation.navigator once it is complete.
const QByteArray scene = R"QML(
import QtQuick
import Kivo.Ui
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { Item { objectName: "home" } } }
    Component.onCompleted: Navigation.navigator = nav
}
)QML";

// An Xtream-like server: one answer per action of /player_api.php.
class XtreamServer {
public:
    // The answer is looked up anew for each request and copied out under the lock, so a test can
    // change it between two requests. A request without an action looks up the empty string, and
    // an action that has no entry gets a 404 with an empty JSON object. The handler captures this,
    // so the object has to stay at its address.
    XtreamServer() {
        answers["get_series_info"] = test::Reply{.body = seriesAnswer};
        server.route("/player_api.php", [this](const httplib::Request& request) {
            const std::string action = request.has_param("action") ? request.get_param_value("action") : "";
            std::lock_guard lock(mutex);
            const auto found = answers.find(action);
            return found != answers.end() ? found->second : test::Reply{.status = 404, .body = "{}"};
        });
    }
    // Takes effect from the next request. One already being answered keeps the copy it was given,
    // so a held reply is not changed by a later call.
    void answer(const std::string& action, test::Reply reply) {
        std::lock_guard lock(mutex);
        answers[action] = std::move(reply);
    }
    // Counts by the query text, so calls of other actions on the same path are left out.
    int seriesRequests() const {
        int count = 0;
        for (const test::Seen& seen : server.requests())
            count += seen.query.find("get_series_info") != std::string::npos ? 1 : 0;
        // Tests use this both to prove that a series was fetched just once and to wait until a
        // request has reached the server.
        return count;
    }

    test::TestHttpServer server;
    std::mutex mutex;
    std::map<std::string, test::Reply> answers;
};

// The id is fixed at m1, so the library key is "movie:m1" whatever the name. No poster is set,
// which favouriteToggle relies on when it expects an empty one.
VodMovieItem movie(const QString& name, const QString& year, const QString& rating, const QString& category) {
    return {.streamId = "m1",
            .name = name,
            .categoryName = category,
            .streamUrl = "http://127.0.0.1:9/movie/m1.mp4",
            .rating = rating,
            .year = year,
            .plot = "A plot."};
}

// Makes seasons 1 to n with one episode each, the episode's id being the season's number. With 0
// the map stays empty, as for a series whose episodes have yet to be fetched.
SeriesItem series(qsizetype seasons) {
    SeriesItem item{.seriesId = "70", .name = "4K|Long Show", .rating = "8.1", .releaseDate = "2019-05-01"};
    for (qsizetype season = 1; season <= seasons; ++season)
        item.seasons.insert(season, {SeriesEpisodeItem{.id = QString::number(season), .season = season}});
    return item;
}

// One movie and one series without seasons, so the series screen has to ask the server for its
// episodes. The plot differs from the one in the server's answer, which shows whether a fetched or
// a catalogue text is on display.
CatalogSnapshot catalogue() {
    CatalogSnapshot snapshot;
    snapshot.movies = {movie("EN - The Movie", "2020", "7.5", "Drama")};
    SeriesItem show = series(0);
    show.coverUrl = "http://127.0.0.1:9/cover.jpg";
    show.plot = "Catalogue plot";
    snapshot.series = {show};
    return snapshot;
}

QStringList column(const QAbstractItemModel& model, const QByteArray& role) {
    // roleNames() maps ids to names, so the search runs backwards. The -1 matters for a name the
    // model lacks: the default would be 0, which is Qt::DisplayRole, and a misspelt role could
    // then return real data.
    const int roleId = model.roleNames().key(role, -1);
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, 0).data(roleId).toString());
    return values;
}

// Reduces a play list to its keys, so that one comparison checks both its members and their order.
QStringList keys(const QList<PlayItem>& items) {
    QStringList values;
    for (const PlayItem& item : items)
        values.append(item.key);
    return values;
}

} // namespace

// Each test gets a new server, new storage and a new state from init(), torn down in cleanup().
// The player and its fake engine are shared by all tests, because the engine is installed once for
// the process.
class TestDetailsScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<XtreamServer> _xtream;
    // Has to exist before the profiles are stored and the state is built, and to outlive the
    // state.
    std::unique_ptr<test::StateFixture> _fixture;
    std::unique_ptr<test::TestState> _app;

    // The 70 is the id of the series made by series(), so id 203 gives "episode:70:203".
    QString episodeKey(const QString& id) const { return "episode:70:" + id; }
    // The u and p are the user name and password of the profile stored in init(). The server's
    // answer names no file extension for its episodes, and mp4 is what the tests then expect.
    QString episodeUrl(const QString& id) const { return _xtream->server.url("/series/u/p/" + id + ".mp4"); }
    // The key must parse, as the result is dereferenced unchecked. Announce::now sends the change
    // signals before the call returns, so tests check labels and signal counts right after it
    // without waiting.
    void savePosition(const QString& key, std::chrono::seconds position) {
        _app->library()->saveProgress(LibraryItem{*ItemKey::parse(key), "t", "", "s"}, position,
                                      UserLibrary::Announce::now);
    }
    // Returns when loading has ended, whether it succeeded or failed, so the caller still has to
    // look at errorText(). A timeout leaves only this helper, not the calling test, though the
    // test is marked as failed. Calling it on a controller that already has the same state and id
    // is fine, as seriesFetch does.
    void loadSeries(SeriesController& controller) {
        controller.setState(_app.get());
        controller.setSeriesId("70");
        controller.load();
        QTRY_VERIFY(!controller.loading());
    }

private slots:
    // Runs once before the first test. The factory has to be in place before
    // KivoPlayer::instance() is first used, and the last check confirms that the player really
    // took its engine from it.
    void initTestCase() {
        test::setApplicationNames();
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            fake = engine.get();
            return engine;
        });
        QVERIFY(KivoPlayer::instance().engine() == fake);
    }

    // The order matters: the server must be listening before its address can go into the profile,
    // and the profile must be stored before the state reads its storage. runSync() waits for that
    // reading, after which the stored profile has to be the active one. The catalogue is set by
    // hand, so no test depends on fetching it.
    void init() {
        _xtream = std::make_unique<XtreamServer>();
        _fixture = std::make_unique<test::StateFixture>();
        test::StateFixture::storeProfiles({IptvProfile{.id = "x",
                                                       .name = "Xtream",
                                                       .type = PlaylistProfileType::xtream,
                                                       .serverUrl = _xtream->server.url(),
                                                       .username = "u",
                                                       .password = "p"}});
        _app = std::make_unique<test::TestState>();
        test::runSync(_app->initStorage());
        QVERIFY(_app->profileState()->active());
        _app->catalogState()->setCatalog(catalogue());
        // Drops what the previous test sent to the shared engine. Without this, waiting for
        // commands to be non-empty would succeed at once on an old Open command.
        fake->clear();
    }

    // Goes against the order of init(). The scope is cleared first because it holds a plain
    // pointer to the state, which the next line destroys. The state goes before the storage and
    // the server it uses.
    void cleanup() {
        AppScope::install(nullptr);
        _app.reset();
        _fixture.reset();
        _xtream.reset();
    }

    // The limit lies between 10 and 11 seconds: up to 10 there is a single Play button, from 11 on
    // a Resume button stands beside Start over.
    void movieButtons_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("canResume");
        QTest::addColumn<QString>("resumeText");
        QTest::addColumn<QString>("playText");
        QTest::addColumn<QString>("playIcon");
        QTest::newRow("never played") << 0 << false << ""
                                      << "Play"
                                      << "play";
        QTest::newRow("10 s starts over") << 10 << false << ""
                                          << "Play"
                                          << "play";
        QTest::newRow("11 s resumes") << 11 << true << "Resume 0:11"
                                      << "Start over"
                                      << "replay";
        // 3725 s is 1 × 3600 + 2 × 60 + 5, shown as 1:02:05. Below an hour the hours are left out,
        // as in 0:11.
        QTest::newRow("past an hour") << 3725 << true << "Resume 1:02:05"
                                      << "Start over"
                                      << "replay";
    }
    // The position is saved after the controller is set up, so the labels have to follow from the
    // notification alone. The caller owns the request that launch() returns, hence the unique_ptr
    // around each.
    void movieButtons() {
        QFETCH(int, seconds);
        QFETCH(bool, canResume);
        QFETCH(QString, resumeText);
        QFETCH(QString, playText);
        QFETCH(QString, playIcon);
        MovieController controller;
        controller.setState(_app.get());
        controller.setStreamId("m1");
        QVERIFY(controller.found());
        QVERIFY(!controller.canResume());

        // The player's save on closing notifies: the labels follow without reopening.
        QSignalSpy positions(&controller, &MovieController::positionChanged);
        savePosition("movie:m1", std::chrono::seconds(seconds));
        // Saving 0 where nothing was saved changes nothing and must not notify. Saving 10 does
        // notify once, although canResume() stays false.
        QCOMPARE(positions.size(), seconds == 0 ? 0 : 1);
        QCOMPARE(controller.canResume(), canResume);
        QCOMPARE(controller.resumeText(), resumeText);
        QCOMPARE(controller.playText(), playText);
        QCOMPARE(controller.playIcon(), playIcon);

        // Resume starts at the saved position; the other button from the start.
        std::unique_ptr<PlayRequest> resumed(controller.launch(true));
        QVERIFY(resumed);
        QCOMPARE(resumed->item.key, QString("movie:m1"));
        // Seconds become milliseconds: 3725 saved gives a start of 3725000. With 10 s saved,
        // asking to resume still starts at 0, the same limit as for the button.
        QCOMPARE(qint64(resumed->start.count()), qint64(canResume ? seconds * 1000 : 0));
        std::unique_ptr<PlayRequest> fromStart(controller.launch(false));
        QCOMPARE(qint64(fromStart->start.count()), qint64(0));
        // The provider's subtitle lookups started meanwhile end before the state goes.
        QTRY_VERIFY_WITH_TIMEOUT(resumed->pendingSubtitles->isFinished(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(fromStart->pendingSubtitles->isFinished(), 10000);
    }

    // A tag before the name moves from the title to the front of the meta line. Missing parts
    // leave no separator behind, and the star appears only together with a rating.
    void movieMeta_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("meta");
        QTest::newRow("everything") << "EN - The Movie"
                                    << "2020"
                                    << "7.5"
                                    << "Drama"
                                    << "The Movie"
                                    << "EN · 2020 · ★ 7.5 · Drama";
        // The text before this dash is part of the name, not a tag, so the title stays whole and
        // the meta line is empty.
        QTest::newRow("nothing") << "The Movie - Part 2"
                                 << ""
                                 << ""
                                 << ""
                                 << "The Movie - Part 2"
                                 << "";
        QTest::newRow("rating only") << "Film"
                                     << ""
                                     << "6"
                                     << ""
                                     << "Film"
                                     << "★ 6";
        // A tag may also be set off by a bar, as in "4K|Film".
        QTest::newRow("tag and category") << "4K|Film"
                                          << ""
                                          << ""
                                          << "Docs"
                                          << "Film"
                                          << "4K · Docs";
    }
    void movieMeta() {
        QFETCH(QString, name);
        QFETCH(QString, year);
        QFETCH(QString, rating);
        QFETCH(QString, category);
        QFETCH(QString, title);
        QFETCH(QString, meta);
        CatalogSnapshot snapshot = catalogue();
        snapshot.movies = {movie(name, year, rating, category)};
        _app->catalogState()->setCatalog(snapshot);
        MovieController controller;
        // The id comes before the state here, the other way round than in movieButtons. Both
        // orders have to find the movie.
        controller.setStreamId("m1");
        controller.setState(_app.get());
        QCOMPARE(controller.title(), title);
        QCOMPARE(controller.meta(), meta);
        QCOMPARE(controller.plot(), QString("A plot."));
    }

    // The count uses the singular for 1 and disappears for 0, so a series that is not loaded yet
    // does not claim "0 seasons". The release date is shown in full.
    void seriesMeta_data() {
        QTest::addColumn<int>("seasons");
        QTest::addColumn<QString>("meta");
        QTest::newRow("one season") << 1 << "4K · 2019-05-01 · ★ 8.1 · 1 season";
        QTest::newRow("three seasons") << 3 << "4K · 2019-05-01 · ★ 8.1 · 3 seasons";
        QTest::newRow("no seasons") << 0 << "4K · 2019-05-01 · ★ 8.1";
    }
    void seriesMeta() {
        QFETCH(int, seasons);
        QFETCH(QString, meta);
        // metaOf() is static and works on the item alone, so neither a state nor a server answer
        // is involved.
        QCOMPARE(SeriesController::metaOf(series(seasons)), meta);
        // With no tag, date, rating or seasons, nothing is left to join and the line is empty.
        SeriesItem bare = series(0);
        bare.name = "Plain";
        bare.releaseDate.clear();
        bare.rating.clear();
        QCOMPARE(SeriesController::metaOf(bare), QString());
    }

    void seriesFetch_data() {
        QTest::addColumn<test::Reply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("seasons");
        QTest::addColumn<QString>("plot");
        QTest::newRow("success") << test::Reply{.body = seriesAnswer} << ""
                                 << QStringList{"Season 1", "Season 2", "Season 10"} << "Fetched plot";
        QTest::newRow("server error")
            << test::Reply{.status = 500, .body = "{}"} << errorText << QStringList{} << "Catalogue plot";
        // The transfer stops after 40 bytes of the body. It has to count as a failure and not as a
        // short but valid answer, in contrast to the complete non-JSON answer below.
        QTest::newRow("cut answer") << test::Reply{.body = seriesAnswer, .cutAfterBytes = 40} << errorText
                                    << QStringList{} << "Catalogue plot";
        // Not an object: a series without seasons, no tabs and no episodes, but no failure.
        QTest::newRow("not JSON") << test::Reply{.body = "<html>", .contentType = "text/html"} << ""
                                  << QStringList{} << "Catalogue plot";
    }
    // Runs one opening of the series against each kind of answer and checks what the user would
    // see: error, season tabs, plot and header.
    void seriesFetch() {
        QFETCH(test::Reply, reply);
        QFETCH(QString, error);
        QFETCH(QStringList, seasons);
        QFETCH(QString, plot);
        _xtream->answer("get_series_info", reply);
        SeriesController controller;
        // Checks the model's own consistency at every change it signals and reports violations as
        // test failures. It is attached before loading so that it sees the rows arrive.
        QAbstractItemModelTester tester(controller.episodes(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        controller.setState(_app.get());
        controller.setSeriesId("70");
        // Loading is reported as soon as the series is set, before load() is called, while the
        // title already comes from the catalogue.
        QVERIFY(controller.loading());
        QCOMPARE(controller.title(), QString("Long Show"));
        QSignalSpy errors(&controller, &SeriesController::errorTextChanged);
        loadSeries(controller);
        controller.load(); // once per opening
        QCOMPARE(controller.errorText(), error);
        // The spy was attached before loading, so it would catch a text that is set and then
        // cleared again. Success must not signal at all.
        QCOMPARE(errors.size(), error.isEmpty() ? 0 : 1);
        QCOMPARE(controller.seasonLabels(), seasons);
        QCOMPARE(controller.plot(), plot);
        // A failure keeps the catalogue's header.
        QCOMPARE(controller.title(), QString("Long Show"));
        QCOMPARE(controller.coverUrl(), QString("http://127.0.0.1:9/cover.jpg"));
        QCOMPARE(controller.episodes()->rowCount() > 0, !seasons.isEmpty());
        // Two load() calls, one request. This holds for the failing rows too: a failed fetch is
        // not repeated by calling load() again.
        QCOMPARE(_xtream->seriesRequests(), 1);
    }

    // The server lists the seasons as 2, 10, 1. They have to come out by number as 1, 2, 10, where
    // sorting as text would give 1, 10, 2.
    void seasonsSwitchTheEpisodesAtOnce() {
        SeriesController controller;
        QAbstractItemModelTester tester(controller.episodes(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        loadSeries(controller);
        QCOMPARE(controller.seasons(), (QList<qint64>{1, 2, 10}));
        QCOMPARE(controller.meta(), QString("4K · 2019-05-01 · ★ 8.1 · 3 seasons"));
        QCOMPARE(controller.seasonIndex(), 0);
        QCOMPARE(column(*controller.episodes(), "code"), QStringList({"S01E01", "S01E02"}));
        QCOMPARE(column(*controller.episodes(), "title"), QStringList({"Pilot", "Next"}));
        // The second episode has no duration in the answer and shows an empty text.
        QCOMPARE(column(*controller.episodes(), "duration"), QStringList({"00:50:00", ""}));
        // pickSeason() takes a position in the sorted list, not a season number: 2 means season 10
        // here, and 1 means season 2.
        controller.pickSeason(2);
        QCOMPARE(column(*controller.episodes(), "code"), QStringList{"S10E01"});
        controller.pickSeason(1);
        QCOMPARE(column(*controller.episodes(), "code"),
                 QStringList({"S02E01", "S02E02", "S02E03", "S02E04"}));
        controller.pickSeason(3); // no such season
        // A position past the end is ignored, so season 2 stays selected.
        QCOMPARE(controller.seasonIndex(), 1);
    }

    // Episodes follow the same limit as movies: a saved 0 or 10 seconds shows no text, 11 does.
    void episodeResumeTexts() {
        savePosition(episodeKey("201"), 0s);
        savePosition(episodeKey("202"), 10s);
        savePosition(episodeKey("203"), 11s);
        savePosition(episodeKey("204"), 3725s);
        SeriesController controller;
        QAbstractItemModelTester tester(controller.episodes(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        loadSeries(controller);
        controller.pickSeason(1);
        QCOMPARE(column(*controller.episodes(), "resumeText"),
                 QStringList({"", "", "Resume 0:11", "Resume 1:02:05"}));

        // The player's last save changes that one row in place.
        QSignalSpy changed(controller.episodes(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(controller.episodes(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(controller.episodes(), &QAbstractItemModel::modelReset);
        // 95 s is 1 min 35 s. The row had no resume text before, so the change is visible.
        savePosition(episodeKey("201"), 95s);
        QCOMPARE(column(*controller.episodes(), "resumeText"),
                 QStringList({"Resume 1:35", "", "Resume 0:11", "Resume 1:02:05"}));
        // A reset, or removing and inserting rows, would make a view rebuild its items. One
        // dataChanged for row 0 leaves them in place.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(removed.size() + reset.size(), 0);
    }

    // The play list covers all seasons in order, while launch() takes a row of the season picked
    // at the moment. This test checks the conversion between the two.
    void playListRunsAcrossSeasons() {
        savePosition(episodeKey("203"), 95s);
        SeriesController controller;
        loadSeries(controller);
        const QStringList all{episodeKey("101"), episodeKey("102"), episodeKey("201"), episodeKey("202"),
                              episodeKey("203"), episodeKey("204"), episodeKey("1001")};
        // Compared before a season is picked, with the first one selected, and again below in a
        // request made from season 2. The list is the same both times.
        QCOMPARE(keys(controller.playList()), all);
        controller.pickSeason(1);
        // OK on the third episode of season 2: at its saved position, then on through the list.
        std::unique_ptr<PlayRequest> request(controller.launch(2));
        QVERIFY(request);
        QCOMPARE(request->item.key, episodeKey("203"));
        QCOMPARE(request->item.streamUrl, episodeUrl("203"));
        // Season 1 contributes two episodes, so row 2 of season 2 is at 2 + 2 = 4 in the whole
        // list. Row 3 is at 5 accordingly.
        QCOMPARE(request->index, qsizetype(4));
        QCOMPARE(keys(request->list), all);
        QCOMPARE(qint64(request->start.count()), qint64(95000));
        // A never-played episode starts at zero.
        std::unique_ptr<PlayRequest> next(controller.launch(3));
        QCOMPARE(next->index, qsizetype(5));
        QCOMPARE(qint64(next->start.count()), qint64(0));
        // Season 2 has rows 0 to 3. Row 4 gives no request, even though the whole list goes on
        // with season 10.
        QVERIFY(!controller.launch(4));
        QVERIFY(!controller.launch(-1));
    }

    void favouriteToggle_data() {
        QTest::addColumn<bool>("isMovie");
        QTest::newRow("movie") << true;
        QTest::newRow("series") << false;
    }
    // One body serves both controllers, which are reached through QObject by property and method
    // name. Both are set up in each run, so that marking one can be shown to leave the other
    // unmarked.
    void favouriteToggle() {
        QFETCH(bool, isMovie);
        MovieController movieController;
        SeriesController seriesController;
        QObject* controller = isMovie ? static_cast<QObject*>(&movieController) : &seriesController;
        movieController.setState(_app.get());
        movieController.setStreamId("m1");
        seriesController.setState(_app.get());
        seriesController.setSeriesId("70");
        const QString key = isMovie ? "movie:m1" : "series:70";
        QCOMPARE(controller->property("favoriteText").toString(), QString("Add to favorites"));
        // The signal is given as text because the pointer is a plain QObject. The controller lives
        // in this thread, so invokeMethod calls it directly and the checks can follow at once.
        QSignalSpy spy(controller, SIGNAL(favoriteChanged()));
        QMetaObject::invokeMethod(controller, "toggleFavorite");
        QCOMPARE(spy.size(), 1);
        QVERIFY(_app->library()->isFavorite(key));
        QCOMPARE(controller->property("favoriteText").toString(), QString("In favorites"));
        QCOMPARE(controller->property("isFavorite").toBool(), true);
        const WatchHistoryEntry stored = _app->library()->favorites().first();
        // The favourite keeps the provider's full name with its tag, not the shortened title on
        // the screen.
        QCOMPARE(stored.title, isMovie ? QString("EN - The Movie") : QString("4K|Long Show"));
        // A series has no stream of its own, so its address stays empty; playing goes through its
        // episodes.
        QCOMPARE(stored.streamUrl, isMovie ? QString("http://127.0.0.1:9/movie/m1.mp4") : QString());
        QCOMPARE(stored.posterUrl, isMovie ? QString() : QString("http://127.0.0.1:9/cover.jpg"));
        // The other screen's mark is its own.
        QCOMPARE((isMovie ? static_cast<QObject*>(&seriesController) : &movieController)
                     ->property("isFavorite")
                     .toBool(),
                 false);
        QMetaObject::invokeMethod(controller, "toggleFavorite");
        QVERIFY(!_app->library()->isFavorite(key));
        QCOMPARE(controller->property("favoriteText").toString(), QString("Add to favorites"));
    }

    void closingBeforeTheAnswerIsHarmless() {
        auto gate = std::make_shared<test::Gate>();
        _xtream->answer("get_series_info",
                        test::Reply{.body = seriesAnswer, .gate = gate, .holdAfterBytes = 10});
        auto closed = std::make_unique<SeriesController>();
        closed->setState(_app.get());
        closed->setSeriesId("70");
        closed->load();
        // The controller may go only once the request has reached the server. Closing it earlier
        // could cancel the fetch before there is any answer to arrive late.
        QTRY_COMPARE(_xtream->seriesRequests(), 1);
        closed.reset();
        gate->open();
        // A later opening's answer comes after the first one's.
        _xtream->answer("get_series_info", test::Reply{.body = seriesAnswer});
        SeriesController reopened;
        loadSeries(reopened);
        QCOMPARE(reopened.seasons().size(), 3);
        // Runs whatever is still queued while this test is active, so a callback left over from
        // the destroyed controller would show here and not in a later test.
        QCoreApplication::processEvents();
    }

    // Again the two sides of the limit: with 10 s there is no Resume button and the film opens at
    // 0, with 11 s Resume comes first and it opens at 11000 ms.
    void movieScreenWalk_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<qint64>("startMs");
        QTest::newRow("play") << 10 << QStringList{"playButton", "favoriteButton"} << qint64(0);
        QTest::newRow("resume") << 11 << QStringList{"resumeButton", "playButton", "favoriteButton"}
                                << qint64(11000);
    }
    // Walks along the buttons and back, toggles the favourite on the way, then plays with the
    // first button. The screen makes its own controller, which gets the state through AppScope, so
    // the scope is installed before the screen opens.
    void movieScreenWalk() {
        QFETCH(int, seconds);
        QFETCH(QStringList, buttons);
        QFETCH(qint64, startMs);
        savePosition("movie:m1", std::chrono::seconds(seconds));
        AppScope::install(_app.get());
        QuickScene view(scene);
        QVERIFY(view.ok);
        QSignalSpy frames(&view.window, &QQuickWindow::frameSwapped);
        QQuickItem* screen = DetailsLauncher::openMovie(_app->catalogState()->catalog().movies.first());
        QVERIFY(screen);
        QTRY_COMPARE(view.focusedName(), buttons.first());
        // The buttons' row is laid out for the first frame; keys come after it.
        QTRY_VERIFY(!frames.isEmpty());
        // The button that plays is the primary one. The loop below checks that the others are not.
        QCOMPARE(view.focused()->property("primary").toBool(), true);
        for (const QString& next : buttons.mid(1)) {
            view.tapKey(Qt::Key_Right);
            QCOMPARE(view.focusedName(), next);
            QCOMPARE(view.focused()->property("primary").toBool(), false);
        }
        view.tapKey(Qt::Key_Right); // the last button keeps the focus
        QCOMPARE(view.focusedName(), buttons.last());
        QCOMPARE(view.focused()->property("label").toString(), QString("Add to favorites"));
        view.tapKey(Qt::Key_Return);
        // The label changes on the same button, which keeps the focus.
        QCOMPARE(view.focused()->property("label").toString(), QString("In favorites"));
        while (view.focusedName() != buttons.first())
            view.tapKey(Qt::Key_Left);

        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.find("nav")->property("depth").toInt(), 3);
        // The command reaches the engine some time after the player screen has opened, so the test
        // waits for it.
        QTRY_VERIFY(!fake->commands.isEmpty());
        QCOMPARE(fake->commands.last().kind, kivo::test::EngineCommand::Open);
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1:9/movie/m1.mp4"));
        QCOMPARE(fake->commands.last().request.start.count(), startMs);
    }

    // Back from the player: the focus is on the button that plays, Resume when there is
    // a position now, never on "Start over" beside it; Play when the film ended.
    void backFromThePlayerFocusesThePlayButton_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("label");
        QTest::newRow("played from the start, stopped") << 0 << 28 << "resumeButton" << "Resume 0:28";
        QTest::newRow("resumed, stopped later") << 40 << 90 << "resumeButton" << "Resume 1:30";
        QTest::newRow("resumed to the end") << 40 << 0 << "playButton" << "Play";
    }
    // The new position is saved while the player covers the details screen. The buttons beneath
    // therefore change before the focus returns to them, and the button that had it may be gone or
    // no longer be the right one.
    void backFromThePlayerFocusesThePlayButton() {
        QFETCH(int, before);
        QFETCH(int, after);
        savePosition("movie:m1", std::chrono::seconds(before));
        AppScope::install(_app.get());
        QuickScene view(scene);
        QVERIFY(view.ok);
        QQuickItem* nav = view.find("nav");
        QVERIFY(DetailsLauncher::openMovie(_app->catalogState()->catalog().movies.first()));
        // The same limit decides which button the screen starts on: 0 gives Play, 40 gives Resume.
        QTRY_COMPARE(view.focusedName(), QString(before > 10 ? "resumeButton" : "playButton"));
        // Waits for a drawn frame, so that the buttons are laid out before the key arrives.
        QVERIFY(view.nextFrame());
        view.tapKey(Qt::Key_Return);
        QCOMPARE(nav->property("depth").toInt(), 3);
        QTRY_VERIFY(!fake->commands.isEmpty());
        // Where the player leaves the film, then Back.
        savePosition("movie:m1", std::chrono::seconds(after));
        QVERIFY(QMetaObject::invokeMethod(nav, "pop"));
        QCOMPARE(nav->property("depth").toInt(), 2);
        QFETCH(QString, focused);
        QFETCH(QString, label);
        QTRY_COMPARE(view.focusedName(), focused);
        QCOMPARE(view.focused()->property("label").toString(), label);
        // Having the focus is not enough: the button must also present itself as highlighted after
        // the return.
        QVERIFY(view.focused()->property("highlighted").toBool());
    }

    // Covers both ways out, by key on a movie and by pointer on a series. Each has to bring the
    // navigator back to depth 1.
    void backAndThePointerButtonClose() {
        AppScope::install(_app.get());
        QuickScene view(scene);
        QVERIFY(view.ok);
        QQuickItem* nav = view.find("nav");
        QVERIFY(DetailsLauncher::openMovie(_app->catalogState()->catalog().movies.first()));
        QTRY_COMPARE(view.focusedName(), QString("playButton"));
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(nav->property("depth").toInt(), 1);

        QQuickItem* screen = DetailsLauncher::openSeries(_app->catalogState()->catalog().series.first());
        QVERIFY(screen);
        QCOMPARE(nav->property("depth").toInt(), 2);
        // The click lands at (34, 34) from the window's top left corner, where the close button is
        // expected. Moving that button in the layout means changing this point.
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, QPoint(12 + 22, 12 + 22));
        QCOMPARE(nav->property("depth").toInt(), 1);
    }

    // Walks header, season bar and episode list with keys. The controller is read from the
    // screen's property, so that each step can compare what has the focus with what is selected.
    void seriesScreenWalk() {
        savePosition(episodeKey("203"), 95s);
        AppScope::install(_app.get());
        QuickScene view(scene);
        QVERIFY(view.ok);
        QQuickItem* screen = DetailsLauncher::openSeries(_app->catalogState()->catalog().series.first());
        QVERIFY(screen);
        auto* controller = screen->property("controller").value<SeriesController*>();
        QVERIFY(controller);
        QTRY_VERIFY(!controller->loading());
        // The first episode of the first season holds the focus.
        QTRY_COMPARE(view.focusedName(), QString("episode-0"));
        // Created after the focus has arrived, so the wait is for a frame shown since then and not
        // for an earlier one.
        QSignalSpy frames(&view.window, &QQuickWindow::frameSwapped);
        QTRY_VERIFY(!frames.isEmpty());

        // Up to the header and down again lands on the selected season.
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("season-0"));
        view.tapKey(Qt::Key_Up);
        QCOMPARE(view.focusedName(), QString("favoriteButton"));
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("season-0"));

        // Along the bar: each tab selects its season and the episodes follow at once.
        view.tapKey(Qt::Key_Right);
        QCOMPARE(view.focusedName(), QString("season-1"));
        // Moving the focus is enough to select a season; no Return is pressed.
        QCOMPARE(controller->seasonIndex(), 1);
        QCOMPARE(column(*controller->episodes(), "code").value(0), QString("S02E01"));
        view.tapKey(Qt::Key_Right);
        QCOMPARE(controller->seasonIndex(), 2);
        view.tapKey(Qt::Key_Right); // the bar's end keeps the focus
        QCOMPARE(view.focusedName(), QString("season-2"));
        view.tapKey(Qt::Key_Left);
        QCOMPARE(controller->seasonIndex(), 1);
        view.tapKey(Qt::Key_Up);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("season-1"));
        // Left from the header's button reaches the bar at its selected season, never
        // at the first tab below it, which would switch the season.
        view.tapKey(Qt::Key_Up);
        view.tapKey(Qt::Key_Left);
        QCOMPARE(view.focusedName(), QString("season-1"));
        QCOMPARE(controller->seasonIndex(), 1);
        QCoreApplication::processEvents();

        // Into the episodes of season 2; the row shows where it stopped.
        view.tapKey(Qt::Key_Down);
        // Entering from the bar starts at the first episode, although the one with a saved
        // position is the third.
        QCOMPARE(view.focusedName(), QString("episode-0"));
        view.tapKey(Qt::Key_Down);
        view.tapKey(Qt::Key_Down);
        QCOMPARE(view.focusedName(), QString("episode-2"));
        QCOMPARE(view.focused()->property("resumeText").toString(), QString("Resume 1:35"));
        view.tapKey(Qt::Key_Return);
        QCOMPARE(view.find("nav")->property("depth").toInt(), 3);
        QTRY_VERIFY(!fake->commands.isEmpty());
        QCOMPARE(fake->commands.last().kind, kivo::test::EngineCommand::Open);
        QCOMPARE(fake->commands.last().request.url, episodeUrl("203"));
        // The third row of season 2 is episode 203, saved at 95 s at the top of this test, so the
        // player opens its address at 95000 ms.
        QCOMPARE(fake->commands.last().request.start.count(), qint64(95000));
    }
};

// Provides main() with the application object that the windows and the event loop need. The moc
// include after it is required because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(TestDetailsScreens)
#include "test_details_screens.moc"
