// A profile's guide is downloaded once per load, after its lists: an M3U playlist or an
// Xtream account with a guide address of its own shows its channels without waiting for
// the guide, and the guide is not fetched a second time.
#include "state/state_fixture.h"
#include "support/test_http_server.h"

#include <httplib.h>

using namespace kivo;

namespace {

// A guide with one programme from ten minutes ago to ten minutes ahead, so it is on air when the
// test asks. Its channel id must equal the tvg-id and epg_channel_id given below, or the channel
// finds no programme.
QByteArray guideXml() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The fixed +0000 offset holds only because the time passed in is UTC.
    const auto stamp = [](const QDateTime& time) {
        return time.toString("yyyyMMddHHmmss").toLatin1() + " +0000";
    };
    return "<?xml version=\"1.0\"?><tv><programme channel=\"one.tv\" start=\"" + stamp(now.addSecs(-600)) +
           "\" stop=\"" + stamp(now.addSecs(600)) + "\"><title>Now</title></programme></tv>";
}

class Provider {
public:
    Provider() {
        _server.route("/list.m3u",
                      test::Reply{.body = "#EXTM3U\n#EXTINF:-1 tvg-id=\"one.tv\",One\nhttp://h/1.ts\n",
                                  .contentType = "audio/x-mpegurl"});
        // Built anew for each request, so the programme surrounds the moment of the download.
        _server.route("/guide.xml", [](const httplib::Request&) {
            return test::Reply{.body = guideXml(), .contentType = "application/xml"};
        });
        _server.route("/player_api.php", [](const httplib::Request& request) {
            const std::string action = request.get_param_value("action");
            // A call without an action is the login; actions not named here get an empty list.
            if (action.empty())
                return test::Reply{.body = R"({"user_info":{"auth":1}})"};
            if (action == "get_live_streams")
                return test::Reply{.body = R"([{"stream_id":1,"name":"One","epg_channel_id":"one.tv"}])"};
            return test::Reply{.body = "[]"};
        });
    }
    IptvProfile profile(const QString& kind) const {
        if (kind == QLatin1String("m3u"))
            return IptvProfile{.id = "1",
                               .name = "List",
                               .type = PlaylistProfileType::m3u,
                               .m3uUrl = _server.url("/list.m3u"),
                               .epgUrl = _server.url("/guide.xml")};
        return IptvProfile{.id = "1",
                           .name = "TV",
                           .type = PlaylistProfileType::xtream,
                           .serverUrl = _server.url(),
                           .username = "alice",
                           .password = "pw",
                           .epgUrl = _server.url("/guide.xml")};
    }
    // Each comparison adds 1 or 0, so the result is the number of guide downloads so far.
    int guideRequests() const {
        int count = 0;
        for (const auto& seen : _server.requests())
            count += seen.path == "/guide.xml";
        return count;
    }

private:
    test::TestHttpServer _server;
};

} // namespace

class TestGuideOnce : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setApplicationNames(); }

    void theGuideIsFetchedOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("added");
        QTest::newRow("playlist at start") << "m3u" << false;
        QTest::newRow("playlist added") << "m3u" << true;
        QTest::newRow("Xtream account with a guide address, at start") << "xtream" << false;
        QTest::newRow("Xtream account with a guide address, added") << "xtream" << true;
    }
    void theGuideIsFetchedOnce() {
        QFETCH(QString, kind);
        QFETCH(bool, added);
        test::StateFixture fixture;
        // Declared before the state so that the server is destroyed after it and is still there
        // while the state shuts down.
        Provider provider;
        // At start the profile has to be stored before the state exists, so that init() finds it;
        // an added one comes only after init().
        if (!added)
            test::StateFixture::storeProfiles({provider.profile(kind)});
        test::TestState state;
        test::runSync(state.init());
        if (added)
            test::runSync(state.addProfile(provider.profile(kind)));
        // Waits for the background work to end; counted earlier, a second download could still be
        // on its way.
        QVERIFY(test::settle(state));
        QCOMPARE(state.catalogState()->catalog().liveChannels.size(), 1);
        QCOMPARE(provider.guideRequests(), 1);
        const auto [now, next] =
            state.catalogState()->nowNext(state.catalogState()->catalog().liveChannels.first());
        // Shows that the single download also reached the channel; without a programme the empty
        // text fails the comparison instead of reading through a null value.
        QCOMPARE(now ? now->title : QString(), QStringLiteral("Now"));
    }
};

QTEST_GUILESS_MAIN(TestGuideOnce)
#include "test_guide_once.moc"
