/*
 * Runs the Xtream client against a local HTTP server with canned answers and checks the catalogue,
 * series details and subtitles it builds from them. Most tests set the answers in an XtreamServer,
 * load through IptvClientService with that server's profile, then compare the result and often the
 * requests the server recorded. The answers are full of odd entries, such as ids as numbers or
 * text, nulls and missing fields, because the expected values fix how each is treated. Failures
 * are checked for their type and wording, and several for leaving out the credentials. One test
 * runs the command line program, and the last calls the assembly code directly.
 */
#include "data/iptv_client_service.h"
#include "data/json_reader.h"
#include "data/xtream_assembly.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QProcess>
#include <QtTest>
#include <httplib.h>
#include <map>

// Declared before any raw string literal, which moc cannot read past.
class TestXtreamClient : public QObject {
    Q_OBJECT
private slots:
    void loadsTheCatalogue();
    void addressesCarryEncodedCredentials();
    void accountCheck_data();
    void accountCheck();
    void failedListsAreEmpty();
    void noStreamListAtAll_data();
    void noStreamListAtAll();
    void jsonServedAsHtml();
    void firstRequestFailureKeepsCredentialsOut_data();
    void firstRequestFailureKeepsCredentialsOut();
    void seriesDetails_data();
    void seriesDetails();
    void episodeFields();
    void seriesDetailsOnlyWhenNeeded();
    void vodSubtitles_data();
    void vodSubtitles();
    void cliSeriesJson();
    void idsPastSixtyFourBitsKeepTheirDigits();
    void duplicateIdsKeepTheFirst();
    void redirectsOfTheAccountRequest_data();
    void redirectsOfTheAccountRequest();
    void aLargeAnswerIsReadInTwoHalves_data();
    void aLargeAnswerIsReadInTwoHalves();
};

using namespace kivo;

// Lets a Reply be a column of test data, as vodSubtitles_data needs. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(kivo::test::Reply)

namespace {

constexpr const char* password = " p&w d "; // trimmed, then sent as p%26w%20d
// Written out as a literal, so that the client's encoding is compared with something it did not
// compute itself.
constexpr const char* encodedPassword = "p%26w%20d";

// An Xtream-like server: one canned answer per action of /player_api.php.
class XtreamServer {
public:
    // A request without an action is the account check and is looked up under "player_api", which
    // gets an accepting answer here. Actions that were given no answer get a 404, so a test has to
    // set up only what it needs.
    XtreamServer() {
        answers["player_api"] = test::Reply{.body = R"({"user_info":{"auth":1,"status":"Active"}})"};
        server.route("/player_api.php", [this](const httplib::Request& request) {
            const std::string action =
                request.has_param("action") ? request.get_param_value("action") : "player_api";
            // The handler and answer() take the same lock, so a test can replace an answer while
            // the server is running. The reply is copied before the lock is released.
            std::lock_guard lock(mutex);
            const auto found = answers.find(action);
            return found != answers.end() ? found->second : test::Reply{.status = 404, .body = "no"};
        });
    }
    // Replaces an earlier answer for the same action, which lets a test start from answerCatalogue
    // and change single lists.
    void answer(const std::string& action, test::Reply reply) {
        std::lock_guard lock(mutex);
        answers[action] = std::move(reply);
    }
    void answer(const std::string& action, const char* json) { answer(action, test::Reply{.body = json}); }
    // The values are untidy on purpose: blanks around the address and the password have to be
    // trimmed, while the blank inside the user name has to survive as %20.
    IptvProfile profile() const {
        IptvProfile profile;
        profile.type = PlaylistProfileType::xtream;
        // Typed without a scheme and with a trailing slash.
        profile.serverUrl = QStringLiteral(" 127.0.0.1:%1/ ").arg(server.port());
        profile.username = QStringLiteral("al ice");
        profile.password = QString::fromLatin1(password);
        return profile;
    }
    // The address as the client should have cleaned it up, for building expected stream addresses.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }

    test::TestHttpServer server;
    std::mutex mutex;
    std::map<std::string, test::Reply> answers;
};

// Fills the six lists with good entries and entries that are incomplete or of the wrong type.
// loadsTheCatalogue spells out the result; other tests rely on its counts, such as three channels
// and four movies.
void answerCatalogue(XtreamServer& xtream) {
    // Of the five entries three are kept. The empty id and the bare text are skipped, the entry
    // without a name gets a default one, and id 10 appears both as a number and as text.
    xtream.answer("get_live_categories",
                  R"([{"category_id":10,"category_name":"News"},{"category_id":"","category_name":"skipped"},
                      {"category_id":"11"},"junk",{"category_id":"10","category_name":"News again"}])");
    // Three of the six entries have a usable id. The empty id, the missing id and the null are
    // dropped, while null in other fields just means the field is absent.
    xtream.answer("get_live_streams",
                  R"([{"stream_id":1,"name":"One","category_id":"10","stream_icon":"http:\/\/l\/1.png",
                       "epg_channel_id":"one.uk"},
                      {"stream_id":"2","name":null,"category_id":null,"epg_channel_id":null,"stream_icon":null},
                      {"stream_id":"","name":"no id"},{"name":"missing id"},null,
                      {"stream_id":3,"name":"Three","category_id":11}])");
    // This id is also the one given to items without a category, so such movies pick up the name
    // "Unsorted". The live and series lists define no such category, and there the name stays
    // empty.
    xtream.answer("get_vod_categories", R"([{"category_id":"uncat","category_name":"Unsorted"}])");
    xtream.answer(
        "get_vod_streams",
        R"([{"stream_id":300,"name":"Film","category_id":"7","container_extension":"mkv","rating":7.5,
                       "stream_icon":""},
                      {"stream_id":"301","rating":"6.1"},
                      {"stream_id":302,"name":"Empty ext","container_extension":"","rating":null},
                      {"stream_id":303,"name":"Null ext","container_extension":null,"rating":8}])");
    xtream.answer("get_series_categories", R"([{"category_id":5,"category_name":"Drama"}])");
    xtream.answer("get_series",
                  R"([{"series_id":70,"name":"Show","category_id":5,"cover":"c.jpg","rating":"8.0",
                       "releaseDate":"2020-01-02","plot":"P"},
                      {"series_id":71}])");
}

