// A password that must never leave the database: it goes through every flow that handles
// an account (adding it, listing accounts, loading catalogues, guides and playlists, every
// way a server can fail) and is looked for in everything the program shows, prints, logs
// or writes.
#include "data/iptv_client_service.h"
#include "net/secrets.h"
#include "state/app_state.h"
#include "state/state_fixture.h"
#include "support/kivo_cli.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <httplib.h>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

// Letters and digits only: it reads the same percent-encoded, so no encoding hides it.
const QString canary = QStringLiteral("Cq7CanaryZx4");
// The account name is no secret here: the checks below look only for the password, so this may
// appear in output and file names.
const QString user = QStringLiteral("kivouser");

// Every kind of answer a provider may give, by name.
test::Reply answerFor(const std::string& mode, const httplib::Request& request, const QString& self) {
    // The failing modes are tested before the path, so they hit the login, the playlist and the
    // guide alike. A mode that matches none of them, such as "ok", "dead" or "tls", falls through
    // to the working provider further down.
    if (mode == "403")
        return {.status = 403, .body = "denied", .contentType = "text/html"};
    if (mode == "404")
        return {.status = 404, .body = "missing", .contentType = "text/html"};
    if (mode == "500")
        return {.status = 500, .body = "broken", .contentType = "text/html"};
    if (mode == "503")
        return {.status = 503, .body = "busy", .contentType = "text/html"};
    // Asks for a stop after 100 of the 50000 bytes, so the reader meets a transfer that ends early
    // instead of a complete but wrong answer.
    if (mode == "cut")
        return {.body = QByteArray(50000, '['), .cutAfterBytes = 100};
    if (mode == "drop")
        return {.dropConnection = true};
    // Redirects to the very address that was asked for, query included. The chain ends only when
    // the client gives up, and the password also travels in the Location header, where an error
    // about the redirect could quote it.
    if (mode == "loop")
        return {.status = 302, .location = (self + QString::fromStdString(request.target)).toUtf8()};
    // The password sits in the body itself, so an error message that quotes the answer it could
    // not parse would be caught.
    if (mode == "not json")
        return {.body = "<html>" + canary.toUtf8() + " is not shown</html>", .contentType = "text/html"};
    // Longer than the 300 ms receive timeout set in failuresInsideTheProgram, the one test that
    // uses this mode.
    if (mode == "slow")
        return {.body = "[]", .delayMs = 1500};
    // A working provider, whose guide and playlist carry the account like real ones.
    if (request.path == "/player_api.php") {
        // A missing parameter reads as an empty string in httplib, so a request without an action
        // takes the login answer below.
        const std::string action = request.get_param_value("action");
        if (action.empty())
            return {.body = R"({"user_info":{"auth":1}})"};
        // The logo is a local file address on purpose: failuresInsideTheProgram checks that a
        // channel's logo is either empty or starts with "http" once the catalogue is loaded.
        if (action == "get_live_streams")
            return {
                .body =
                    R"([{"stream_id":"7","name":"One","category_id":"1","stream_icon":"file:///etc/passwd"}])"};
        if (action == "get_live_categories")
            return {.body = R"([{"category_id":"1","category_name":"News"}])"};
        // Subtitle files under the account's own path, as some providers serve them.
        const QByteArray subtitle = "/subs/" + user.toUtf8() + "/" + canary.toUtf8() + "/en.srt";
        // Here a subtitle is a bare string in the list, while the film answer below wraps it in an
        // object with an address and a language. Both shapes bring the password in as part of a
        // path, not as a query value.
        if (action == "get_series_info")
            return {.body = R"({"episodes":{"1":[{"id":"9","episode_num":1,"title":"Pilot","subtitles":[")" +
                            subtitle + R"("]}]}})"};
        if (action == "get_vod_info")
            return {.body = R"({"info":{"subtitles":[{"url":")" + subtitle + R"(","lang":"en"}]}})"};
        // Other actions get valid JSON with nothing in it, so a catalogue can load with just the
        // one live channel.
        return {.body = "[]"};
    }
    if (request.path == "/get.php") {
        // The playlist holds the password in two forms: as a query value in the guide link of its
        // header, and as a path segment in the stream address.
        const QString stream = self + QStringLiteral("/live/%1/%2/7.ts").arg(user, canary);
        return {.body = "#EXTM3U url-tvg=\"" + self.toUtf8() + "/xmltv.php?username=" + user.toUtf8() +
                        "&password=" + canary.toUtf8() + "\"\n#EXTINF:-1,One\n" + stream.toUtf8() + "\n",
                .contentType = "audio/x-mpegurl"};
    }
    // The guide is missing even in the working mode, so a failed fetch of an address that carries
    // the password is part of the "ok" rows too.
    if (request.path == "/xmltv.php")
        return {.status = 404, .body = "no guide", .contentType = "text/html"};
    return {.status = 404, .body = "", .contentType = "text/html"};
}

