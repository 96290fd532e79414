#include "data/iptv_client_service.h"
#include "data/portal_address.h"
#include "support/fake_portal.h"
#include "support/run_sync.h"

#include <QNetworkReply>
#include <QtTest>
#include <httplib.h>

// Declared before any raw string literal, which moc cannot read past.
class TestPortalClient : public QObject {
    Q_OBJECT
private slots:
    void addressRule_data();
    void addressRule();
    void macAddresses_data();
    void macAddresses();
    void eachApiPathOfTheAddressRule_data();
    void eachApiPathOfTheAddressRule();
    void everyCallIntroducesTheDevice();
    void catalogueFieldByField();
    void tokenRefusedMidLoad_data();
    void tokenRefusedMidLoad();
    void accountRefusals_data();
    void accountRefusals();
    void linksAreMadeRightBeforePlaying_data();
    void linksAreMadeRightBeforePlaying();
    void aSlowPageDoesNotHoldTheOthers();
    void theChannelListHasTheCapOfAStreamList();
    void aLoadThatFailsLeavesNoRequestBehind();
    void theGuideOfThePortal();
    void storedProfilesKeepLoading();
};

using namespace kivo;

namespace {

IptvProfile portalProfile(const test::FakePortal& portal) {
    IptvProfile profile;
    profile.id = QStringLiteral("p1");
    profile.type = PlaylistProfileType::portal;
    profile.serverUrl = portal.typedAddress();
    // Typed in lower case: portals compare it in upper case.
    profile.macAddress = QString::fromLatin1(test::FakePortal::mac).toLower();
    return profile;
}

QString live(const char* cmd) {
    return portal::LinkRequest{portal::LinkRequest::Kind::live, QString::fromUtf8(cmd), 0}.address();
}

QString vod(const char* cmd, int series = 0) {
    return portal::LinkRequest{portal::LinkRequest::Kind::vod, QString::fromUtf8(cmd), series}.address();
}

#define COMPARE_FIELD(row, actual, expected, field)                                                          \
    QVERIFY2((actual).field == (expected).field,                                                             \
             qPrintable(QStringLiteral("%1 %2: \"%3\", expected \"%4\"")                                     \
                            .arg(row, QStringLiteral(#field), QVariant((actual).field).toString(),           \
                                 QVariant((expected).field).toString())))

void compareChannels(const QList<LiveChannelItem>& actual, const QList<LiveChannelItem>& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString row = QStringLiteral("channel %1").arg(expected[i].streamId);
        COMPARE_FIELD(row, actual[i], expected[i], streamId);
        COMPARE_FIELD(row, actual[i], expected[i], name);
        COMPARE_FIELD(row, actual[i], expected[i], logoUrl);
        COMPARE_FIELD(row, actual[i], expected[i], categoryId);
        COMPARE_FIELD(row, actual[i], expected[i], categoryName);
        COMPARE_FIELD(row, actual[i], expected[i], streamUrl);
        COMPARE_FIELD(row, actual[i], expected[i], epgChannelId);
    }
}

void compareMovies(const QList<VodMovieItem>& actual, const QList<VodMovieItem>& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString row = QStringLiteral("film %1").arg(expected[i].streamId);
        COMPARE_FIELD(row, actual[i], expected[i], streamId);
        COMPARE_FIELD(row, actual[i], expected[i], name);
        COMPARE_FIELD(row, actual[i], expected[i], posterUrl);
        COMPARE_FIELD(row, actual[i], expected[i], categoryId);
        COMPARE_FIELD(row, actual[i], expected[i], categoryName);
        COMPARE_FIELD(row, actual[i], expected[i], streamUrl);
        COMPARE_FIELD(row, actual[i], expected[i], rating);
        COMPARE_FIELD(row, actual[i], expected[i], year);
        COMPARE_FIELD(row, actual[i], expected[i], plot);
    }
}