// Waits for the load and returns the text of the expected kind of failure, or a fixed marker when
// the load succeeds. A failure of another type is not caught here and reaches the test.
template <typename Exception> QString failureOf(QCoro::Task<CatalogSnapshot> task) {
    try {
        test::runSync(std::move(task));
    } catch (const Exception& failure) {
        // The two kinds offer their text through different methods, so the choice is made at
        // compile time and just the matching call has to compile.
        if constexpr (std::is_same_v<Exception, TransferError>)
            return failure.description();
        else
            return failure.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

void TestXtreamClient::loadsTheCatalogue() {
    XtreamServer xtream;
    answerCatalogue(xtream);
    IptvClientService service;
    const CatalogSnapshot snapshot = test::runSync(service.loadProfileCatalog(xtream.profile()));
    const QString b = xtream.base();
    const QString credentials = QStringLiteral("al%20ice/") + QLatin1String(encodedPassword);

    // Both entries with id 10 stay in the list, in the order they came. When a channel looks up
    // its category name the later entry wins, which is why channel 1 below carries "News again".
    QCOMPARE(snapshot.liveCategories, (QList<StreamCategory>{{"10", "News", StreamContentKind::live},
                                                             {"11", "Category", StreamContentKind::live},
                                                             {"10", "News again", StreamContentKind::live}}));
    QCOMPARE(snapshot.liveChannels,
             (QList<LiveChannelItem>{
                 {"1", "One", "http://l/1.png", "10", "News again", b + "/live/" + credentials + "/1.ts",
                  "one.uk"},
                 {"2", "Channel 2", "", "uncat", "", b + "/live/" + credentials + "/2.ts", ""},
                 {"3", "Three", "", "11", "Category", b + "/live/" + credentials + "/3.ts", ""}}));
    // A missing or null extension becomes mp4, but an empty one is taken as given and leaves the
    // address ending in "302.". Ratings become text whether they came as a number or as a string.
    QCOMPARE(snapshot.movies, (QList<VodMovieItem>{{"300", "Film", "", "7", "",
                                                    b + "/movie/" + credentials + "/300.mkv", "7.5", "", ""},
                                                   {"301", "Movie 301", "", "uncat", "Unsorted",
                                                    b + "/movie/" + credentials + "/301.mp4", "6.1", "", ""},
                                                   {"302", "Empty ext", "", "uncat", "Unsorted",
                                                    b + "/movie/" + credentials + "/302.", "", "", ""},
                                                   {"303", "Null ext", "", "uncat", "Unsorted",
                                                    b + "/movie/" + credentials + "/303.mp4", "8", "", ""}}));
    // Series 71 came with nothing but its id, so it gets a name made from that id and the fallback
    // category.
    QCOMPARE(snapshot.series,
             (QList<SeriesItem>{{"70", "Show", "c.jpg", "5", "Drama", "8.0", "2020-01-02", "P", {}},
                                {"71", "Series 71", "", "uncat", "", "", "", "", {}}}));
    // Loading the catalogue does not fetch the guide; the requests below all go to the player
    // address.
    QVERIFY(snapshot.guide.isEmpty());

    // Every request: the account check, then the six lists, each with the encoded
    // credentials and the player's user agent.
    const auto seen = xtream.server.requests();
    QCOMPARE(seen.size(), size_t(7));
    // The first request must be the account check: its query ends after the password, with no
    // action.
    QCOMPARE(seen.front().query, std::string("username=al%20ice&password=") + encodedPassword);
    for (const auto& request : seen) {
        QCOMPARE(request.path, std::string("/player_api.php"));
        QVERIFY2(request.query.find(std::string("&password=") + encodedPassword) != std::string::npos,
                 request.query.c_str());
        QCOMPARE(request.userAgent, std::string(IptvClientService::userAgent));
    }
}

// The blanks around the user name are trimmed, and the missing scheme is filled in with http. The
// marks !~*'() stay as they are, é becomes its two UTF-8 bytes %C3%A9, and the & and / in the
// password are encoded so that they cannot split the query or the path.
void TestXtreamClient::addressesCarryEncodedCredentials() {
    IptvProfile profile;
    profile.serverUrl = QStringLiteral("tv.example:8080");
    profile.username = QStringLiteral(" u!~*'()é ");
    profile.password = QStringLiteral("a&b c/d");
    QCOMPARE(IptvClientService::xtreamApiAddress(profile),
             QStringLiteral(
                 "http://tv.example:8080/player_api.php?username=u!~*'()%C3%A9&password=a%26b%20c%2Fd"));
    QCOMPARE(
        IptvClientService::xtreamGuideAddress(profile),
        QStringLiteral("http://tv.example:8080/xmltv.php?username=u!~*'()%C3%A9&password=a%26b%20c%2Fd"));
}

// Only an explicit 0, as a number or as text, refuses the account. An answer that lacks the field,
// has the wrong shape or is not JSON at all lets the load go on.
void TestXtreamClient::accountCheck_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("refused");
    QTest::newRow("auth number 0") << QByteArray(R"({"user_info":{"auth":0}})") << true;
    QTest::newRow("auth text 0") << QByteArray(R"({"user_info":{"auth":"0"}})") << true;
    QTest::newRow("auth 1") << QByteArray(R"({"user_info":{"auth":1}})") << false;
    QTest::newRow("no user_info") << QByteArray(R"({"server_info":{}})") << false;
    QTest::newRow("user_info not an object") << QByteArray(R"({"user_info":"auth 0"})") << false;
    QTest::newRow("not JSON") << QByteArray("OK") << false;
}

void TestXtreamClient::accountCheck() {
    QFETCH(QByteArray, body);
    QFETCH(bool, refused);
    XtreamServer xtream;
    answerCatalogue(xtream);
    // Takes the place of the accepting answer from the constructor; the lists stay good, so the
    // account answer alone decides the outcome.
    xtream.answer("player_api", test::Reply{.body = body});
    IptvClientService service;
    const QString failure = failureOf<IptvLoginException>(service.loadProfileCatalog(xtream.profile()));
    QCOMPARE(failure, refused ? QStringLiteral("Login failed: check the username and password.")
                              : QStringLiteral("(no failure)"));
}

// Each of the three ways to fail, an error status, a dropped connection and a missing page, costs
// one list and not the whole load. Lists are independent: the movies are gone, yet their category
// is still there.
void TestXtreamClient::failedListsAreEmpty() {
    XtreamServer xtream;
    answerCatalogue(xtream);
    xtream.answer("get_vod_streams", test::Reply{.status = 500, .body = "oops"});
    xtream.answer("get_series", test::Reply{.dropConnection = true});
    xtream.answer("get_series_categories", test::Reply{.status = 404});
    IptvClientService service;
    const CatalogSnapshot snapshot = test::runSync(service.loadProfileCatalog(xtream.profile()));
    QCOMPARE(snapshot.liveChannels.size(), 3);
    QVERIFY(snapshot.movies.isEmpty());
    QCOMPARE(snapshot.movieCategories.size(), 1);
    QVERIFY(snapshot.series.isEmpty());
    QVERIFY(snapshot.seriesCategories.isEmpty());
}

void TestXtreamClient::noStreamListAtAll_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("objects") << QByteArray(R"({"error":"blocked"})");
    // The entry before the break is complete, but a list that does not end properly counts as no
    // list, so not even that entry is used.
    QTest::newRow("truncated lists") << QByteArray(R"([{"stream_id":1},)");
    QTest::newRow("html") << QByteArray("<html>Forbidden</html>");
}

