// AppState against a real Xtream Codes server on 127.0.0.1: catalogue loads, their
// failures, guide fetches and loads that overlap a profile switch.
#include "state_fixture.h"
#include "support/test_http_server.h"

#include <QSignalSpy>
#include <atomic>
#include <httplib.h>

using namespace kivo;

namespace {

// A small Xtream server: one live channel with a guide id, no movies or series.
// Delays and refusals are switched while a test runs.
class XtreamServer {
public:
    // Both handlers run on each request and read the switches at that moment, so a value set in
    // mid-test counts from the next request on. They hold this, so the object must stay where it
    // was built.
    XtreamServer() {
        _server.route("/player_api.php", [this](const httplib::Request& request) { return answer(request); });
        _server.route("/xmltv.php", [this](const httplib::Request&) {
            return test::Reply{
                .body = guide(), .contentType = "application/xml", .delayMs = guideDelayMs.load()};
        });
    }

    // The user name and password are fixed so that tests can search error texts for them. The
    // answers never check them: a login fails only through refuse or status.
    IptvProfile profile(const QString& id) const {
        return IptvProfile{.id = id,
                           .name = "TV " + id,
                           .serverUrl = _server.url(),
                           .username = "alice",
                           .password = "s3cret"};
    }
    // Counts over the server's whole request log, so a fetch made during init() is included. Each
    // comparison adds 0 or 1.
    int guideRequests() const {
        int count = 0;
        for (const auto& seen : _server.requests())
            count += seen.path == "/xmltv.php";
        return count;
    }

    // Any value but 200 replaces every /player_api.php answer. The guide route ignores it.
    std::atomic<int> status{200};
    std::atomic<bool> refuse{false};
    // Delays only the account request, the one without an action, and so holds up a load at that
    // step.
    std::atomic<int> accountDelayMs{0};
    std::atomic<int> guideDelayMs{0};

private:
    // The status is checked first and so wins over refuse. A refused login is still an HTTP 200:
    // only auth 0 in the body tells it from a good one.
    test::Reply answer(const httplib::Request& request) const {
        if (status != 200)
            return test::Reply{.status = status, .body = "{}"};
        const std::string action = request.get_param_value("action");
        // httplib gives an empty string for a missing parameter, so a request without an action
        // lands here as the account check.
        if (action.empty()) {
            return test::Reply{.body = refuse ? R"({"user_info":{"auth":0}})" : R"({"user_info":{"auth":1}})",
                               .delayMs = accountDelayMs.load()};
        }
        if (action == "get_live_categories")
            return test::Reply{.body = R"([{"category_id":"1","category_name":"News"}])"};
        if (action == "get_live_streams")
            return test::Reply{
                .body = R"([{"stream_id":10,"name":"One","category_id":"1","epg_channel_id":"one.tv"}])"};
        // Every other action gets an empty list, which is how the server comes to have no movies
        // or series.
        return test::Reply{.body = "[]"};
    }

    // Three programmes: one that ended, one running now, one to come.
    static QByteArray guide() {
        // The clock is read once, so the programmes share exact edges. At 12:00 UTC they are
        // Earlier 10:00-11:00, Now 11:00-13:00 and Later 13:00-14:00, which leaves an hour before
        // the one running now changes.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto stamp = [](const QDateTime& time) {
            // The offset is fixed text, so the time passed in must be UTC; a local time would
            // shift every programme.
            return time.toString("yyyyMMddHHmmss").toLatin1() + " +0000";
        };
        // The id must equal epg_channel_id in the live stream list, since that is what ties the
        // guide to the channel.
        QByteArray xml = "<?xml version=\"1.0\"?><tv><channel id=\"one.tv\"/>";
        const QList<std::pair<QByteArray, std::pair<int, int>>> programmes = {
            {"Earlier", {-120, -60}}, {"Now", {-60, 60}}, {"Later", {60, 120}}};
        for (const auto& [title, minutes] : programmes) {
            xml += "<programme channel=\"one.tv\" start=\"" + stamp(now.addSecs(minutes.first * 60)) +
                   "\" stop=\"" + stamp(now.addSecs(minutes.second * 60)) + "\"><title>" + title +
                   "</title></programme>";
        }
        return xml + "</tv>";
    }

    // Declared last and so destroyed first, while the switches its handlers read still exist.
    test::TestHttpServer _server;
};

// value(0) gives a default item for an empty list, so a missing channel shows up as a failed
// comparison and not as an access out of range.
LiveChannelItem firstChannel(const AppState& state) {
    return state.catalogState()->catalog().liveChannels.value(0);
}

} // namespace

