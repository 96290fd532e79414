// kivo-cli catchup: the archive addresses of a past programme, through the real tool
// against a local Xtream server and a playlist with its guide.
#include "support/kivo_cli.h"
#include "support/test_http_server.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>
#include <httplib.h>

using kivo::test::runKivoCli;

namespace {

// A programme that ended an hour ago (50 minutes long, on a whole minute).
QDateTime pastStart() {
    // The start lies three hours back; with the 50 minutes the callers give it, the programme
    // ended over two hours ago. Taking off now % 60 drops the seconds, since the archive addresses
    // carry only hours and minutes.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(now - now % 60 - 3 * 3600, QTimeZone::utc());
}

// The Z is written as plain text and converts nothing, so the start must already be in UTC, as
// pastStart() returns it.
QString startArgument(const QDateTime& start) {
    return start.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QByteArray number(qint64 value) {
    return QByteArray::number(value);
}

// An Xtream server in Berlin with two channels: 1 keeps two days, 2 keeps none.
void serveXtream(kivo::test::TestHttpServer& server, const QDateTime& start) {
    // The handler outlives this call and answers while the tool runs, so it captures the seconds
    // by value and keeps no reference to start.
    const qint64 from = start.toSecsSinceEpoch();
    server.route("/player_api.php", [from](const httplib::Request& request) {
        // The password is checked before the action, so a wrong one gets the refused login
        // whatever is asked for.
        if (request.get_param_value("password") != "s3cret")
            return kivo::test::Reply{.body = R"({"user_info":{"auth":0}})"};
        const std::string action = request.get_param_value("action");
        // A request without an action is the login. Its answer carries the time zone in which the
        // archive addresses must write the start.
        if (action.empty())
            return kivo::test::Reply{
                .body = R"({"user_info":{"auth":1},"server_info":{"timezone":"Europe/Berlin"}})"};
        // Stream 2 has neither archive field, which is how a channel without catch-up looks here.
        // Any other number, such as 9, is simply absent from the list.
        if (action == "get_live_streams")
            return kivo::test::Reply{.body =
                                         R"([{"stream_id":1,"name":"Archive One","tv_archive":1,)"
                                         R"("tv_archive_duration":2},{"stream_id":2,"name":"Live Only"}])"};
        // Two programmes back to back: the first runs from the start to 3000 seconds after it and
        // is kept, the second from 3000 to 6000 and is not. The second is over as well, so only
        // its has_archive of 0 can rule it out.
        if (action == "get_simple_data_table")
            return kivo::test::Reply{
                .body = R"({"epg_listings":[{"title":"TmV3cw==","start_timestamp":")" + number(from) +
                        R"(","stop_timestamp":")" + number(from + 50 * 60) +
                        R"(","has_archive":1},{"title":"Gone","start_timestamp":")" + number(from + 3000) +
                        R"(","stop_timestamp":")" + number(from + 6000) + R"(","has_archive":0}]})"};
        // An action the tool is not expected to use fails with 404 instead of passing unnoticed.
        return kivo::test::Reply{.status = 404, .body = "{}"};
    });
}

} // namespace

// The tests start the tool with arguments and judge it by its exit code, stdout and stderr alone.
// The Xtream tests give it a local server, the M3U test two files in a temporary directory.
class TestCatchupCli : public QObject {
    Q_OBJECT

private slots:
    void xtreamAddressesInOrder() {
        kivo::test::TestHttpServer server;
        const QDateTime start = pastStart();
        serveXtream(server, start);
        // The expected wall clock is worked out from the zone, not from a fixed offset: the start
        // moves with the day of the run, and Berlin is one hour ahead of UTC in winter and two in
        // summer.
        const QString berlin = start.toTimeZone(QTimeZone(QByteArray("Europe/Berlin")))
                                   .toString(QStringLiteral("yyyy-MM-dd:HH-mm"));
        const QStringList arguments{"catchup", "xtream", server.url(),        "alice",
                                    "s3cret",  "1",      startArgument(start)};

        // With --raw the addresses come whole, so they can be compared to the letter. The order
        // counts too: it is the order in which the forms are to be tried. The 50 is the length in
        // minutes, from 3000 seconds.
        const kivo::test::CliRun raw = runKivoCli(arguments + QStringList{"--raw"});
        QCOMPARE(raw.exitCode, 0);
        const QString base = server.url();
        QCOMPARE(
            QString::fromUtf8(raw.out).split('\n', Qt::SkipEmptyParts),
            (QStringList{base + "/timeshift/alice/s3cret/50/" + berlin + "/1.ts",
                         base + "/timeshift/alice/s3cret/50/" + berlin + "/1.m3u8",
                         base + "/timeshifts/alice/s3cret/50/1/" + berlin + ".ts",
                         base + "/streaming/timeshift.php?username=alice&password=s3cret&stream=1&start=" +
                             berlin + "&duration=50"}));

        const kivo::test::CliRun masked = runKivoCli(arguments);
        QCOMPARE(masked.exitCode, 0);
        const QStringList lines = QString::fromUtf8(masked.out).split('\n', Qt::SkipEmptyParts);
        // The count comes first, because the loop below would pass on empty output.
        QCOMPARE(lines.size(), 4);
        for (const QString& line : lines) {
            QVERIFY2(!line.contains("alice") && !line.contains("s3cret"), qPrintable(line));
            // Masking must spare the start, or the line would no longer tell which programme it is
            // for.
            QVERIFY2(line.contains(berlin), qPrintable(line));
        }
    }