void TestXtreamClient::noStreamListAtAll() {
    QFETCH(QByteArray, answer);
    XtreamServer xtream;
    answerCatalogue(xtream);
    // Just the three item lists are replaced. The categories still load, which shows that
    // categories alone do not make a catalogue.
    for (const char* action : {"get_live_streams", "get_vod_streams", "get_series"})
        xtream.answer(action, test::Reply{.body = answer});
    IptvClientService service;
    QCOMPARE(failureOf<IptvLoginException>(service.loadProfileCatalog(xtream.profile())),
             QStringLiteral("The server did not return any channels, movies or series."));
}

// Servers that label their JSON as HTML still get their catalogue read.
void TestXtreamClient::jsonServedAsHtml() {
    XtreamServer xtream;
    answerCatalogue(xtream);
    // Changes the stored replies in place, without the lock, before the first request is made.
    // Once requests may be running, answer() is the way to change them.
    for (auto& [action, reply] : xtream.answers)
        reply.contentType = "text/html; charset=UTF-8";
    // A refusal proves that the body was read despite its label. An answer that cannot be read as
    // JSON passes the account check, so an accepting one would prove nothing.
    xtream.answer("player_api",
                  test::Reply{.body = R"({"user_info":{"auth":0}})", .contentType = "text/html"});
    IptvClientService service;
    QCOMPARE(failureOf<IptvLoginException>(service.loadProfileCatalog(xtream.profile())),
             QStringLiteral("Login failed: check the username and password."));
    xtream.answer("player_api",
                  test::Reply{.body = R"({"user_info":{"auth":1}})", .contentType = "text/html"});
    const CatalogSnapshot snapshot = test::runSync(service.loadProfileCatalog(xtream.profile()));
    QCOMPARE(snapshot.liveChannels.size(), 3);
    QCOMPARE(snapshot.movies.size(), 4);
    QCOMPARE(snapshot.liveCategories.size(), 3);
}