// A provider whose behaviour a test picks by writing to *mode. The handler shares ownership of
// that string, so it stays valid for as long as the server can call the handler. The string has no
// lock: set it before the first request.
struct Provider {
    test::TestHttpServer server;
    std::shared_ptr<std::string> mode = std::make_shared<std::string>("ok");

    Provider() {
        const QString self = server.url();
        // The handler copies the pointer and the address instead of capturing this, so it does not
        // depend on the Provider object itself.
        server.fallback(
            [mode = mode, self](const httplib::Request& request) { return answerFor(*mode, request, self); });
    }
    QString playlist() const {
        return server.url(QStringLiteral("/get.php?username=%1&password=%2&type=m3u_plus").arg(user, canary));
    }
    QString guide() const {
        return server.url(QStringLiteral("/xmltv.php?username=%1&password=%2").arg(user, canary));
    }
};

// An address where nothing listens: the server picks a port and is gone at the end of the inner
// block, before the address is returned. Without that block it would still be answering while the
// address was built.
QString deadAddress() {
    int port = 0;
    {
        test::TestHttpServer gone;
        port = gone.port();
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Files that may hold the password: the database, and the catalogue files kept beside it.
bool mayHoldTheAccount(const QString& path) {
    // Matching the start of the name also covers the files SQLite keeps next to a database, such
    // as those ending in "-wal" or "-journal", which can hold the same rows.
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(QLatin1String("kivo_player_v1.sqlite")) || path.contains(QLatin1String("/kept/"));
}

// Everything the program's log would show, at its most verbose.
QStringList& logged() {
    static QStringList lines;
    return lines;
}
// Qt calls a message handler on the thread that logs, so each use of logged() has to hold this
// mutex.
QMutex& logMutex() {
    static QMutex mutex;
    return mutex;
}
// The handler that was installed before keepLogLine. It receives the forwarded lines and is put
// back when the test has finished loading.
QtMessageHandler previousHandler = nullptr;
void keepLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        // The lock ends with this block, before the line is forwarded. The mutex is not recursive,
        // so a previous handler that logged something itself would otherwise block on it.
        const QMutexLocker lock(&logMutex());
        logged().append(message);
    }
    // Debug lines are kept for the check but not passed on, which stops the test's own output from
    // filling up while all categories are on.
    if (previousHandler && type != QtDebugMsg)
        previousHandler(type, context, message);
}

} // namespace

// The tests share one folder and so one database: accounts added by one row are still there for
// the next. The order of rows and tests therefore matters wherever a list of profiles is read.
class TestCanary : public QObject {
    Q_OBJECT

    QTemporaryDir _temp;
    std::unique_ptr<test::StateFixture> _fixture;