    void xtreamRefusals_data() {
        QTest::addColumn<QString>("streamId");
        QTest::addColumn<int>("startAfter"); // seconds after pastStart()
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a channel without catch-up") << "2" << 0 << "s3cret"
                                                    << "Live Only has no catch-up.";
        QTest::newRow("no such stream") << "9" << 0 << "s3cret"
                                        << "The server has no live stream 9.";
        // One minute after the first programme starts it is still running, but a start has to
        // match a listing. The expected text stops at "starts at", so the row need not know the
        // time that follows.
        QTest::newRow("no programme starts then") << "1" << 60 << "s3cret"
                                                  << "No programme of Archive One starts at";
        // 3000 seconds is where the second listing starts, the one with has_archive 0.
        QTest::newRow("the listing says it is gone") << "1" << 3000 << "s3cret"
                                                     << "is not in the archive";
        QTest::newRow("a refused login") << "1" << 0 << "wrong"
                                         << "Login failed: check the username and password.";
    }
    void xtreamRefusals() {
        QFETCH(QString, streamId);
        QFETCH(int, startAfter);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        kivo::test::TestHttpServer server;
        const QDateTime start = pastStart();
        serveXtream(server, start);
        const kivo::test::CliRun run = runKivoCli({"catchup", "xtream", server.url(), "alice", password,
                                                   streamId, startArgument(start.addSecs(startAfter))});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        // On a refusal stdout stays empty, so a caller reading addresses from it never takes the
        // reason for one.
        QVERIFY(run.out.isEmpty());
    }

    void m3uAddress_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected"); // stdout, or the reason on stderr
        QTest::addColumn<bool>("raw");
        const QString utc = QString::number(pastStart().toSecsSinceEpoch());
        // The same channel twice, differing only in --raw: the token is hidden or shown, while the
        // appended utc is readable both times.
        QTest::newRow("by tvg-id, masked")
            << "one.de" << 0 << "http://a/live/one.m3u8?token=•••&utc=" + utc << false;
        QTest::newRow("by tvg-id, whole")
            << "one.de" << 0 << "http://a/live/one.m3u8?token=t0k&utc=" + utc << true;
        // Found by its display name, as its tvg-id is two.de. The file name index takes the start
        // and the length in seconds, 50 * 60 = 3000. Nothing in this address needs masking.
        QTest::newRow("by name") << "Flussonic Two" << 0 << "http://f/two/index-" + utc + "-3000.m3u8"
                                 << false;
        QTest::newRow("a channel without catch-up") << "three.de" << 1 << "Three has no catch-up." << false;
        QTest::newRow("no such channel") << "four.de" << 1 << "The playlist has no channel four.de." << false;
    }
    void m3uAddress() {
        QFETCH(QString, channel);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        QFETCH(bool, raw);
        QTemporaryDir dir;
        const QDateTime start = pastStart();
        // XMLTV times carry their own offset; toUTC() makes the digits agree with the +0000
        // written after them.
        const auto xmltvTime = [](const QDateTime& at) {
            return at.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
        };
        QFile guide(dir.filePath("guide.xml"));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        QByteArray programmes;
        // three.de gets a past programme too, so its refusal can only come from the playlist
        // entry, which has no catch-up attributes.
        for (const char* id : {"one.de", "two.de", "three.de"})
            programmes += QByteArray("<programme channel=\"") + id + "\" start=\"" + xmltvTime(start) +
                          "\" stop=\"" + xmltvTime(start.addSecs(3000)) +
                          "\"><title>Past</title></programme>\n";
        guide.write("<?xml version=\"1.0\"?>\n<tv>\n" + programmes + "</tv>\n");
        // Closing writes out what is still buffered; the tool opens the file by name and would
        // otherwise find it short.
        guide.close();
        QFile playlist(dir.filePath("list.m3u"));
        QVERIFY(playlist.open(QIODevice::WriteOnly));
        // The source of one.de begins with & because its live address already has a query, and
        // append joins the two as they stand.
        playlist.write("#EXTM3U\n"
                       "#EXTINF:-1 tvg-id=\"one.de\" catchup=\"append\" catchup-source=\"&utc={utc}\",One\n"
                       "http://a/live/one.m3u8?token=t0k\n"
                       "#EXTINF:-1 tvg-id=\"two.de\" catchup=\"flussonic\" catchup-days=\"3\",Flussonic Two\n"
                       "http://f/two/index.m3u8\n"
                       "#EXTINF:-1 tvg-id=\"three.de\",Three\nhttp://a/live/three.ts\n");
        playlist.close();
        QStringList arguments{"catchup", "m3u",           playlist.fileName(), channel, startArgument(start),
                              "--epg",   guide.fileName()};
        if (raw)
            arguments << "--raw";
        const kivo::test::CliRun run = runKivoCli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Success is compared whole, with only the line end trimmed; a failure need only contain
        // the reason, so other text on stderr does no harm.
        if (exitCode == 0)
            QCOMPARE(QString::fromUtf8(run.out).trimmed(), expected);
        else
            QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    }
};

// The tests need an event loop but no display, so they also run on a machine without a screen.
QTEST_GUILESS_MAIN(TestCatchupCli)
#include "test_catchup_cli.moc"