void compareSeries(const QList<SeriesItem>& actual, const QList<SeriesItem>& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString row = QStringLiteral("series %1").arg(expected[i].seriesId);
        COMPARE_FIELD(row, actual[i], expected[i], seriesId);
        COMPARE_FIELD(row, actual[i], expected[i], name);
        COMPARE_FIELD(row, actual[i], expected[i], coverUrl);
        COMPARE_FIELD(row, actual[i], expected[i], categoryId);
        COMPARE_FIELD(row, actual[i], expected[i], categoryName);
        COMPARE_FIELD(row, actual[i], expected[i], rating);
        COMPARE_FIELD(row, actual[i], expected[i], releaseDate);
        COMPARE_FIELD(row, actual[i], expected[i], plot);
        QCOMPARE(actual[i].seasons.size(), expected[i].seasons.size());
        for (qsizetype s = 0; s < expected[i].seasons.size(); ++s) {
            const SeriesSeason& got = actual[i].seasons.seasons()[s];
            const SeriesSeason& want = expected[i].seasons.seasons()[s];
            QCOMPARE(got.season, want.season);
            QCOMPARE(got.episodes.size(), want.episodes.size());
            for (qsizetype e = 0; e < want.episodes.size(); ++e) {
                const QString episode = row + QStringLiteral(" episode %1").arg(want.episodes[e].id);
                COMPARE_FIELD(episode, got.episodes[e], want.episodes[e], id);
                COMPARE_FIELD(episode, got.episodes[e], want.episodes[e], season);
                COMPARE_FIELD(episode, got.episodes[e], want.episodes[e], episodeNum);
                COMPARE_FIELD(episode, got.episodes[e], want.episodes[e], title);
                COMPARE_FIELD(episode, got.episodes[e], want.episodes[e], streamUrl);
            }
        }
    }
}

QList<SeriesEpisodeItem> episodes(const char* cmd, std::initializer_list<int> numbers) {
    QList<SeriesEpisodeItem> list;
    for (const int n : numbers)
        list.append(SeriesEpisodeItem{
            QString::number(n), 1, n, QStringLiteral("Episode %1").arg(n), vod(cmd, n), {}, {}});
    return list;
}

// What the standard catalogue of the fake portal must become, to the field.
void compareWithTheStandardCatalogue(const CatalogSnapshot& snapshot, const QString& origin) {
    QCOMPARE(snapshot.liveCategories, (QList<StreamCategory>{{"1", "News", StreamContentKind::live},
                                                             {"2", "Sport\u200e", StreamContentKind::live}}));
    compareChannels(snapshot.liveChannels,
                    {{"10", "One News", "http://logos.example/10.png", "1", "News",
                      live("ffmpeg http://localhost/ch/10_"), "one.news"},
                     {"11", "Two Sport", origin + "/stalker_portal/misc/logos/11.png", "2", "Sport\u200e",
                      live("ffrt http://localhost/ch/11"), "11"},
                     {"13", "Channel 13", "", "9", "", live("auto http://x.example/13"), "13"}});
    QCOMPARE(snapshot.movieCategories, (QList<StreamCategory>{{"5", "Films", StreamContentKind::movie}}));
    QCOMPARE(snapshot.seriesCategories, (QList<StreamCategory>{{"5", "Films", StreamContentKind::series},
                                                               {"6", "Shows", StreamContentKind::series}}));
    // The third page of films was no JSON: its items are missing, the rest is there.
    compareMovies(snapshot.movies,
                  {{"101", "First Film", "http://p.example/101.jpg", "5", "Films", vod("/media/101.mpg"),
                    "7.1", "2001", "A film."},
                   {"102", "Second Film", "", "5", "Films", vod("/media/102.mpg"), "", "", ""},
                   {"103", "Third Film", "", "5", "Films", vod("/media/103.mpg"), "", "", ""},
                   {"107", "Seventh Film", "", "5", "Films", vod("/media/107.mpg"), "", "", ""}});
    SeriesItem show{"201",  "A Show",    origin + "/stalker_portal/screenshots/201.jpg",
                    "5",    "Films",     "8",
                    "2019", "Episodes.", {}};
    show.seasons.insert(1, episodes("/media/201.mpg", {1, 2, 3}));
    SeriesItem other{"202", "Other Show", "", "6", "Shows", "", "", "", {}};
    other.seasons.insert(1, episodes("/media/202.mpg", {2, 1}));
    compareSeries(snapshot.series, {show, other});
}

