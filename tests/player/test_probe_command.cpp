// kivo-cli probe against local media: one JSON line per facade event.
#include "player_media.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using kivo::test::LiveStreamServer;
using kivo::test::PlayerMedia;

namespace {

// What one run left behind: the exit code, one object for each non-blank line of standard output
// in the order printed, and standard error as text.
struct ProbeRun {
    int exitCode = -1;
    QList<QJsonObject> lines;
    QString errors;
};

// Runs the program named by the KIVO_CLI environment variable, which must be set for these tests,
// and gives it at most 60 s before killing it.
ProbeRun runProbe(const QStringList& args) {
    QProcess process;
    process.start(QProcessEnvironment::systemEnvironment().value("KIVO_CLI"), QStringList{"probe"} + args);
    ProbeRun run;
    // The event loop must run: the live server answers on its own thread, but QProcess needs ours.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000))
        process.kill();
    run.exitCode = process.exitCode();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        // Output that ends in a newline leaves an empty last piece after the split.
        if (line.trimmed().isEmpty())
            continue;
        // A line that is not valid JSON becomes an empty object instead of being dropped, so the
        // check for "event" in showsTracksAndState() fails on it.
        run.lines.append(QJsonDocument::fromJson(line).object());
    }
    return run;
}

// Keeps the order of the run, so constLast() on the result is the latest report of that type. A
// line without an event has an empty type and does not match.
QList<QJsonObject> ofType(const ProbeRun& run, const QString& type) {
    QList<QJsonObject> result;
    for (const QJsonObject& line : run.lines)
        if (line["event"].toObject()["type"].toString() == type)
            result.append(line);
    return result;
}

} // namespace

class TestProbeCommand : public QObject {
    Q_OBJECT

private slots:
    // When this fails, Qt Test runs none of the tests below, so they can rely on the media being
    // there.
    void initTestCase() { QVERIFY2(PlayerMedia::get().ok(), "ffmpeg could not make the test media"); }

    void showsTracksAndState() {
        const ProbeRun run = runProbe({PlayerMedia::get().film(), "--seconds", "2", "--text-lang", "fa",
                                       "--sub", PlayerMedia::get().persianSrt(), "--start-ms", "3000"});
        QCOMPARE(run.exitCode, 0);
        // Each line pairs the event with the player's properties, so a test can compare what was
        // reported with what the player then shows.
        for (const QJsonObject& line : run.lines) {
            QVERIFY(line.contains("event"));
            QVERIFY(line["player"].toObject().contains("reconnectAttempt"));
        }
        const QList<QJsonObject> tracks = ofType(run, "tracks");
        QVERIFY(!tracks.isEmpty());
        // Tracks may be reported more than once; the last report is the one that counts.
        const QJsonObject player = tracks.constLast()["player"].toObject();
        QCOMPARE(player["audioTracks"].toArray().size(), 2);
        QCOMPARE(player["audioTracks"].toArray()[1].toObject()["title"].toString(), "Persian · Persian dub");
        QCOMPARE(player["textTracks"].toArray().size(), 2);
        QCOMPARE(player["textOn"].toBool(), true);
        const QList<QJsonObject> states = ofType(run, "state");
        QVERIFY(!states.isEmpty());
        // Times are in milliseconds: the 12 s film may be reported as anything from 11501 to
        // 12499.
        QVERIFY(qAbs(states.constLast()["player"].toObject()["duration"].toInt() - 12000) < 500);
        // Playback was asked to start at 3000, so a lower last position would mean the start was
        // ignored.
        QVERIFY(states.constLast()["player"].toObject()["position"].toInt() >= 3000);
        QVERIFY(states.constLast()["player"].toObject()["error"].isNull());
    }

    void failedFilmExitsWithOne() {
        const ProbeRun run = runProbe({"/no/such/film.mkv", "--seconds", "1"});
        QCOMPARE(run.exitCode, 1);
        const QList<QJsonObject> errors = ofType(run, "error");
        QCOMPARE(errors.size(), 1);
        // The player carries the same text as the event, so its error is already set when the line
        // is written.
        QCOMPARE(errors[0]["player"].toObject()["error"].toString(),
                 errors[0]["event"].toObject()["message"].toString());
    }

    void liveStreamThatFailsShowsReconnection() {
        LiveStreamServer server;
        // Set before the run starts, so that even the first connection meets it.
        server.setDropping(true);
        // Three seconds leave room for the second attempt, which comes about 2 s after the first;
        // a run of one second would end before it.
        const ProbeRun run = runProbe({server.url(), "--live", "--seconds", "3"});
        QCOMPARE(run.exitCode, 0); // still trying: no error yet
        const QList<QJsonObject> attempts = ofType(run, "reconnecting");
        QVERIFY(attempts.size() >= 2); // at once, then after 2 s
        QCOMPARE(attempts[0]["event"].toObject()["attempt"].toInt(), 1);
        QCOMPARE(attempts[0]["player"].toObject()["reconnectAttempt"].toInt(), 1);
        QCOMPARE(attempts[1]["event"].toObject()["attempt"].toInt(), 2);
    }

    void badOptionIsRefused() {
        const ProbeRun run = runProbe({PlayerMedia::get().film(), "--seconds", "soon"});
        // A failed film exits with 1 as well, so the option's name in the error text is what tells
        // the two apart.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.errors.contains("--seconds"));
    }
};

// No window is needed, but qWaitFor() in runProbe() still needs the application's event loop.
QTEST_GUILESS_MAIN(TestProbeCommand)
#include "test_probe_command.moc"