void TestXtreamClient::firstRequestFailureKeepsCredentialsOut_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("error status") << 403;
    // Status 0 is a marker for this test: no request is made while the server is alive.
    QTest::newRow("refused connection") << 0;
}

void TestXtreamClient::firstRequestFailureKeepsCredentialsOut() {
    QFETCH(int, status);
    // Declared outside the block because it must outlive the server, whose port is then used for
    // the refused connection.
    IptvProfile profile;
    {
        // The server lives until the end of this block. In the error status row the test finishes
        // inside it; in the other row leaving the block closes the port.
        XtreamServer xtream;
        xtream.answer("player_api", test::Reply{.status = status, .body = "denied"});
        profile = xtream.profile();
        if (status != 0) {
            IptvClientService service;
            const QString description = failureOf<TransferError>(service.loadProfileCatalog(profile));
            // The status should be in the message, but neither the user name nor the password,
            // whether plain or encoded.
            QVERIFY2(description.contains(QLatin1String("403")), qPrintable(description));
            QVERIFY(!description.contains(QLatin1String("al ice")) &&
                    !description.contains(QLatin1String("al%20ice")));
            QVERIFY(!description.contains(QLatin1String("p%26w")));
            QVERIFY(!description.contains(QLatin1String("p&w")));
            return;
        }
    }
    // The server is gone: its port refuses connections.
    IptvClientService service;
    const QString description = failureOf<TransferError>(service.loadProfileCatalog(profile));
    // The marker would pass the checks below as well, so a load that did not fail has to be ruled
    // out first.
    QVERIFY2(description != QStringLiteral("(no failure)"), qPrintable(description));
    QVERIFY(!description.contains(QLatin1String("al ice")) &&
            !description.contains(QLatin1String("al%20ice")));
    QVERIFY(!description.contains(QLatin1String("p%26w")));
    QVERIFY(!description.contains(QLatin1String("p&w")));
}

void TestXtreamClient::seriesDetails_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<qint64>>("seasonOrder");
    QTest::addColumn<QList<qint64>>("episodeCounts");
    // Seasons keep the order of the object's keys and are not sorted by number. A key whose value
    // is not a list gives no season.
    QTest::newRow("object keyed 2, 1")
        << QByteArray(R"({"episodes":{"2":[{"id":"21"},{"id":"22"}],"1":[{"id":"11"}],"x":"not a list"}})")
        << QList<qint64>{2, 1} << QList<qint64>{2, 1};
    // Without keys, the position gives the season, counted from 1. An entry that is not a list is
    // left out.
    QTest::newRow("list of lists") << QByteArray(
                                          R"({"episodes":[[{"id":"11"},{"id":"12"}],[{"id":"21"}],"junk"]})")
                                   << QList<qint64>{1, 2} << QList<qint64>{2, 1};
    // Episodes are grouped by their own season field, as a number or as text, and a missing field
    // means season 1. Groups appear in the order of their first episode: 3, then 1.
    QTest::newRow("flat list grouped by season")
        << QByteArray(R"({"episodes":[{"id":"31","season":3},{"id":"11"},{"id":"32","season":"3"}]})")
        << QList<qint64>{3, 1} << QList<qint64>{2, 1};
    // Both "a" and "01" come out as season 1. The second list replaces the first and is not added
    // to it, so two episodes remain and not three.
    QTest::newRow("keys that are no number mean season 1, later replaces")
        << QByteArray(R"({"episodes":{"a":[{"id":"1"}],"01":[{"id":"2"},{"id":"3"}]}})") << QList<qint64>{1}
        << QList<qint64>{2};
    QTest::newRow("no episodes") << QByteArray(R"({"episodes":null})") << QList<qint64>{} << QList<qint64>{};
    QTest::newRow("not an object") << QByteArray(R"([1,2])") << QList<qint64>{} << QList<qint64>{};
}

void TestXtreamClient::seriesDetails() {
    QFETCH(QByteArray, body);
    QFETCH(QList<qint64>, seasonOrder);
    QFETCH(QList<qint64>, episodeCounts);
    XtreamServer xtream;
    xtream.answer("get_series_info", test::Reply{.body = body});
    IptvClientService service;
    // The bodies of this test carry no series fields of their own, so the name and plot set here
    // must come back unchanged, even from an answer that is not an object.
    SeriesItem series;
    series.seriesId = QStringLiteral("70");
    series.name = QStringLiteral("Show");
    series.plot = QStringLiteral("own plot");
    const SeriesItem details = test::runSync(service.fetchXtreamSeriesDetails(xtream.profile(), series));
    QList<qint64> order, counts;
    for (const SeriesSeason& season : details.seasons.seasons()) {
        order.append(season.season);
        counts.append(season.episodes.size());
        // An episode must carry the season it is filed under, also when that came from a key or a
        // position and not from the episode.
        for (const SeriesEpisodeItem& episode : season.episodes)
            QCOMPARE(episode.season, season.season);
    }
    QCOMPARE(order, seasonOrder);
    QCOMPARE(counts, episodeCounts);
    QCOMPARE(details.name, QStringLiteral("Show"));
    QCOMPARE(details.plot, QStringLiteral("own plot"));
    // The last request must name both the action and the series, directly after the credentials.
    QVERIFY(xtream.server.requests().back().query.find("&action=get_series_info&series_id=70") !=
            std::string::npos);
}