template <typename Exception> QString failureOf(QCoro::Task<CatalogSnapshot> task) {
    try {
        test::runSync(std::move(task));
    } catch (const Exception& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

void TestPortalClient::addressRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QStringList>("candidates");
    QTest::newRow("set-top box page") << " http://tv.example:8080/stalker_portal/c/ "
                                      << "http://tv.example:8080/stalker_portal"
                                      << QStringList{"http://tv.example:8080/stalker_portal/portal.php",
                                                     "http://tv.example:8080/stalker_portal/server/load.php",
                                                     "http://tv.example:8080/stalker_portal/server/load.php"}
                                             .mid(0, 2);
    QTest::newRow("no slash after c")
        << "https://tv.example/mag/c"
        << "https://tv.example/mag"
        << QStringList{"https://tv.example/mag/portal.php", "https://tv.example/mag/server/load.php",
                       "https://tv.example/stalker_portal/server/load.php"};
    QTest::newRow("bare host, no scheme")
        << "tv.example:8080"
        << "http://tv.example:8080"
        << QStringList{"http://tv.example:8080/portal.php", "http://tv.example:8080/server/load.php",
                       "http://tv.example:8080/stalker_portal/server/load.php"};
    QTest::newRow("host and slash") << "http://tv.example/"
                                    << "http://tv.example"
                                    << QStringList{"http://tv.example/portal.php",
                                                   "http://tv.example/server/load.php",
                                                   "http://tv.example/stalker_portal/server/load.php"};
    QTest::newRow("a path ending in c is not the page")
        << "http://tv.example/abc"
        << "http://tv.example/abc"
        << QStringList{"http://tv.example/abc/portal.php", "http://tv.example/abc/server/load.php",
                       "http://tv.example/stalker_portal/server/load.php"};
    QTest::newRow("empty") << "  "
                           << "" << QStringList{};
}

void TestPortalClient::addressRule() {
    QFETCH(QString, typed);
    QFETCH(QString, root);
    QFETCH(QStringList, candidates);
    QCOMPARE(portal::rootOf(typed), root);
    QCOMPARE(portal::apiCandidates(typed), candidates);
}

void TestPortalClient::macAddresses_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("mac");
    QTest::newRow("lower case") << " 00:1a:79:0b:cd:ef "
                                << "00:1A:79:0B:CD:EF";
    QTest::newRow("dashes") << "00-1A-79-0B-CD-EF"
                            << "00:1A:79:0B:CD:EF";
    QTest::newRow("only the prefix") << "00:1A:79:"
                                     << "";
    QTest::newRow("not hexadecimal") << "00:1A:79:0G:CD:EF"
                                     << "";
    QTest::newRow("seven pairs") << "00:1A:79:0B:CD:EF:01"
                                 << "";
}

void TestPortalClient::macAddresses() {
    QFETCH(QString, typed);
    QFETCH(QString, mac);
    QCOMPARE(portal::normalizedMac(typed).value_or(QString()), mac);
}

void TestPortalClient::eachApiPathOfTheAddressRule_data() {
    QTest::addColumn<QString>("apiPath");
    QTest::addColumn<QString>("rootPath");
    QTest::addColumn<QString>("typedPath");
    QTest::addColumn<QStringList>("tried"); // paths asked for a handshake, in order
    QTest::newRow("portal.php") << "/portal.php"
                                << "/stalker_portal"
                                << "/stalker_portal/c/" << QStringList{"/stalker_portal/portal.php"};
    QTest::newRow("server/load.php") << "/server/load.php"
                                     << "/mag"
                                     << "/mag/c" << QStringList{"/mag/portal.php", "/mag/server/load.php"};
    QTest::newRow("the usual place") << "/server/load.php"
                                     << "/stalker_portal"
                                     << ""
                                     << QStringList{"/portal.php", "/server/load.php",
                                                    "/stalker_portal/server/load.php"};
}

void TestPortalClient::eachApiPathOfTheAddressRule() {
    QFETCH(QString, apiPath);
    QFETCH(QString, rootPath);
    QFETCH(QString, typedPath);
    QFETCH(QStringList, tried);
    test::FakePortal fake(apiPath.toStdString(), rootPath.toStdString());
    fake.answerCatalogue();
    IptvProfile profile = portalProfile(fake);
    profile.serverUrl = QStringLiteral("127.0.0.1:%1%2").arg(fake.server.port()).arg(typedPath);
    IptvClientService service;
    const CatalogSnapshot snapshot = test::runSync(service.loadProfileCatalog(profile));
    QCOMPARE(snapshot.liveChannels.size(), 3);

    QStringList handshakes;
    for (const test::Seen& seen : fake.server.requests()) {
        if (seen.query.find("action=handshake") != std::string::npos)
            handshakes.append(QString::fromStdString(seen.path));
    }
    QCOMPARE(handshakes, tried);
    // Once found, every call goes to that path.
    for (const test::FakePortal::Call& call : fake.calls())
        QCOMPARE(QString::fromStdString(call.path), rootPath + apiPath);

    // No path of the rule answers: said as a transfer failure, with no address in it.
    test::FakePortal elsewhere("/elsewhere.php", "/stalker_portal");
    IptvClientService second; // gone before its server, whose connections it holds
    QCOMPARE(failureOf<TransferError>(second.loadProfileCatalog(portalProfile(elsewhere))),
             QStringLiteral("the server answered 404 Not Found"));
}

