// Films whose source stops in the middle, through the real engine on real libmpv: mpv
// ends such a file as if it were complete, and the engine reports a stall instead, so
// that the player screen reopens the film where it stopped (and never saves that point
// as the end).
#include "engine_harness.h"
#include "player/kivo_player.h"
#include "player/screen/player_controller.h"
#include "player_media.h"
#include "state_fixture.h"
#include "support/manual_clock.h"
#include "support/run_sync.h"

#include <QFile>
#include <QTest>
#include <atomic>

using namespace std::chrono_literals;
using kivo::test::EngineHarness;
using kivo::test::Gate;
using kivo::test::ManualClock;
using kivo::test::PlayerMedia;
using kivo::test::Reply;
using kivo::test::runSync;
using kivo::test::TestHttpServer;

namespace {

using Seen = EngineHarness::Seen;

kivo::PlaybackRequest filmArgs(const QString& url, qint64 startMs = 0) {
    return {.url = url, .start = std::chrono::milliseconds(startMs)};
}

// The film served whole, except its first request: `fault` ("stall" or "cut") after
// `held` bytes.
void serveFilm(TestHttpServer& server, const QByteArray& film, qsizetype held, const QString& fault) {
    auto requests = std::make_shared<std::atomic<int>>(0);
    server.route("/film.mkv", [film, held, fault, requests](const httplib::Request&) {
        Reply reply{.body = film, .contentType = "video/x-matroska"};
        if (requests->fetch_add(1) == 0) {
            if (fault == "stall") {
                reply.gate = std::make_shared<Gate>();
                reply.holdAfterBytes = held;
            } else {
                reply.cutAfterBytes = held;
            }
        }
        return reply;
    });
}

QByteArray filmBytes() {
    QFile file(PlayerMedia::get().film());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The clock of the facade's engine, moved by hand.
kivo::test::ManualClock& screenClock() {
    static kivo::test::ManualClock clock;
    return clock;
}

bool everEnded(const EngineHarness& harness) {
    for (const kivo::PlaybackState& state : harness.states())
        if (state.ended())
            return true;
    return false;
}

} // namespace

class TestFilmFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(PlayerMedia::get().ok(), "ffmpeg could not make the test media");
        kivo::test::setApplicationNames();
        kivo::KivoPlayer::setEngineFactory([] {
            return std::make_unique<kivo::DesktopPlayer>(kivo::DesktopPlayer::Settings{
                .videoOutput = false, .audioOutput = false, .clock = &screenClock()});
        });
    }

    // The first request goes wrong, the next ones are served whole (with ranges, as
    // servers of films do).
    void cutShortIsAStallNotTheEnd_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<double>("share"); // of the file's bytes sent before the fault
        // Nothing more after a third, the connection open: mpv's read gives up after its
        // network time-out (10 s) and the file ends at about 4 s of 12.
        QTest::newRow("stall after a third") << "stall" << 1.0 / 3;
        QTest::newRow("body cut after a third") << "cut" << 1.0 / 3;
        // Cut in its last bytes: the position reaches the end, but FFmpeg logged that
        // the body ended before its declared length.
        QTest::newRow("body cut just before its end") << "cut" << 0.998;
    }
    void cutShortIsAStallNotTheEnd() {
        QFETCH(QString, fault);
        QFETCH(double, share);
        const QByteArray film = filmBytes();
        QVERIFY(!film.isEmpty());
        TestHttpServer server;
        serveFilm(server, film, qsizetype(double(film.size()) * share), fault);
        EngineHarness harness(2000ms, EngineHarness::Timers::byHand);
        ManualClock::Timer& cutShort = harness.cutShortTimer();
        runSync(harness.engine->open(filmArgs(server.url("/film.mkv"))));
        QVERIFY(harness.waitForPlaying());
        QVERIFY(QTest::qWaitFor([&] { return cutShort.pending() || everEnded(harness); }, 30000));
        QVERIFY2(!everEnded(harness), "the film was reported as ended");
        const kivo::PlaybackState stalled = harness.lastState();
        QCOMPARE(stalled.buffering, true);
        QCOMPARE(stalled.playing(), false);
        QCOMPARE(stalled.ended(), false);
        QVERIFY(!everEnded(harness));
        QCOMPARE(harness.count(Seen::Error), 0);
        // mpv says nothing more: the engine tells the same again, for the screen's check.
        const qsizetype reports = harness.count(Seen::State);
        QVERIFY(cutShort.fire());
        QCOMPARE(harness.count(Seen::State), reports + 1);
        QVERIFY(harness.lastState() == stalled);
        QVERIFY(cutShort.pending());

        // Reopened where it stopped, as the player screen does after a stall: it plays
        // on from there and this time reaches its real end.
        const qint64 reached = stalled.positionMs();
        const qsizetype reopenedAt = harness.seen.size();
        harness.engine->setPropertyNow("speed", "8");
        runSync(harness.engine->open(filmArgs(server.url("/film.mkv"), reached)));
        QVERIFY(!cutShort.pending());
        QVERIFY(harness.waitForState(
            [&](const kivo::PlaybackState& e) { return e.playing() && e.positionMs() >= reached - 1500; }));
        QVERIFY(harness.waitForState([](const kivo::PlaybackState& e) { return e.ended(); }, 30000));
        for (qsizetype i = reopenedAt; i < harness.seen.size(); ++i) {
            const kivo::PlaybackState& event = harness.seen[i].state;
            if (event.ended())
                QVERIFY(event.positionMs() > 11000);
        }
        QVERIFY(!cutShort.pending());
        runSync(harness.engine->stop());
    }

    // The whole road on the player screen: a film whose body is cut after a third stays on
    // screen with the spinner instead of closing as ended, and after the screen's 25 s of
    // patience it is reopened where it stopped and plays on.
    void playerScreenReopensAFilmCutShort() {
        kivo::test::StateFixture fixture;
        kivo::test::TestState app;
        runSync(app.initStorage());
        app.preferences()->setAutoSubtitles(false);
        const QByteArray film = filmBytes();
        TestHttpServer server;
        serveFilm(server, film, film.size() / 3, "cut");

        kivo::KivoPlayer& player = kivo::KivoPlayer::instance();
        kivo::test::ManualClock clock;
        kivo::PlayRequest request;
        request.item =
            kivo::PlayItem::movie({.streamId = "1", .name = "Film", .streamUrl = server.url("/film.mkv")});
        kivo::PlayerController screen(player, clock);
        bool closeRequested = false;
        connect(&screen, &kivo::PlayerController::closeRequested, this, [&] { closeRequested = true; });
        screen.setState(&app);
        screen.setRequest(&request);
        screen.firstFrame();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(EngineHarness::cutShortTimer(screenClock()).pending() || player.ended(),
                                 30000);
        QVERIFY2(!player.ended(), "the film was taken for ended");
        QVERIFY(player.buffering());
        QVERIFY(screen.busy());
        QVERIFY(!closeRequested);
        const std::chrono::milliseconds reached = player.position();
        QVERIFY(reached > 1s);

        clock.advance(26s);
        QVERIFY(EngineHarness::cutShortTimer(screenClock()).fire());
        QCOMPARE(screen.stallRestarts(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() >= reached - 1500ms, 15000);
        QVERIFY(!closeRequested);
        QCOMPARE(player.error(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestFilmFaults)
#include "test_film_faults.moc"