    // Runs the command line tool with its files kept under _temp. Without input the shared helper
    // does the work; with input the process is started here, because the password has to be
    // written to its standard input. A run that is not over after 60 seconds returns an empty
    // CliRun.
    test::CliRun cli(const QStringList& arguments, const QByteArray& input = {},
                     bool passwordInEnvironment = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // StateFixture pointed the cache at its own folder. Moving the tool's cache and temporary
        // files under _temp puts them where verifyNoFileHoldsIt looks.
        environment.insert(QStringLiteral("TMPDIR"), _temp.filePath(QStringLiteral("tmp")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), _temp.filePath(QStringLiteral("cache")));
        // Turns on each logging category in the tool, debug level included, so its error output
        // holds the most it can say.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*=true"));
        if (passwordInEnvironment)
            environment.insert(QStringLiteral("KIVO_PASSWORD"), canary);
        if (input.isEmpty())
            return test::runKivoCli(arguments, environment);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("KIVO_CLI"), arguments);
        process.write(input);
        // Ends the tool's input once the written bytes are out. A tool that reads to the end of
        // its input would otherwise wait until the time limit.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return {};
        return {process.exitCode(), process.readAllStandardOutput(),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // QVERIFY2 returns from this function only: a leak marks the test as failed, but the caller
    // goes on with its remaining commands.
    static void verifyClean(const test::CliRun& run, const QString& what) {
        // Just a negative code counts as a failure. The tool may well exit with an error here,
        // since many callers give it a provider that is meant to fail.
        QVERIFY2(run.exitCode >= 0, qPrintable(what + QStringLiteral(": did not finish")));
        QVERIFY2(!run.out.contains(canary.toUtf8()),
                 qPrintable(what + QStringLiteral(" printed: ") + QString::fromUtf8(run.out)));
        QVERIFY2(!run.err.contains(canary), qPrintable(what + QStringLiteral(" said: ") + run.err));
    }

    // Reads the raw bytes of what the runs left under _temp, hidden files and subfolders included,
    // apart from the files that are allowed to hold the account.
    void verifyNoFileHoldsIt() {
        for (QDirIterator it(_temp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (mayHoldTheAccount(path))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(canary.toUtf8()), qPrintable(path));
        }
    }

private slots:
    void initTestCase() {
        test::setApplicationNames();
        QVERIFY(_temp.isValid());
        // The tool gets this folder as TMPDIR, and a temporary file cannot be created in a folder
        // that does not exist.
        QDir().mkpath(_temp.filePath(QStringLiteral("tmp")));
        _fixture = std::make_unique<test::StateFixture>();
        // These lines must follow the fixture, whose constructor sets the same two variables to
        // its own folder. In the other order the database and preferences would land outside the
        // folder that is scanned.
        qputenv("XDG_DATA_HOME", _temp.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", _temp.filePath(QStringLiteral("config")).toUtf8());
    }

    // The account is added with the password kept out of the process list, then shown.
    void addingAndListing_data() {
        // Each value picks a branch in the test below; "m3u" is the one that takes the final else.
        QTest::addColumn<QString>("how");
        QTest::newRow("standard input") << "stdin";
        QTest::newRow("environment") << "environment";
        QTest::newRow("server address with user info") << "user info";
        // Last: its provider's addresses are compared below.
        QTest::newRow("playlist link") << "m3u";
    }
    void addingAndListing() {
        QFETCH(QString, how);
        Provider provider;
        test::CliRun added;
        if (how == QLatin1String("stdin"))
            added = cli(
                {"profile", "add", "xtream", "TV", provider.server.url(), user, "--password-stdin", "--json"},
                canary.toUtf8() + "\n");
        else if (how == QLatin1String("environment"))
            added = cli({"profile", "add", "xtream", "TV", provider.server.url(), user, "--json"}, {}, true);
        else if (how == QLatin1String("user info"))
            added = cli({"profile", "add", "xtream", "TV",
                         QString(provider.server.url())
                             .replace(QLatin1String("://"), QStringLiteral("://%1:%2@").arg(user, canary)),
                         user, "--password-stdin", "--json"},
                        canary.toUtf8() + "\n");
        else
            added = cli(
                {"profile", "add", "m3u", "List", provider.playlist(), "--epg", provider.guide(), "--json"});
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        verifyClean(added, how);
        // The server saw the password: it went where it belongs.
        bool sent = false;
        for (const test::Seen& seen : provider.server.requests())
            sent = sent || QString::fromStdString(seen.query).contains(canary);
        // Without this, a tool that lost the password on the way would pass the output checks for
        // the wrong reason.
        QVERIFY(sent);

        for (const QStringList& arguments :
             {QStringList{"profile", "list", "--json"}, QStringList{"profile", "list"}}) {
            const test::CliRun listed = cli(arguments);
            QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
            verifyClean(listed, arguments.join(QLatin1Char(' ')));
        }
        const QJsonArray profiles = QJsonDocument::fromJson(cli({"profile", "list", "--json"}).out).array();
        // An empty list would skip the loop below and check nothing.
        QVERIFY(!profiles.isEmpty());
        for (const QJsonValue& profile : profiles) {
            const QJsonObject object = profile.toObject();
            // One profile shown by its id, as the player keeps it too.
            const QString id = object.value("id").toString();
            for (const QStringList& arguments : {QStringList{"profile", "show", id, "--json"},
                                                 QStringList{"profile", "show", id, "--kept", "--json"},
                                                 QStringList{"profile", "show", id}}) {
                const test::CliRun shown = cli(arguments);
                QVERIFY2(shown.exitCode == 0, qPrintable(shown.err));
                verifyClean(shown, arguments.join(QLatin1Char(' ')));
            }
            // The list also holds the accounts of earlier rows, each added with its own Provider.
            // Only the last row adds a playlist, so the one found here belongs to this provider
            // and its addresses can be compared.
            if (object.value("type").toString() == QLatin1String("m3u")) {
                QCOMPARE(object.value("m3uUrl").toString(), maskAddress(provider.playlist()));
                QCOMPARE(object.value("epgUrl").toString(), maskAddress(provider.guide()));
            }
        }
        verifyNoFileHoldsIt();
    }

    void passwordOptionsAreChecked() {
        Provider provider;
        // Neither an argument, nor standard input, nor the environment: the usage says how.
        const test::CliRun none = cli({"profile", "add", "xtream", "TV", provider.server.url(), user});
        QCOMPARE(none.exitCode, 1);
        QVERIFY2(none.err.contains("--password-stdin"), qPrintable(none.err));
        // The missing password is noticed before anything is sent.
        QVERIFY(provider.server.requests().empty());
    }

    // Every way a provider can fail, through every command that loads from it.
    void failuresThroughTheTool_data() {
        // "dead" and "tls" mean nothing to answerFor: they change the address the commands are
        // given, not the answer.
        QTest::addColumn<QString>("mode");
        for (const char* mode :
             {"ok", "403", "404", "500", "503", "cut", "drop", "loop", "not json", "dead", "tls"})
            QTest::newRow(mode) << QString::fromLatin1(mode);
    }
    void failuresThroughTheTool() {
        QFETCH(QString, mode);
        Provider provider;
        *provider.mode = mode.toStdString();
        // The address the commands use. For "dead" it is a port nobody listens on; for "tls" it is
        // https on a port that speaks plain HTTP, so the handshake cannot succeed.
        QString server = provider.server.url();
        if (mode == QLatin1String("dead"))
            server = deadAddress();
        else if (mode == QLatin1String("tls"))
            server = QStringLiteral("https://127.0.0.1:%1").arg(provider.server.port());
        // The provider builds its links from its own address, so they are moved to the one under
        // test. In modes that keep the address the replacement changes nothing.
        const QString playlist = QString(provider.playlist()).replace(provider.server.url(), server);
        const QString guide = QString(provider.guide()).replace(provider.server.url(), server);
        const QString withUserInfo =
            QString(server).replace(QLatin1String("://"), QStringLiteral("://%1:%2@").arg(user, canary));
        const QList<QStringList> runs{
            {"catalog", "xtream", server, user, canary, "--epg", guide},
            {"catalog", "xtream", withUserInfo, user, canary, "--json"},
            {"catalog", "m3u", playlist, "--epg", guide, "--json"},
            {"catalog", "m3u", playlist},
            {"guide", guide},
        };
        for (const QStringList& arguments : runs)
            verifyClean(cli(arguments), arguments.mid(0, 2).join(QLatin1Char(' ')));
        // The commands that take the password off the command line: standard input and
        // the environment, each in both output forms.
        const QList<QStringList> quiet{
            {"catalog", "xtream", server, user, "--json"},  {"catalog", "xtream", server, user},
            {"series", server, user, "3", "--json"},        {"series", server, user, "3"},
            {"vod-subtitles", server, user, "5", "--json"}, {"vod-subtitles", server, user, "5"},
        };
        // The commands above have already sent the password to this server. Remembering the count
        // leaves only the requests of the quiet commands to be looked at.
        const size_t before = provider.server.requests().size();
        for (const QStringList& arguments : quiet) {
            verifyClean(cli(arguments + QStringList{"--password-stdin"}, canary.toUtf8() + "\n"),
                        arguments.join(QLatin1Char(' ')) + QStringLiteral(" --password-stdin"));
            verifyClean(cli(arguments, {}, true),
                        arguments.join(QLatin1Char(' ')) + QStringLiteral(" (KIVO_PASSWORD)"));
        }
        if (mode == QLatin1String("ok")) {
            // They did reach the server with it.
            int sent = 0;
            const std::vector<test::Seen> seen = provider.server.requests();
            for (size_t i = before; i < seen.size(); ++i)
                sent += QString::fromStdString(seen[i].query).contains(canary);
            // Six commands, each run once with standard input and once with the environment, must
            // give at least 12 requests with the password in the query. Only the working mode can
            // ask for this: with "dead", for one, nothing reaches the server.
            QVERIFY2(sent >= 2 * quiet.size(), qPrintable(QString::number(sent)));
        }
        // Whether the tool stores or refuses an account from a failing provider is left open; only
        // its output and the files it leaves are checked.
        verifyClean(
            cli({"profile", "add", "xtream", "TV", server, user, "--password-stdin"}, canary.toUtf8() + "\n"),
            QStringLiteral("profile add"));
        verifyClean(cli({"profile", "add", "m3u", "List", playlist, "--epg", guide}),
                    QStringLiteral("profile add m3u"));
        verifyNoFileHoldsIt();
    }

    // The same failures inside the program: its messages and its log, every category on.
    void failuresInsideTheProgram_data() {
        // The same modes as for the tool plus "slow", which needs the short timeout that can be
        // set on a client made here.
        QTest::addColumn<QString>("mode");
        for (const char* mode :
             {"ok", "403", "404", "500", "503", "cut", "drop", "loop", "not json", "slow", "dead", "tls"})
            QTest::newRow(mode) << QString::fromLatin1(mode);
    }
    void failuresInsideTheProgram() {
        QFETCH(QString, mode);
        QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
        {
            const QMutexLocker lock(&logMutex());
            // Lines from the row before would otherwise be checked again and blamed on this mode.
            logged().clear();
        }
        // Installed before the provider and the client exist, so what they log while being set up
        // is kept as well.
        previousHandler = qInstallMessageHandler(keepLogLine);
        Provider provider;
        *provider.mode = mode.toStdString();
        QString server = provider.server.url();
        if (mode == QLatin1String("dead"))
            server = deadAddress();
        else if (mode == QLatin1String("tls"))
            server = QStringLiteral("https://127.0.0.1:%1").arg(provider.server.port());
        CatalogClientLimits limits;
        // Short enough for the 1500 ms answer of "slow" to run into it.
        limits.receiveTimeout = 300ms;
        IptvClientService client(limits);
        const QList<IptvProfile> profiles{
            {.id = "x",
             .name = "TV",
             .type = PlaylistProfileType::xtream,
             .serverUrl = server,
             .username = user,
             .password = canary,
             .epgUrl = QString(provider.guide()).replace(provider.server.url(), server)},
            {.id = "m",
             .name = "List",
             .type = PlaylistProfileType::m3u,
             .m3uUrl = QString(provider.playlist()).replace(provider.server.url(), server),
             .epgUrl = QString(provider.guide()).replace(provider.server.url(), server)},
        };
        // Failure messages are collected and checked after both profiles have been tried. A load
        // that succeeds adds nothing.
        QStringList shown;
        for (const IptvProfile& profile : profiles) {
            try {
                const CatalogSnapshot snapshot = test::runSync(client.loadProfileCatalog(profile));
                for (const LiveChannelItem& channel : snapshot.liveChannels)
                    QVERIFY2(channel.logoUrl.isEmpty() || channel.logoUrl.startsWith(QLatin1String("http")),
                             qPrintable(channel.logoUrl));
            } catch (...) {
                shown << CatalogLoader::failureMessage(std::current_exception(), profile);
            }
        }
        // Put back before the mutex is taken below: a line logged by this thread while it holds
        // the mutex would otherwise wait on itself in keepLogLine.
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
        for (const QString& message : shown) {
            QVERIFY2(!message.contains(canary), qPrintable(message));
            // A provider's failure must also not be presented as a fault of the program.
            QVERIFY2(!message.contains(QLatin1String("Internal problem")), qPrintable(message));
        }
        const QMutexLocker lock(&logMutex());
        for (const QString& line : logged()) {
            QVERIFY2(!line.contains(canary), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("Internal problem")), qPrintable(line));
        }
    }
};

// Supplies a main() with a QCoreApplication, so the tests run without a display. The moc file is
// included because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCanary)
#include "test_canary.moc"
