/*
 * Checks how the remote configuration document is read, how it closes the gate or raises a notice,
 * and how it is fetched and cached. The first tests call RemoteConfig directly with text. The
 * later ones store a cached document, start a TestState that applies it, and then let refresh()
 * fetch a new one from a local server. The preference and the environment variable with the
 * server's address are set before the state is created. A document takes effect only when it could
 * also be stored, so memory and the next start agree.
 */
#include "base/build_settings.h"
#include "state/remote_config.h"
#include "state_fixture.h"
#include "support/test_http_server.h"

#include <QSignalSpy>

using namespace kivo;

// Documents holding "//" are plain string literals: moc reads "//" inside a raw
// string as the start of a comment and then finds no class.
class TestRemoteConfig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setApplicationNames(); }

    // Each row gives a document and the four values read from it. Bad input never fails: a number
    // that cannot be read becomes 0, a missing address becomes the default one, and a missing
    // message becomes empty.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("minBuild");
        QTest::addColumn<qint64>("latestBuild");
        QTest::addColumn<QString>("updateUrl");
        QTest::addColumn<QString>("message");
        const QString fallback = settings::defaultUpdateUrl();
        QTest::newRow("number") << R"({"minBuild":5,"latestBuild":6})" << 5LL << 6LL << fallback << "";
        // Fractions are cut off, not rounded: 6.9 gives 6.
        QTest::newRow("fraction dropped")
            << R"({"minBuild":5.0,"latestBuild":6.9})" << 5LL << 6LL << fallback << "";
        // Cutting goes towards zero, so -1.5 gives -1 and not -2.
        QTest::newRow("negative fraction") << R"({"minBuild":-1.5})" << -1LL << 0LL << fallback << "";
        // Numbers in quotes count too, and spaces around them are ignored.
        QTest::newRow("text number") << R"({"minBuild":"5","latestBuild":" 7 "})" << 5LL << 7LL << fallback
                                     << "";
        // Text has to be a whole number: "5.0" in quotes gives 0, while the bare number 5.0 above
        // gives 5.
        QTest::newRow("text not a number")
            << R"({"minBuild":"abc","latestBuild":"5.0"})" << 0LL << 0LL << fallback << "";
        QTest::newRow("other types") << R"({"minBuild":true,"latestBuild":null})" << 0LL << 0LL << fallback
                                     << "";
        // The unknown key "x" is ignored, so a document may carry keys this build does not know.
        QTest::newRow("all keys")
            << "{\"minBuild\":1,\"latestBuild\":9,\"updateUrl\":\"https://u/x\",\"message\":\"Hi\",\"x\":1}"
            << 1LL << 9LL << "https://u/x"
            << "Hi";
        QTest::newRow("texts from numbers") << R"({"updateUrl":12,"message":3.5})" << 0LL << 0LL << "12"
                                            << "3.5";
        QTest::newRow("missing keys") << "{}" << 0LL << 0LL << fallback << "";
        QTest::newRow("not json") << "<html>" << 0LL << 0LL << fallback << "";
        QTest::newRow("not an object") << "[5]" << 0LL << 0LL << fallback << "";
        QTest::newRow("empty") << "" << 0LL << 0LL << fallback << "";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(qint64, minBuild);
        QFETCH(qint64, latestBuild);
        QFETCH(QString, updateUrl);
        QFETCH(QString, message);
        // Compares the whole structure at once, so a wrong value in any of its four fields fails
        // the row.
        QCOMPARE(RemoteConfig::parse(text), (RemoteConfig{.minBuild = minBuild,
                                                          .latestBuild = latestBuild,
                                                          .updateUrl = updateUrl,
                                                          .message = message}));
    }

    // The rows fit a build number of 4 only: a minBuild of 4 is still accepted, while 5 retires
    // the build. Raising settings::appBuildNumber means changing these rows as well.
    void gateAndNotice_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("retired");
        QTest::addColumn<QString>("notice");
        QTest::newRow("current") << R"({"minBuild":4,"latestBuild":4})" << false << "";
        QTest::newRow("retired") << R"({"minBuild":5})" << true << "";
        QTest::newRow("newer build") << "{\"latestBuild\":5,\"updateUrl\":\"https://u\"}" << false
                                     << "A new version of Kivo Player is available: https://u";
        QTest::newRow("message alone")
            << R"({"latestBuild":0,"message":"Maintenance tonight"})" << false << "Maintenance tonight";
        // A message replaces the standard sentence even when latestBuild also announces a newer
        // build.
        QTest::newRow("message wins") << R"({"latestBuild":8,"message":"M"})" << false << "M";
    }
    void gateAndNotice() {
        QFETCH(QString, text);
        QFETCH(bool, retired);
        QFETCH(QString, notice);
        const RemoteConfig config = RemoteConfig::parse(text);
        QCOMPARE(config.retires(settings::appBuildNumber), retired);
        // An empty expected notice means that there is none, so the text is compared only in the
        // other rows.
        QCOMPARE(config.hasNotice(settings::appBuildNumber), !notice.isEmpty());
        if (!notice.isEmpty())
            QCOMPARE(config.noticeText(), notice);
    }

    void updateScreenNamesTheAddress() {
        const RemoteConfig config =
            RemoteConfig::parse("{\"minBuild\":5,\"updateUrl\":\"https://kivo/get\"}");
        QCOMPARE(
            config.updateScreenText(),
            QString(
                "This version is no longer supported. Download the new version from https://kivo/get"));
        QCOMPARE(RemoteConfig::updateTitle(), QString("Please update Kivo Player"));
    }

    // The fetched document replaces the configuration, is cached verbatim and
    // notifies; an empty body changes nothing; a body that is not JSON still counts.
    void refresh_data() {
        // gateClosed and cached are the expected results. The cached document has a minBuild of 7,
        // so an answer that is ignored leaves the gate closed, and one that is accepted closes it
        // only with a minBuild above the current build.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("gateClosed");
        QTest::addColumn<bool>("cached");
        QTest::newRow("number 5") << QByteArray(R"({"minBuild":5})") << 200 << true << true;
        QTest::newRow("number 5.0") << QByteArray(R"({"minBuild":5.0})") << 200 << true << true;
        QTest::newRow("text 5") << QByteArray(R"({"minBuild":"5"})") << 200 << true << true;
        QTest::newRow("text abc") << QByteArray(R"({"minBuild":"abc"})") << 200 << false << true;
        QTest::newRow("4") << QByteArray(R"({"minBuild":4})") << 200 << false << true;
        // This text holds no readable values, so the defaults apply and the gate opens, yet it is
        // cached like any other body.
        QTest::newRow("not json") << QByteArray("<html>oops</html>") << 200 << false << true;
        QTest::newRow("empty body") << QByteArray() << 200 << true << false;
        // The body alone would open the gate with minBuild 0; a gate that stays closed proves that
        // the status was looked at first.
        QTest::newRow("error status") << QByteArray(R"({"minBuild":0})") << 500 << true << false;
        // A configuration is a few hundred bytes; a huge answer is not one.
        QTest::newRow("larger than 1 MiB")
            << QByteArray(R"({"minBuild":0,"message":")") + QByteArray(1100000, 'x') + QByteArray(R"("})")
            << 200 << true << false;
    }
    void refresh() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, gateClosed);
        QFETCH(bool, cached);
        test::StateFixture fixture;
        // The previous run cached a document that closes the gate.
        const QString previous = R"({"minBuild":7,"message":"old"})";
        // Has to be stored before the state starts, since the state reads the cached document in
        // initStorage().
        test::StateFixture::storePreference(Preferences::remoteConfigKey, previous);
        test::TestHttpServer server;
        server.route("/kivo-player/config.json", test::Reply{.status = status, .body = body});
        qputenv("KIVO_REMOTE_CONFIG_URL", server.url("/kivo-player/config.json").toUtf8());

        test::TestState state;
        test::runSync(state.initStorage()); // applies the cached document
        QVERIFY(state.remoteState()->updateRequired());
        // Attached only after the cached document is applied, so it counts the signals of
        // refresh() alone.
        QSignalSpy changed(&state, &AppState::changed);
        test::runSync(state.remoteState()->refresh());
        QCOMPARE(state.remoteState()->updateRequired(), gateClosed);
        // The fixture holds no account, so an open gate leads to the screen for adding one.
        QCOMPARE(state.rootScreen(),
                 gateClosed ? AppState::RootScreen::Update : AppState::RootScreen::AddAccount);
        QCOMPARE(changed.size(), cached ? 1 : 0);
        // A new Preferences object reads the stored value, not the state's copy in memory.
        const QString stored = Preferences().textValue(Preferences::remoteConfigKey).value_or(QString());
        QCOMPARE(stored, cached ? QString::fromUtf8(body) : previous);
    }

    // The fetched document cannot be stored: the configuration in force stays, as it
    // would at the next start.
    void aDocumentThatCannotBeStoredChangesNothing() {
        test::StateFixture fixture;
        test::StateFixture::storePreference(Preferences::remoteConfigKey,
                                            R"({"minBuild":7,"message":"old"})");
        test::TestHttpServer server;
        server.route("/kivo-player/config.json", test::Reply{.body = R"({"minBuild":0,"message":"new"})"});
        qputenv("KIVO_REMOTE_CONFIG_URL", server.url("/kivo-player/config.json").toUtf8());
        test::TestState state;
        // Must run while the settings file is still readable, otherwise there would be no old
        // configuration to keep.
        test::runSync(state.initStorage());
        // The preference file can no longer be written: a folder takes its place.
        QVERIFY(QFile::remove(Preferences::filePath()));
        QVERIFY(QDir().mkpath(Preferences::filePath()));
        QSignalSpy changed(&state, &AppState::changed);
        test::runSync(state.remoteState()->refresh());
        QCOMPARE(changed.size(), 0);
        // The fetched document has minBuild 0 and the message "new". The old 7 and "old" show that
        // neither part of it was taken over.
        QCOMPARE(state.remoteState()->remote().minBuild, 7);
        QCOMPARE(state.remoteState()->updateNotice(), QString("old"));
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Update);
    }

    void cachedDocumentDecidesTheGateOffline() {
        test::StateFixture fixture;
        test::StateFixture::storePreference(Preferences::remoteConfigKey,
                                            "{\"minBuild\":\"5\",\"updateUrl\":\"https://u/new\"}");
        test::TestState state;
        // Connected before init(), so that a short visit to another screen during the start would
        // be counted too.
        QSignalSpy root(&state, &AppState::rootScreenChanged);
        test::runSync(state.init());
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Update);
        QCOMPARE(root.size(), 1); // straight from the splash to the update screen
        QCOMPARE(state.remoteState()->updateScreenText(),
                 QString("This version is no longer supported. Download the new version from https://u/new"));
        // Waits until the state has no work left, so the check after it also covers the outcome of
        // the fetch.
        QVERIFY(test::settle(state)); // the fetch has failed, and changed nothing
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Update);
    }

    void storedDocumentIsKeptVerbatim() {
        test::StateFixture fixture;
        // Line breaks, semicolons, an equals sign, quotes, backslashes and a letter outside ASCII
        // are all characters that a text settings file may have to escape. Each must come back
        // unchanged.
        const QByteArray body =
            "{\n  \"message\": \"Nouvelle version ; \\\"bientôt\\\" = ok\",\n  \"latestBuild\": 5\n}\n";
        test::TestHttpServer server;
        server.route("/kivo-player/config.json", test::Reply{.body = body});
        qputenv("KIVO_REMOTE_CONFIG_URL", server.url("/kivo-player/config.json").toUtf8());
        {
            // The state is gone before the value is read below, so the comparison sees only what
            // was written to disk.
            test::TestState state;
            test::runSync(state.initStorage());
            test::runSync(state.remoteState()->refresh());
            QCOMPARE(state.remoteState()->updateNotice(),
                     QString::fromUtf8("Nouvelle version ; \"bientôt\" = ok"));
        }
        // Comparing the optional itself also fails when the key is missing, which value_or() would
        // hide behind an empty text.
        QCOMPARE(Preferences().textValue(Preferences::remoteConfigKey),
                 std::optional(QString::fromUtf8(body)));
    }
};

QTEST_GUILESS_MAIN(TestRemoteConfig)
#include "test_remote_config.moc"