void TestXtreamClient::episodeFields() {
    XtreamServer xtream;
    // Three episodes: one with nearly everything and a mixed subtitle list, one with an unreadable
    // number and subtitles only inside its info, and one without an id.
    xtream.answer("get_series_info", R"({"info":{"plot":"Series plot"},"episodes":{"1":[
        {"id":"1001","episode_num":"3","title":"Pilot","container_extension":"mkv",
         "info":{"duration":"00:45:00","subtitles":["ignored, own list wins"]},
         "subtitles":["  \/\/subs\/a.srt ", {"file":"http:\/\/cdn\/b.vtt","language":" fa ","label":" Persian "},
                      {"url":"","file":"skipped because url is present but empty"},
                      {"src":"c.srt"}, {"link":"d.srt","lang":"en"}, 5, "   "]},
        {"id":1002,"episode_num":"x","info":{"subtitles":[{"url":"\/e.srt","title":"From info"}]}},
        {"episode_num":2.0,"title":null,"subtitles":null}]}})");
    IptvClientService service;
    SeriesItem series;
    series.seriesId = QStringLiteral("7");
    const SeriesItem details = test::runSync(service.fetchXtreamSeriesDetails(xtream.profile(), series));
    // The series was passed in without a plot, so the one from the answer fills it.
    QCOMPARE(details.plot, QStringLiteral("Series plot"));
    const QList<SeriesEpisodeItem>* episodes = details.seasons.find(1);
    // find returns a pointer, so a missing season has to stop the test before the pointer is used.
    QVERIFY(episodes);
    QCOMPARE(episodes->size(), 3);
    const QString b = xtream.base();
    // Stream addresses are this prefix, the episode id, a dot and the extension.
    const QString prefix = b + QStringLiteral("/series/al%20ice/") + QLatin1String(encodedPassword) + '/';
    const SeriesEpisodeItem& first = episodes->at(0);
    QCOMPARE(first.id, QStringLiteral("1001"));
    QCOMPARE(first.episodeNum, 3);
    QCOMPARE(first.title, QStringLiteral("Pilot"));
    QCOMPARE(first.duration, QStringLiteral("00:45:00"));
    QCOMPARE(first.streamUrl, prefix + QStringLiteral("1001.mkv"));
    // Four of the seven entries are kept; the number, the blank text and the entry with an empty
    // url are dropped. Values are trimmed, and the two leading slashes of the first address shrink
    // to one under the server's own address instead of naming another host. Plain text gets the
    // label "External". In an object, a missing language is "und", and a missing label takes the
    // language, as "en" shows.
    QCOMPARE(first.subtitleSources, (QList<SubtitleSource>{{b + "/subs/a.srt", "External", "und"},
                                                           {"http://cdn/b.vtt", "Persian", "fa"},
                                                           {b + "/c.srt", "und", "und"},
                                                           {b + "/d.srt", "en", "en"}}));
    const SeriesEpisodeItem& second = episodes->at(1);
    QCOMPARE(second.id, QStringLiteral("1002"));
    // An unreadable number becomes 1 and not the place in the list, which would be 2 here. The
    // default title is made from the resulting number.
    QCOMPARE(second.episodeNum, 1);
    QCOMPARE(second.title, QStringLiteral("Episode 1"));
    QCOMPARE(second.streamUrl, prefix + QStringLiteral("1002.mp4"));
    // With no list of its own, the episode takes the one inside its info, where a title serves as
    // the label.
    QCOMPARE(second.subtitleSources, (QList<SubtitleSource>{{b + "/e.srt", "From info", "und"}}));
    const SeriesEpisodeItem& third = episodes->at(2);
    // A number written as 2.0 is still episode 2. The episode without an id is kept as well, with
    // an address that has nothing before the dot.
    QCOMPARE(third.episodeNum, 2);
    QCOMPARE(third.title, QStringLiteral("Episode 2"));
    QCOMPARE(third.streamUrl, prefix + QStringLiteral(".mp4"));
}

void TestXtreamClient::seriesDetailsOnlyWhenNeeded() {
    XtreamServer xtream;
    // Any request for details fails, so a call that returns normally either did not ask or did not
    // need the answer. The first call shows that a failure here is thrown, unlike with movie
    // subtitles.
    xtream.answer("get_series_info", test::Reply{.status = 500});
    IptvClientService service;
    SeriesItem series;
    series.seriesId = QStringLiteral("70");
    QVERIFY_THROWS_EXCEPTION(TransferError,
                             test::runSync(service.fetchXtreamSeriesDetails(xtream.profile(), series)));
    IptvProfile m3u = xtream.profile();
    m3u.type = PlaylistProfileType::m3u;
    QCOMPARE(test::runSync(service.fetchXtreamSeriesDetails(m3u, series)), series);
    // One season with a blank episode is enough for the details to count as loaded.
    series.seasons.insert(1, {SeriesEpisodeItem{}});
    QCOMPARE(test::runSync(service.fetchXtreamSeriesDetails(xtream.profile(), series)), series);
    // Only the first of the three calls may have reached the server.
    QCOMPARE(xtream.server.requests().size(), size_t(1));
}