// Each test builds its own fixture, server and state, in that order, so the state is destroyed
// before the server it talks to and the fixture goes last.
class TestAppStateLoads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setApplicationNames(); }

    void loadsTheCatalogueThenItsGuide() {
        test::StateFixture fixture;
        XtreamServer server;
        test::StateFixture::storeProfiles({server.profile("A")});
        test::TestState state;
        // Attached before init() so that the signals of the start are counted too.
        QSignalSpy changed(&state, &AppState::changed);
        test::runSync(state.init());
        QVERIFY(test::settle(state));
        QCOMPARE(state.catalogState()->catalog().liveChannels.size(), 1);
        QVERIFY(!state.catalogState()->error());
        QCOMPARE(server.guideRequests(), 1);
        // ready; the load's start and end; the guide's start and end
        QCOMPARE(changed.size(), 5);
        // The fallback to an empty title makes a missing programme fail the comparison without
        // being dereferenced.
        const auto [now, next] = state.catalogState()->nowNext(firstChannel(state));
        QCOMPARE(now ? now->title : QString(), QString("Now"));
        QCOMPARE(next ? next->title : QString(), QString("Later"));
        // Two of the three programmes sent: the one that ended an hour ago is not listed.
        QCOMPARE(state.catalogState()->guideFor(firstChannel(state)).size(), 2);
    }

    // The refusal row holds the whole sentence. The status row stops at the opening bracket,
    // because the detail after it is not fixed here.
    void failuresBecomeTheErrorSentence_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("expectedStart");
        QTest::newRow("refusal") << 200 << true << "Login failed: check the username and password.";
        QTest::newRow("error status") << 500 << false
                                      << "Could not reach the server. Check the internet connection and try "
                                         "again.\n(";
    }
    void failuresBecomeTheErrorSentence() {
        QFETCH(int, status);
        QFETCH(bool, refuse);
        QFETCH(QString, expectedStart);
        test::StateFixture fixture;
        XtreamServer server;
        test::StateFixture::storeProfiles({server.profile("A")});
        // Nothing kept from an earlier load: the failure is the error (over a kept
        // catalogue it is a quiet line instead, see test_kept_start).
        server.status = status;
        server.refuse = refuse;
        test::TestState state;
        test::runSync(state.init());
        // init() has already run one failing load. It must be over before the spy is attached, so
        // that only the start and end of the explicit load are counted.
        QVERIFY(test::settle(state));
        QSignalSpy changed(&state, &AppState::changed);
        test::runSync(state.catalogState()->loader()->load());
        QCOMPARE(changed.size(), 2);
        // QVERIFY leaves the test on failure, so the next line never dereferences an empty error.
        QVERIFY(state.catalogState()->error());
        const QString error = *state.catalogState()->error();
        if (refuse) {
            QCOMPARE(error, expectedStart); // exactly the provider's sentence
        } else {
            QVERIFY2(error.startsWith(expectedStart) && error.endsWith(')'), qPrintable(error));
            QVERIFY(!error.contains("s3cret") && !error.contains("alice"));
        }
        // The property must give the same text as the C++ getter.
        QCOMPARE(state.catalogState()->property("error").toString(), error);
        QVERIFY(state.catalogState()->catalog().liveChannels.isEmpty());

        server.status = 200;
        server.refuse = false;
        test::runSync(state.catalogState()->loader()->load());
        QVERIFY(!state.catalogState()->error()); // cleared by the next load
        QVERIFY(test::settle(state));
    }

    void unreachableServerShowsTheDescriptionWithoutCredentials() {
        test::StateFixture fixture;
        int closedPort = 0;
        {
            // Lends a port number: the server is gone at the end of the block, so nothing of this
            // test listens there any more.
            test::TestHttpServer server;
            closedPort = server.port();
        }
        // The space and the & in the password need escaping in a URL, so it could leak in two
        // forms, "pa ss" and "pa%20ss". Both are looked for below.
        const IptvProfile profile{.id = "A",
                                  .serverUrl = QStringLiteral("127.0.0.1:%1").arg(closedPort),
                                  .username = "alice",
                                  .password = "pa ss&word"};
        test::StateFixture::storeProfiles({profile});
        test::TestState state;
        test::runSync(state.init());
        QVERIFY(test::settle(state));
        const QString error = state.catalogState()->error().value_or(QString());
        QVERIFY2(
            error.startsWith("Could not reach the server. Check the internet connection and try again.\n("),
            qPrintable(error));
        QVERIFY(!error.contains("alice") && !error.contains("pa ss") && !error.contains("pa%20ss"));
        QVERIFY(state.catalogState()->catalog().liveChannels.isEmpty());
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Shell);
    }

    void addProfileFailureStoresNothing() {
        test::StateFixture fixture;
        XtreamServer server;
        server.refuse = true;
        test::TestState state;
        test::runSync(state.init());
        QSignalSpy changed(&state, &AppState::changed);
        // runSync passes on the exception of the work it waits for, so the refused login surfaces
        // here.
        QVERIFY_THROWS_EXCEPTION(IptvLoginException, test::runSync(state.addProfile(server.profile("A"))));
        QVERIFY(state.profileState()->profiles().isEmpty());
        QVERIFY(!state.profileState()->active());
        QCOMPARE(changed.size(), 0);
        // Read through new Preferences and database objects, so this checks what was stored and
        // not what the state holds in memory.
        QVERIFY(!Preferences().textValue(Preferences::activeProfileKey));
        LocalCacheDb db;
        db.init();
        QVERIFY(db.loadProfiles().isEmpty());
    }

    void addProfileInstallsTheCatalogueAndFetchesTheGuide() {
        test::StateFixture fixture;
        XtreamServer server;
        test::TestState state;
        test::runSync(state.init());
        // Attached after init(), so its signals are not in the counts below.
        QSignalSpy changed(&state, &AppState::changed);
        test::runSync(state.addProfile(server.profile("A")));
        QCOMPARE(changed.size(), 2); // the catalogue installed, then the guide fetch started
        QVERIFY(state.catalogState()->epgLoading());
        QCOMPARE(state.catalogState()->catalog().liveChannels.size(), 1);
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Shell);
        QVERIFY(test::settle(state));
        QCOMPARE(changed.size(), 3); // the guide's end
        QVERIFY(!state.catalogState()->guideFor(firstChannel(state)).isEmpty());
    }

    // The old profile's guide arrives after the switch: it is dropped.
    void switchWhileTheGuideIsLoading() {
        test::StateFixture fixture;
        XtreamServer server;
        // Long enough for the switch to finish while the guide is still on its way; with a short
        // delay the epgLoading() checks could come too late.
        server.guideDelayMs = 800;
        test::StateFixture::storeProfiles({test::demoProfile("B"), server.profile("A")});
        test::TestState state;
        test::runSync(state.init());
        QCOMPARE(state.profileState()->active()->id, QString("A"));
        QVERIFY(state.catalogState()->epgLoading());
        test::runSync(state.switchProfile(*state.profileState()->profileById("B")));
        QVERIFY(state.catalogState()->epgLoading()); // the old fetch is still running
        QVERIFY(test::settle(state));
        // Still only A's request: the switch to the demo profile asks this server for nothing.
        QCOMPARE(server.guideRequests(), 1);
        QCOMPARE(state.profileState()->active()->id, QString("B"));
        QVERIFY(state.catalogState()->catalog().guide.find("one.tv") == nullptr);
        QVERIFY(!state.catalogState()->epgLoading());
    }

    // A slow load of the old profile ends after the switch: it replaces nothing.
    void switchWhileTheCatalogueIsLoading() {
        test::StateFixture fixture;
        XtreamServer server;
        server.accountDelayMs = 800;
        test::StateFixture::storeProfiles({test::demoProfile("B"), server.profile("A")});
        test::TestState state;
        // start() and not runSync(init()), which would return only after the catalogue load, too
        // late to switch in the middle of it.
        state.start();
        QTRY_VERIFY(state.catalogState()->loading());
        QCOMPARE(state.profileState()->active()->id, QString("A"));
        test::runSync(state.switchProfile(*state.profileState()->profileById("B")));
        // A copy of B's catalogue, taken while A's load is still running, to show afterwards that
        // its end changed nothing.
        const CatalogSnapshot demo = state.catalogState()->catalog();
        QVERIFY(state.catalogState()->loading()); // A's load is still running
        QTRY_VERIFY_WITH_TIMEOUT(!state.catalogState()->loading(), 10000);
        QCOMPARE(state.profileState()->active()->id, QString("B"));
        QCOMPARE(state.catalogState()->catalog(), demo);
        QVERIFY(!state.catalogState()->error());
        // The dropped load must not go on to fetch a guide for A either.
        QCOMPARE(server.guideRequests(), 0);
    }

    // A load's result comes in one step: when the catalogue's signal fires, the
    // favourites read again with it (here one that kivo-cli stored meanwhile) are in
    // place too, and the state's changed() comes after both.
    void aLoadShowsTheCatalogueAndTheFavouritesTogether() {
        test::StateFixture fixture;
        XtreamServer server;
        test::StateFixture::storeProfiles({server.profile("A")});
        test::TestState state;
        test::runSync(state.init());
        QVERIFY(test::settle(state));
        {
            LocalCacheDb db;
            db.init();
            // The stored key carries the profile id in front, "A::live:10", while the library is
            // asked for "live:10". The 10 is the server's stream_id.
            db.setFavorite("A::live:10", true, StreamContentKind::live, "", "", "One");
        }
        QStringList seen;
        connect(state.catalogState(), &CatalogState::catalogChanged, this, [&] {
            // Asked inside the slot, so it records what the library holds at the moment of the
            // signal. The bool prints as 1 or 0.
            seen << QStringLiteral("catalogue, favourite %1").arg(state.library()->isFavorite("live:10"));
        });
        connect(state.library(), &UserLibrary::favoritesChanged, this, [&] { seen << "favourites"; });
        connect(&state, &AppState::changed, this, [&] { seen << "changed"; });
        test::runSync(state.catalogState()->loader()->load());
        seen.removeAll("favourites"); // its place among the property signals is Qt's
        // The first "changed" is the load's start, the second its end.
        QCOMPARE(seen, QStringList({"changed", "catalogue, favourite 1", "changed"}));
        // The channel list must show the new favourite as well; row 0 is the server's only
        // channel.
        QVERIFY(state.catalogState()
                    ->channels()
                    ->data(state.catalogState()->channels()->index(0), ChannelListModel::IsFavoriteRole)
                    .toBool());
    }
};

QTEST_GUILESS_MAIN(TestAppStateLoads)
#include "test_app_state_loads.moc"