void TestPortalClient::everyCallIntroducesTheDevice() {
    test::FakePortal fake;
    fake.answerCatalogue();
    IptvClientService service;
    test::runSync(service.loadProfileCatalog(portalProfile(fake)));
    const auto calls = fake.calls();
    QVERIFY(calls.size() > 8);
    QCOMPARE(calls.front().key, std::string("handshake"));
    const std::string cookie = std::string("mac=") + test::FakePortal::mac +
                               "; stb_lang=en; timezone=" + portal::timeZoneName().toStdString();
    for (const test::FakePortal::Call& call : calls) {
        QCOMPARE(call.cookie, cookie);
        QCOMPARE(call.userAgent,
                 std::string("Mozilla/5.0 (QtEmbedded; U; Linux; C) AppleWebKit/533.3 (KHTML, "
                             "like Gecko) MAG200 stbapp ver: 2 rev: 250 Safari/533.3"));
        QCOMPARE(call.xUserAgent, std::string("Model: MAG250; Link: WiFi"));
        QVERIFY2(call.query.find("JsHttpRequest=1-xml") != std::string::npos, call.query.c_str());
        QCOMPARE(call.authorization, call.key == "handshake" ? std::string() : std::string("Bearer TOKEN1"));
    }
    QCOMPARE(fake.handshakes(), 1);
    QCOMPARE(fake.callsWithoutValidToken(), 0);
}

void TestPortalClient::catalogueFieldByField() {
    test::FakePortal fake;
    fake.answerCatalogue();
    IptvClientService service;
    const CatalogSnapshot snapshot =
        test::runSync(service.loadProfileCatalog(portalProfile(fake), GuideFetch::byCaller));
    compareWithTheStandardCatalogue(snapshot, fake.origin());
    QVERIFY(snapshot.guide.isEmpty());
    // Every page of every category with items was asked for once, "All" never.
    std::multiset<std::string> pages;
    for (const test::FakePortal::Call& call : fake.calls()) {
        if (call.key.rfind("get_ordered_list", 0) == 0)
            pages.insert(call.key);
    }
    QCOMPARE(pages, (std::multiset<std::string>{"get_ordered_list:5:1", "get_ordered_list:5:2",
                                                "get_ordered_list:5:3", "get_ordered_list:5:4",
                                                "get_ordered_list:6:1", "get_ordered_list:7:1"}));
}

void TestPortalClient::tokenRefusedMidLoad_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("withStatus");
    QTest::newRow("profile, text") << "get_profile" << false;
    QTest::newRow("channels, 401") << "get_all_channels" << true;
    QTest::newRow("a page, text") << "get_ordered_list:5:2" << false;
    QTest::newRow("a page, 401") << "get_ordered_list:6:1" << true;
}

void TestPortalClient::tokenRefusedMidLoad() {
    QFETCH(QString, key);
    QFETCH(bool, withStatus);
    test::FakePortal fake;
    fake.answerCatalogue();
    fake.refuseTokenOnce(key.toStdString(),
                         withStatus ? test::FakePortal::Refusal::status401 : test::FakePortal::Refusal::text);
    IptvClientService service;
    const CatalogSnapshot snapshot =
        test::runSync(service.loadProfileCatalog(portalProfile(fake), GuideFetch::byCaller));
    // One new handshake; the refused call, asked again with the new token, answered.
    QCOMPARE(fake.handshakes(), 2);
    compareWithTheStandardCatalogue(snapshot, fake.origin());
    int asked = 0;
    for (const test::FakePortal::Call& call : fake.calls())
        asked += call.key == key.toStdString() ? 1 : 0;
    QCOMPARE(asked, 2);
}