void TestXtreamClient::vodSubtitles_data() {
    QTest::addColumn<test::Reply>("reply");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("top level") << test::Reply{.body = R"({"subtitles":["/a.srt","http://x/b.srt"]})"}
                               << QStringList{"/a.srt", "http://x/b.srt"};
    // A null list at the top counts as absent, so the one inside info is used. A relative address
    // gets a slash in front.
    QTest::newRow("inside info")
        << test::Reply{.body = R"({"subtitles":null,"info":{"subtitles":[{"url":"c.srt"}]}})"}
        << QStringList{"/c.srt"};
    QTest::newRow("served as html") << test::Reply{.body = R"({"subtitles":["d.srt"]})",
                                                   .contentType = "text/html"}
                                    << QStringList{"/d.srt"};
    QTest::newRow("empty body") << test::Reply{.body = ""} << QStringList{};
    // The outer value must be an object; subtitles inside a list are not searched for.
    QTest::newRow("a list") << test::Reply{.body = R"([{"subtitles":["e.srt"]}])"} << QStringList{};
    // Subtitles are optional: a bad status or a broken connection gives an empty list and no
    // exception, even when the body held a usable one.
    QTest::newRow("error status") << test::Reply{.status = 500, .body = R"({"subtitles":["f.srt"]})"}
                                  << QStringList{};
    QTest::newRow("broken connection") << test::Reply{.dropConnection = true} << QStringList{};
}

void TestXtreamClient::vodSubtitles() {
    QFETCH(test::Reply, reply);
    QFETCH(QStringList, urls);
    XtreamServer xtream;
    xtream.answer("get_vod_info", reply);
    IptvClientService service;
    const QList<SubtitleSource> sources =
        test::runSync(service.fetchXtreamVodSubtitles(xtream.profile(), QStringLiteral("300")));
    QStringList got;
    // The port differs between runs, so the server's own address is cut off before comparing: its
    // address plus "/a.srt" becomes "/a.srt". Addresses on other hosts stay whole.
    for (const SubtitleSource& source : sources)
        got.append(source.url.startsWith(xtream.base()) ? source.url.mid(xtream.base().size()) : source.url);
    QCOMPARE(got, urls);
    // Checked in every row, so an empty list cannot come from a request that was never sent.
    QVERIFY(xtream.server.requests().back().query.find("&action=get_vod_info&vod_id=300") !=
            std::string::npos);
}

void TestXtreamClient::cliSeriesJson() {
    XtreamServer xtream;
    // Season 2 comes before season 1, to check that the program's JSON keeps the order of the
    // answer.
    xtream.answer("get_series_info",
                  R"({"episodes":{"2":[{"id":"21","episode_num":1,"title":"Two-one","subtitles":["s.srt"]}],
                                  "1":[{"id":"11","episode_num":1}]}})");
    const IptvProfile profile = xtream.profile();
    QProcess cli;
    // The environment variable must hold the path of the command line program. The arguments go
    // over as a list without a shell, so the blanks and the & in the credentials arrive as they
    // are.
    cli.start(qEnvironmentVariable("KIVO_CLI"),
              {"series", profile.serverUrl, profile.username, profile.password, "70", "--json"});
    // False if the program could not be started or is still running after 30 seconds, in which
    // case its output is not looked at.
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QJsonObject series = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    QCOMPARE(series.value("seriesId").toString(), QStringLiteral("70"));
    const QJsonArray seasons = series.value("seasons").toArray();
    QCOMPARE(seasons.size(), 2);
    QCOMPARE(seasons.at(0).toObject().value("season").toInteger(), 2);
    const QJsonObject episode = seasons.at(0).toObject().value("episodes").toArray().at(0).toObject();
    QCOMPARE(episode.value("title").toString(), QStringLiteral("Two-one"));
    QCOMPARE(episode.value("subtitleSources").toArray().at(0).toObject().value("url").toString(),
             xtream.base() + QStringLiteral("/s.srt"));
    QCOMPARE(seasons.at(1).toObject().value("season").toInteger(), 1);

    // A failure: the fixed sentence on standard error, without the credentials.
    xtream.answer("get_series_info", test::Reply{.status = 503});
    // The same process object can be started again because the first run has ended.
    cli.start(qEnvironmentVariable("KIVO_CLI"),
              {"series", profile.serverUrl, profile.username, profile.password, "70"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 1);
    const QString error = QString::fromUtf8(cli.readAllStandardError());
    // The sentence must come first, with the technical detail in brackets on the next line; the
    // status is looked for in that detail below.
    QVERIFY2(error.startsWith(QStringLiteral(
                 "Could not reach the server. Check the internet connection and try again.\n(")),
             qPrintable(error));
    QVERIFY(error.contains(QLatin1String("503")));
    QVERIFY(!error.contains(QLatin1String("al ice")) && !error.contains(QLatin1String("al%20ice")));
    QVERIFY(!error.contains(QLatin1String("p&w")));
    QVERIFY(!error.contains(QLatin1String("p%26w")));
}

