/*
 * Runs the account commands of kivo-cli as separate processes and checks exit status, both output
 * streams and what is left in storage. Each test first creates a StateFixture, whose folders the
 * tool inherits through the environment, then prepares accounts, servers or blocked paths, and
 * then calls cli(). Successive cli() calls in one test share nothing but those stored files, so a
 * later call shows what an earlier one really saved. Where the tool's own output is not enough, a
 * TestState opens the same storage as the player would.
 */
#include "state_fixture.h"
#include "support/kivo_cli.h"
#include "support/test_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <httplib.h>

using namespace kivo;

namespace {

// Runs kivo-cli with this process's environment (the fixture's per-user folders).
test::CliRun cli(const QStringList& arguments) {
    return test::runKivoCli(arguments);
}

// Writes a playlist with a single channel into the fixture's folder and returns its path. The file
// is closed, and so flushed, when the local QFile goes out of scope, before the tool reads it.
QString writePlaylist(const QTemporaryDir& dir) {
    const QString path = dir.filePath("list.m3u");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#EXTM3U\n#EXTINF:-1 tvg-id=\"one\" group-title=\"News\",One\nhttp://127.0.0.1:9/one.ts\n");
    return path;
}

} // namespace

class TestProfileCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setApplicationNames(); }

    // One sequence on shared storage: two accounts are added, the first is chosen again and then
    // removed. The order matters, since each step's expected active account follows from the step
    // before.
    void addListUseRemove() {
        test::StateFixture fixture;
        const QString playlist = writePlaylist(fixture.home());

        const test::CliRun first = cli({"profile", "add", "m3u", "Home list", playlist, "--json"});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        const QJsonObject added = QJsonDocument::fromJson(first.out).object();
        QCOMPARE(added.value("name").toString(), QString("Home list"));
        QCOMPARE(added.value("m3uUrl").toString(), playlist);
        QCOMPARE(added.value("active").toBool(), true);
        // The id is text in the JSON but has to parse as a whole number; toLongLong() reports
        // failure through this flag.
        bool numeric = false;
        const qint64 id = added.value("id").toString().toLongLong(&numeric);
        QVERIFY(numeric);
        // The id is a creation time in milliseconds, so it must lie within 120000 ms, two minutes,
        // of now. The margin allows for a slow tool start.
        QVERIFY(qAbs(id - QDateTime::currentMSecsSinceEpoch()) < 120000);

        const test::CliRun second = cli(
            {"profile", "add", "m3u", "With guide", playlist, "--epg", "http://127.0.0.1:9/g.xml", "--json"});
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        const QString secondId = QJsonDocument::fromJson(second.out).object().value("id").toString();

        // The player sees what the tool stored.
        {
            // The inner scope closes this state before the next tool process changes the same
            // storage.
            test::TestState state;
            test::runSync(state.initStorage());
            QCOMPARE(state.profileState()->profiles().size(), 2);
            // Adding an account also makes it active, so the second one has taken over from the
            // first.
            QCOMPARE(state.profileState()->active()->id, secondId);
            QCOMPARE(state.profileState()->active()->epgUrl, QString("http://127.0.0.1:9/g.xml"));
        }

        const test::CliRun use = cli({"profile", "use", added.value("id").toString(), "--json"});
        QCOMPARE(use.exitCode, 0);
        const QJsonArray listed = QJsonDocument::fromJson(cli({"profile", "list", "--json"}).out).array();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0).toObject().value("id").toString(), secondId); // newest first
        QCOMPARE(listed.at(0).toObject().value("active").toBool(), false);
        QCOMPARE(listed.at(1).toObject().value("active").toBool(), true);

        const test::CliRun removed = cli({"profile", "remove", added.value("id").toString(), "--json"});
        QCOMPARE(removed.exitCode, 0);
        // Removing the active account hands over to the one that remains. Here "active" holds that
        // account's id as text, while in the add and list output it is a boolean.
        QCOMPARE(QJsonDocument::fromJson(removed.out).object().value("active").toString(), secondId);

        const test::CliRun unknown = cli({"profile", "use", "nope"});
        QCOMPARE(unknown.exitCode, 1);
        QCOMPARE(unknown.err, QString("There is no profile with the id nope.\n"));
    }

    void passwordsNeverShown() {
        test::StateFixture fixture;
        test::StateFixture::storeProfiles({IptvProfile{
            .id = "1", .name = "TV", .serverUrl = "http://tv", .username = "alice", .password = "s3cret"}});
        // The JSON and the plain listing are both checked, as a mask in one would not prove the
        // other.
        for (const QStringList& arguments :
             {QStringList{"profile", "list", "--json"}, QStringList{"profile", "list"}}) {
            const test::CliRun run = cli(arguments);
            QCOMPARE(run.exitCode, 0);
            QVERIFY(!run.out.contains("s3cret"));
        }
        const QJsonObject shown =
            QJsonDocument::fromJson(cli({"profile", "list", "--json"}).out).array().at(0).toObject();
        // The password key stays in the output with a fixed mask, so a reader can tell that one is
        // stored. The user name is shown in full.
        QCOMPARE(shown.value("password").toString(), QString("•••"));
        QCOMPARE(shown.value("username").toString(), QString("alice"));
        QCOMPARE(shown.value("active").toBool(), true);
    }

    void unreachableServerStoresNothing() {
        test::StateFixture fixture;
        int closedPort = 0;
        {
            // Starting a server yields a port number, and leaving the scope stops the server
            // again. The connection below is then refused at once, with no wait for a timeout.
            test::TestHttpServer server;
            closedPort = server.port();
        }
        const test::CliRun run = cli({"profile", "add", "xtream", "TV",
                                      QStringLiteral("127.0.0.1:%1").arg(closedPort), "alice", "s3cret"});
        QCOMPARE(run.exitCode, 1);
        // The sentence the add-account screen shows for the same failure.
        QCOMPARE(run.err,
                 QString("Could not reach the server. Check the address and the internet connection.\n"));
        // Neither part of the login may leak into the error text, which users tend to copy into
        // messages.
        QVERIFY(!run.err.contains("s3cret"));
        QVERIFY(!run.err.contains("alice"));
        // An empty array in Qt's indented JSON form is a bracket, a line break and a bracket;
        // trimmed() drops the final line break.
        QCOMPARE(cli({"profile", "list", "--json"}).out.trimmed(), QByteArray("[\n]"));
    }

    // The tool ends while the guide fetch that follows a successful add is running.
    void addXtreamWhileItsGuideIsStillLoading() {
        test::StateFixture fixture;
        test::TestHttpServer server;
        // One address serves both login and lists. Without an action it answers the login with
        // auth 1, for get_live_streams it gives one channel, and for other actions an empty list.
        server.route("/player_api.php", [](const httplib::Request& request) {
            if (request.get_param_value("action") == "get_live_streams")
                return test::Reply{.body = R"([{"stream_id":"1","name":"One"}])"};
            return test::Reply{.body = request.has_param("action") ? "[]" : R"({"user_info":{"auth":1}})"};
        });
        // The guide is held back for 3000 ms so that it is still on its way when the account has
        // been added.
        server.route("/xmltv.php",
                     test::Reply{.body = "<tv/>", .contentType = "application/xml", .delayMs = 3000});
        const test::CliRun run =
            cli({"profile", "add", "xtream", "TV", server.url(), "alice", "s3cret", "--json"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject added = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(added.value("password").toString(), QString("•••"));
        QCOMPARE(added.value("serverUrl").toString(), server.url());
        test::TestState state;
        test::runSync(state.initStorage());
        QCOMPARE(state.profileState()->profiles().size(), 1);
        // The real password must reach storage although the tool's output masks it; otherwise the
        // player could not log in.
        QCOMPARE(state.profileState()->profiles().at(0).password, QString("s3cret"));
    }

    // A choice or an account that cannot be written is said, with exit status 1, and
    // nothing is left half done. The settings file is made a folder, which no write
    // replaces whoever runs the tool (root too).
    void aSettingsFileThatCannotBeWrittenIsSaid() {
        test::StateFixture fixture;
        const QString playlist = writePlaylist(fixture.home());
        test::StateFixture::storeProfiles(
            {test::demoProfile("1", "First"), test::demoProfile("2", "Second")});
        // Comes after the accounts are stored and before the tool runs. mkpath() fails if a plain
        // file already has this name, so the check also confirms that the folder is really in
        // place.
        QVERIFY(QDir().mkpath(Preferences::filePath()));
        const QString sentence = "The account could not be saved: the settings file could not be written.\n";

        // Choosing an account has to write the settings file, so it fails even though account "1"
        // exists.
        const test::CliRun use = cli({"profile", "use", "1"});
        QCOMPARE(use.exitCode, 1);
        QCOMPARE(use.err, sentence);
        QVERIFY(use.out.isEmpty());

        const test::CliRun add = cli({"profile", "add", "m3u", "Home list", playlist});
        QCOMPARE(add.exitCode, 1);
        QCOMPARE(add.err, sentence);
        QVERIFY(add.out.isEmpty());
        // Still the two accounts from the start: the third was not left in the database when its
        // activation could not be saved.
        QCOMPARE(QJsonDocument::fromJson(cli({"profile", "list", "--json"}).out).array().size(), 2);
    }

    // A catalogue that cannot be kept for the player's next start is said, not left
    // silent; the account itself is stored. The kept folder's name is taken by a file.
    void aCatalogueThatCannotBeKeptIsSaid() {
        test::StateFixture fixture;
        const QString playlist = writePlaylist(fixture.home());
        // The cache location depends on the application names set in initTestCase(), so this path
        // matches the tool's only while both use the same names.
        const QString kept =
            QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath("kept");
        QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
        // An empty plain file under this name keeps a folder from being created there.
        QFile blocker(kept);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const test::CliRun add = cli({"profile", "add", "m3u", "Home list", playlist});
        // The status stays 0, since the account itself was added; the failed copy is only a
        // warning on the error stream.
        QCOMPARE(add.exitCode, 0);
        QVERIFY(add.out.startsWith("Added and made active: "));
        QCOMPARE(add.err,
                 QString("The catalogue could not be kept for the player's next start (its folder could not "
                         "be written), which loads it from the provider again.\n"));
    }

    // A database file its owner made read-only is listed, and a change is refused in words
    // without making the file writable.
    void aReadOnlyDatabaseIsListedAndLeftAsItIs() {
        test::StateFixture fixture;
        const QString playlist = writePlaylist(fixture.home());
        test::StateFixture::storeProfiles({test::demoProfile("1", "First")});
        const QString path = LocalCacheDb::databasePath();
        // Set after the account is stored, because this write would be refused afterwards.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser));

        const test::CliRun list = cli({"profile", "list"});
        QVERIFY2(list.exitCode == 0, qPrintable(list.err));
        QVERIFY(list.out.contains("First"));

        const test::CliRun add = cli({"profile", "add", "m3u", "Home list", playlist});
        QCOMPARE(add.exitCode, 1);
        QCOMPARE(
            add.err,
            QString("The account could not be saved: the database may only be read, so changes cannot be "
                    "saved.\n"));
        const test::CliRun remove = cli({"profile", "remove", "1"});
        QCOMPARE(remove.exitCode, 1);
        QCOMPARE(
            remove.err,
            QString("The account could not be removed: the database may only be read, so changes cannot be "
                    "saved.\n"));
        // The User flags differ in meaning between platforms, so they are masked out. What remains
        // must be exactly ReadOwner, which also rules out any added group or other permission.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner);
        // The refused add and the refused removal cancel out in neither direction: "First" is
        // still there and "Home list" is not, so the count is 1.
        QCOMPARE(QJsonDocument::fromJson(cli({"profile", "list", "--json"}).out).array().size(), 1);
    }

    void loginRefusalIsShownVerbatim() {
        test::StateFixture fixture;
        test::TestHttpServer server;
        // The server is reachable and answers with valid JSON; the refusal lies in auth 0 alone.
        // This keeps the case apart from the unreachable server above.
        server.route("/player_api.php", test::Reply{.body = R"({"user_info":{"auth":0}})"});
        const test::CliRun run = cli({"profile", "add", "xtream", "TV", server.url(), "alice", "wrong"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString("Login failed: check the username and password.\n"));
    }
};

QTEST_GUILESS_MAIN(TestProfileCli)
#include "test_profile_cli.moc"