void TestPortalClient::accountRefusals_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("message");
    const QString known = QString::fromLatin1(test::FakePortal::mac);
    QTest::newRow("unknown MAC") << QByteArray(R"({"js":{"id":null,"name":""}})") << known
                                 << "This portal does not know the MAC address 00:1A:79:12:AB:CD.";
    QTest::newRow("no js at all") << QByteArray(R"({"text":"hello"})") << known
                                  << "This portal does not know the MAC address 00:1A:79:12:AB:CD.";
    QTest::newRow("blocked") << QByteArray(R"({"js":{"id":"7","blocked":"1","status":0}})") << known
                             << "The portal account is blocked.";
    QTest::newRow("status 1") << QByteArray(R"({"js":{"id":"7","blocked":"0","status":1}})") << known
                              << "The portal account has expired.";
    QTest::newRow("end date past") << QByteArray(
                                          R"({"js":{"id":"7","status":0,"end_date":"2020-05-01 00:00:00"}})")
                                   << known << "The portal account has expired.";
    QTest::newRow("billing date past")
        << QByteArray(R"({"js":{"id":"7","status":"0","expire_billing_date":"2021-01-31"}})") << known
        << "The portal account has expired.";
    QTest::newRow("dates empty or zero")
        << QByteArray(
               R"({"js":{"id":"7","status":0,"end_date":"","expire_billing_date":"0000-00-00 00:00:00"}})")
        << known << "(no failure)";
    QTest::newRow("not a MAC address")
        << QByteArray(R"({"js":{"id":"7"}})") << "00:1A:79:"
        << "The MAC address is not one: it is six pairs of digits and letters A "
           "to F, such as 00:1A:79:12:34:56.";
}

void TestPortalClient::accountRefusals() {
    QFETCH(QByteArray, profile);
    QFETCH(QString, mac);
    QFETCH(QString, message);
    test::FakePortal fake;
    fake.answerCatalogue();
    fake.answer("get_profile", test::Reply{.body = profile});
    IptvProfile account = portalProfile(fake);
    account.macAddress = mac;
    IptvClientService service;
    QCOMPARE(failureOf<IptvLoginException>(service.loadProfileCatalog(account)), message);
}

void TestPortalClient::linksAreMadeRightBeforePlaying_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("streamUrl");
    QTest::addColumn<QString>("query");   // of the create_link call
    QTest::addColumn<QString>("address"); // to play
    QTest::newRow("channel, ffmpeg") << "ffmpeg " << live("ffrt http://localhost/ch/11")
                                     << "action=create_link&cmd=ffrt http://localhost/ch/11&type=itv"
                                     << "http://media.example/itv?from=http://localhost/ch/11";
    QTest::newRow("film, auto") << "auto " << vod("/media/101.mpg")
                                << "action=create_link&cmd=/media/101.mpg&type=vod"
                                << "http://media.example/vod?from=/media/101.mpg";
    QTest::newRow("episode, no prefix")
        << "" << vod("/media/201.mpg", 3) << "action=create_link&cmd=/media/201.mpg&series=3&type=vod"
        << "http://media.example/vod?from=/media/201.mpg&series=3";
    QTest::newRow("an address of another source") << "ffmpeg "
                                                  << "http://other.example/1.ts"
                                                  << ""
                                                  << "http://other.example/1.ts";
}

void TestPortalClient::linksAreMadeRightBeforePlaying() {
    QFETCH(QString, prefix);
    QFETCH(QString, streamUrl);
    QFETCH(QString, query);
    QFETCH(QString, address);
    test::FakePortal fake;
    fake.linkPrefix(prefix.toStdString());
    IptvClientService service;
    QCOMPARE(test::runSync(service.playableAddress(portalProfile(fake), streamUrl)), address);
    QString asked;
    for (const test::FakePortal::Call& call : fake.calls()) {
        if (call.key == "create_link")
            asked = QString::fromStdString(call.query).remove(QStringLiteral("JsHttpRequest=1-xml&"));
    }
    QCOMPARE(asked, query);
    // A stream address of the catalogue is never one the media engine would open as it is.
    QVERIFY(!streamUrl.startsWith(QLatin1String("portal:")) || portal::isLinkRequest(streamUrl));
}

void TestPortalClient::aSlowPageDoesNotHoldTheOthers() {
    // Two fetchers; the second page of the films is held until the fourth is asked for.
    // Fetched in rounds (all of a round before the next), the fourth would wait for the
    // second, which would time out and be missing.
    test::FakePortal fake;
    fake.answerCatalogue();
    auto gate = std::make_shared<test::Gate>();
    fake.hold("get_ordered_list:5:2", gate);
    fake.openWhenAsked("get_ordered_list:5:4", gate);
    CatalogClientLimits limits;
    limits.portalPagesInFlight = 2;
    limits.portalPage.receiveTimeout = std::chrono::seconds(10);
    IptvClientService service(limits);
    const CatalogSnapshot snapshot =
        test::runSync(service.loadProfileCatalog(portalProfile(fake), GuideFetch::byCaller));
    QVERIFY(gate->isOpen());
    compareWithTheStandardCatalogue(snapshot, fake.origin());
}