// An id listed twice is one item: the first is kept, the later ones dropped, in every
// kind (favourites and watch positions are keyed by the id).
void TestXtreamClient::duplicateIdsKeepTheFirst() {
    XtreamServer xtream;
    answerCatalogue(xtream);
    // The number 1 and the text "1" are the same id, so four entries leave two channels.
    xtream.answer("get_live_streams", R"([{"stream_id":1,"name":"First"},{"stream_id":2,"name":"Two"},
                                          {"stream_id":"1","name":"Again"},{"stream_id":1,"name":"Third"}])");
    xtream.answer("get_vod_streams", R"([{"stream_id":5,"name":"Film"},{"stream_id":5,"name":"Copy"}])");
    xtream.answer("get_series",
                  R"([{"series_id":7,"name":"Show"},{"series_id":8},{"series_id":7,"name":"Copy"}])");
    IptvClientService service;
    const CatalogSnapshot snapshot = test::runSync(service.loadProfileCatalog(xtream.profile()));
    // Each item is written as id=name, so that one comparison covers the order, the count and
    // which of the duplicates was kept.
    QStringList live, movies, series;
    for (const LiveChannelItem& item : snapshot.liveChannels)
        live << item.streamId + QLatin1Char('=') + item.name;
    for (const VodMovieItem& item : snapshot.movies)
        movies << item.streamId + QLatin1Char('=') + item.name;
    for (const SeriesItem& item : snapshot.series)
        series << item.seriesId + QLatin1Char('=') + item.name;
    QCOMPARE(live, (QStringList{"1=First", "2=Two"}));
    QCOMPARE(movies, (QStringList{"5=Film"}));
    QCOMPARE(series, (QStringList{"7=Show", "8=Series 8"}));
}

// A redirect of the account request: followed when it keeps the request, and otherwise
// said in words, never "did not return any channels".
void TestXtreamClient::redirectsOfTheAccountRequest_data() {
    // The first column selects what the old server puts into its redirect, the second is the text
    // the test reduces the load to: a channel count or the failure's wording.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("to the new server, request kept") << "moved"
                                                     << "1 channels";
    QTest::newRow("to a page without the account") << "query dropped"
                                                   << "the server sent the request on to another address, "
                                                      "without the account's details";
    QTest::newRow("without an address") << "no location"
                                        << "the server answered 302 Found without an address it could be "
                                           "followed to";
}
void TestXtreamClient::redirectsOfTheAccountRequest() {
    QFETCH(QString, how);
    QFETCH(QString, outcome);
    // Two servers: this one holds the catalogue, and the old one, whose address goes into the
    // profile, answers with nothing but redirects.
    XtreamServer moved;
    answerCatalogue(moved);
    // A single channel, so that the successful row reads "1 channels".
    moved.answer("get_live_streams", R"([{"stream_id":1,"name":"One"}])");
    test::TestHttpServer old;
    const QString target = moved.base();
    // Captured by value, so the handler shares no variables with the test. The full target
    // includes the query and with it the account; the path alone loses it. For the remaining row
    // the location is left unset.
    old.fallback([how, target](const httplib::Request& request) {
        test::Reply reply{.status = 302, .body = "", .contentType = "text/html"};
        if (how == QLatin1String("moved"))
            reply.location = (target + QString::fromStdString(request.target)).toUtf8();
        else if (how == QLatin1String("query dropped"))
            reply.location = (target + QString::fromStdString(request.path)).toUtf8();
        return reply;
    });
    IptvProfile profile = moved.profile();
    profile.serverUrl = old.url();
    IptvClientService service;
    QString result;
    // Both failure types end up as text. That way a wrong type, such as the complaint about
    // missing channels, shows up as a readable difference.
    try {
        const CatalogSnapshot snapshot = test::runSync(service.loadProfileCatalog(profile));
        result = QStringLiteral("%1 channels").arg(snapshot.liveChannels.size());
    } catch (const TransferError& failure) {
        result = failure.description();
    } catch (const IptvLoginException& failure) {
        result = failure.message();
    }
    QCOMPARE(result, outcome);
}

// Ids are text: a number too large for 64 bits must not turn into "1e+29" in the
// addresses built from it.
void TestXtreamClient::idsPastSixtyFourBitsKeepTheirDigits() {
    XtreamServer xtream;
    answerCatalogue(xtream);
    // The first id has 30 digits and the second is one below minus 2^64, so neither fits into 64
    // bits. Read as a floating-point number they would also lose their last digits, which are 1
    // and 7 here.
    xtream.answer("get_live_streams", R"([{"stream_id":100000000000000000000000000001,"name":"Big"}])");
    xtream.answer("get_vod_streams", R"([{"stream_id":-18446744073709551617,"name":"Negative"}])");
    xtream.answer("get_series_info", R"({"episodes":[{"id":123456789012345678901234567890,"season":1}]})");
    IptvClientService service;
    const CatalogSnapshot snapshot = test::runSync(service.loadProfileCatalog(xtream.profile()));
    // value(0) gives a blank item when the list is empty, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(snapshot.liveChannels.value(0).streamId, QStringLiteral("100000000000000000000000000001"));
    QVERIFY2(snapshot.liveChannels.value(0).streamUrl.endsWith(
                 QLatin1String("/100000000000000000000000000001.ts")),
             qPrintable(snapshot.liveChannels.value(0).streamUrl));
    QCOMPARE(snapshot.movies.value(0).streamId, QStringLiteral("-18446744073709551617"));
    const SeriesItem series =
        test::runSync(service.fetchXtreamSeriesDetails(xtream.profile(), SeriesItem{.seriesId = "70"}));
    // The episode came in a flat list with its season given as 1, so it is filed there.
    const SeriesEpisodeItem episode = series.seasons.find(1)->value(0);
    QCOMPARE(episode.id, QStringLiteral("123456789012345678901234567890"));
    QVERIFY(episode.streamUrl.endsWith(QLatin1String("/123456789012345678901234567890.mp4")));
}