void TestPortalClient::theChannelListHasTheCapOfAStreamList() {
    test::FakePortal fake;
    fake.answerCatalogue();
    CatalogClientLimits limits;
    limits.streams.maxBytes = 200;
    IptvClientService service(limits);
    QCOMPARE(failureOf<BodyTooLargeError>(service.loadProfileCatalog(portalProfile(fake))),
             QStringLiteral("The answer is larger than 200 bytes"));
}

void TestPortalClient::aLoadThatFailsLeavesNoRequestBehind() {
    // The channel list is over its cap while a film page is still on its way (held until
    // it times out). The load reports the failure only once that page has ended: a page
    // fetcher left behind would wake later on a client its owner may have deleted.
    test::FakePortal fake;
    fake.answerCatalogue();
    auto gate = std::make_shared<test::Gate>();
    fake.hold("get_ordered_list:5:1", gate);
    CatalogClientLimits limits;
    limits.streams.maxBytes = 200;
    limits.portalPage.receiveTimeout = std::chrono::milliseconds(300);
    IptvClientService service(limits);
    QCOMPARE(failureOf<BodyTooLargeError>(service.loadProfileCatalog(portalProfile(fake))),
             QStringLiteral("The answer is larger than 200 bytes"));
    for (const QNetworkReply* reply : service.http().manager().findChildren<QNetworkReply*>())
        QVERIFY2(reply->isFinished(), qPrintable(reply->url().path()));
}

void TestPortalClient::theGuideOfThePortal() {
    test::FakePortal fake;
    fake.answerCatalogue();
    IptvClientService service;
    const IptvProfile profile = portalProfile(fake);
    // Loaded with the catalogue, as kivo-cli does, when the profile names no guide.
    const CatalogSnapshot snapshot = test::runSync(service.loadProfileCatalog(profile));
    const EpgGuide& guide = snapshot.guide;
    QCOMPARE(guide.channelIds(), (QStringList{"one.news", "11"}));
    const QList<EpgProgramItem>* news = guide.find(QStringLiteral("one.news"));
    QVERIFY(news);
    QCOMPARE(news->size(), 2);
    QCOMPARE(news->at(0).title, QStringLiteral("Early"));
    QCOMPARE(news->at(0).start, QDateTime::fromSecsSinceEpoch(1767596400).toLocalTime());
    QCOMPARE(news->at(1).title, QStringLiteral("Morning"));
    QCOMPARE(news->at(1).stop, QDateTime::fromSecsSinceEpoch(1767603600).toLocalTime());
    bool askedForHours = false;
    for (const test::FakePortal::Call& call : fake.calls())
        askedForHours = askedForHours ||
                        (call.key == "get_epg_info" && call.query.find("period=24") != std::string::npos);
    QVERIFY(askedForHours);
    // A portal that fails to answer gives no guide, and no failure.
    fake.answer("get_epg_info", test::Reply{.status = 500, .body = "down"});
    QVERIFY(test::runSync(service.fetchPortalGuide(profile, snapshot.liveChannels)).isEmpty());
}

void TestPortalClient::storedProfilesKeepLoading() {
    // Stored before portals existed: no MAC address key.
    const QJsonObject old = QJsonDocument::fromJson(R"({"id":"1","name":"Old","type":"xtream","serverUrl":"s",
        "username":"u","password":"p","m3uUrl":"","epgUrl":""})")
                                .object();
    const IptvProfile loaded = IptvProfile::fromJson(old);
    QCOMPARE(loaded.type, PlaylistProfileType::xtream);
    QCOMPARE(loaded.macAddress, QString());
    IptvProfile box{.id = "2",
                    .name = "Box",
                    .type = PlaylistProfileType::portal,
                    .serverUrl = "tv.example/c/",
                    .macAddress = "00:1A:79:00:00:01"};
    const QByteArray text = box.toJsonText();
    QVERIFY(text.contains(R"("type":"portal")"));
    QVERIFY(text.endsWith(R"("macAddress":"00:1A:79:00:00:01"})"));
    QCOMPARE(IptvProfile::fromJson(QJsonDocument::fromJson(text).object()), box);
    QCOMPARE(IptvProfile::fromJson(box.toJson()), box);
}

QTEST_GUILESS_MAIN(TestPortalClient)
#include "test_portal_client.moc"