// A large answer is read in two halves at once; the list is the same as one reading's,
// in order, even when the middle falls in a text that looks like the start of an element.
void TestXtreamClient::aLargeAnswerIsReadInTwoHalves_data() {
    QTest::addColumn<bool>("middleInATrap");
    QTest::addColumn<QByteArray>("breakAt"); // "": whole; "start", "end": a broken element there
    QTest::newRow("whole") << false << QByteArray();
    QTest::newRow("the middle in a text like a start") << true << QByteArray();
    QTest::newRow("broken near the end") << false << QByteArray("end");
    QTest::newRow("broken near the start") << false << QByteArray("start");
    QTest::newRow("the middle in a trap, broken near the end") << true << QByteArray("end");
}
void TestXtreamClient::aLargeAnswerIsReadInTwoHalves() {
    QFETCH(bool, middleInATrap);
    QFETCH(QByteArray, breakAt);
    // Builds one movie whose id, name and icon can be told apart by its number. The icon's slashes
    // are escaped, so the reader has to undo that.
    const auto element = [](int i, const QByteArray& name) {
        return "{\"stream_id\":" + QByteArray::number(i) + ",\"name\":\"" + name +
               "\",\"category_id\":\"1\",\"container_extension\":\"mkv\",\"stream_icon\":\"http:\\/\\/l\\/" +
               QByteArray::number(i) + ".png\",\"rating\":\"7\",\"added\":\"1700000000\"}";
    };
    QList<QByteArray> elements;
    qsizetype half = 0;
    // Adds movies until they fill 2.5 MiB, counting one byte more for each comma; that takes
    // roughly 16,800 of them. As many again follow below, with numbers at least as long, which
    // brings the whole to 5 MiB or more.
    for (int i = 0; half < (5 << 20) / 2; ++i) {
        elements.append(element(i, "Film " + QByteArray::number(i)));
        half += elements.constLast().size() + 1;
    }
    const int firstHalf = int(elements.size());
    // A name of 100,000 bytes, made of pieces that look like the end of one element and the start
    // of the next. It sits between the two halves, so the middle of the document falls inside it.
    if (middleInATrap)
        elements.append(element(firstHalf, QByteArray("a},{b").repeated(20000)));
    // Starts at the current size, so there are twice firstHalf elements with or without the long
    // name, and each id equals its position.
    for (int i = int(elements.size()); i < 2 * firstHalf; ++i)
        elements.append(element(i, "Film " + QByteArray::number(i)));
    // Cutting off the closing brace breaks a single element, the eleventh or the tenth from the
    // end, so that one half of the answer is faulty and the other is good.
    if (breakAt == "start")
        elements[10].chop(1);
    else if (breakAt == "end")
        elements[elements.size() - 10].chop(1);
    const QByteArray body = "[" + elements.join(",") + "]";
    QVERIFY(body.size() >= 5 << 20);
    if (middleInATrap) {
        // Confirms that the trap works: the place guessed from the middle must be a brace inside
        // the long name, preceded by "a},". If the sizes shifted, the test would otherwise pass
        // without trying this case.
        const char* looksLikeAStart = JsonListReader::likelyElementStart(body, body.size() / 2);
        QVERIFY(looksLikeAStart && QByteArrayView(looksLikeAStart - 3, 4) == "a},{");
    }

    const auto answer = xtream::assembleMovies(std::nullopt, body, {"http://h", "u", "p"});
    // One broken element spoils the whole answer. It is then not a list and has no items, not even
    // those of the good half.
    QCOMPARE(answer.isList, breakAt.isEmpty());
    if (!breakAt.isEmpty()) {
        QVERIFY(answer.items.isEmpty());
        return;
    }
    QCOMPARE(answer.items.size(), elements.size());
    for (qsizetype i = 0; i < answer.items.size(); ++i) {
        const VodMovieItem& movie = answer.items[i];
        // The id must equal the index, which shows that nothing was lost, doubled or swapped where
        // the halves meet.
        QCOMPARE(movie.streamId, QString::number(i));
        QCOMPARE(movie.streamUrl, QStringLiteral("http://h/movie/u/p/%1.mkv").arg(i));
        QCOMPARE(movie.posterUrl, QStringLiteral("http://l/%1.png").arg(i));
    }
    // The long name must come back as text, with its braces and commas, and not be cut into
    // elements.
    if (middleInATrap)
        QCOMPARE(answer.items[firstHalf].name.left(10), QStringLiteral("a},{ba},{b"));
}

// The client's tasks need an event loop but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestXtreamClient)
#include "test_xtream_client.moc"
