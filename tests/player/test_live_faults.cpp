// Live streams whose source misbehaves, through the real engine on real libmpv: the
// player's own reconnection is the only retry, a source that stalls with its
// connection open is noticed, and playback comes back when the source does.
#include "engine_harness.h"
#include "live_fault_proxy.h"
#include "player_media.h"
#include "support/run_sync.h"

#include <QTest>
#include <atomic>

using namespace std::chrono_literals;
using kivo::test::EngineHarness;
using kivo::test::LiveFaultProxy;
using kivo::test::ManualClock;
using kivo::test::PlayerMedia;
using kivo::test::runSync;
using Fault = LiveFaultProxy::Fault;

Q_DECLARE_METATYPE(LiveFaultProxy::Fault)

namespace {

using Seen = EngineHarness::Seen;

kivo::PlaybackRequest liveArgs(const QString& url) {
    return {.url = url, .live = true};
}

bool isReconnecting(const Seen& event, int attempt) {
    return event.kind == Seen::Reconnecting && event.state.reconnectAttempt == attempt;
}

} // namespace

class TestLiveFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(PlayerMedia::get().ok()); }

    void resumesWhenTheSourceReturns_data() {
        QTest::addColumn<Fault>("fault");
        // Whether mpv itself reports the failure, or only the stall watch can see it.
        QTest::addColumn<bool>("seenByStallWatch");
        QTest::newRow("connection reset") << Fault::Reset << false;
        QTest::newRow("503") << Fault::Status5xx << false;
        QTest::newRow("403") << Fault::Status403 << false;
        QTest::newRow("stall with the connection open") << Fault::Stall << true;
        QTest::newRow("slow trickle") << Fault::Trickle << true;
    }

    // The source fails for 20 s of the player's time: reconnections 1 to 4 wait 2, 4, 6
    // and 8 s, the fourth finds the source back and playback resumes. Each "Reconnecting…
    // (n)" is one reopen that really happened, and nothing reports playing in between.
    void resumesWhenTheSourceReturns() {
        QFETCH(Fault, fault);
        QFETCH(bool, seenByStallWatch);
        auto playerTime = std::make_shared<std::atomic<qint64>>(0);
        LiveFaultProxy proxy([playerTime] { return std::chrono::milliseconds(playerTime->load()); });
        EngineHarness harness(2000ms, EngineHarness::Timers::byHand);
        ManualClock::Timer& reconnect = harness.reconnectTimer();
        ManualClock::Timer& stall = harness.stallTimer();

        const std::chrono::milliseconds sourceReturnsAfter = 20s;
        proxy.fail(fault, sourceReturnsAfter);
        // A stalled source keeps open waiting: it is not waited for here.
        auto opening = harness.engine->open(liveArgs(proxy.url()));
        int attempt = 0;
        while (playerTime->load() < sourceReturnsAfter.count()) {
            QVERIFY(QTest::qWaitFor([&] { return proxy.openCount() > attempt; }, 15000));
            if (seenByStallWatch) {
                // Nothing useful arrives; the watch is what notices it. No attempt has
                // shown a frame yet, so it allows the opening its 30 s (a blocked read
                // would fail by itself after mpv's 10 s).
                QVERIFY(stall.pending());
                QCOMPARE(stall.lastDelay(), 30s);
                QVERIFY(stall.fire());
            }
            ++attempt;
            const int expected = attempt;
            QVERIFY2(harness.waitFor(Seen::Reconnecting,
                                     [&](const Seen& e) { return isReconnecting(e, expected); }),
                     qPrintable(QString("no reconnection %1").arg(expected)));
            QVERIFY(reconnect.pending());
            QCOMPARE(reconnect.lastDelay(), attempt * 2000ms);
            // No second watch runs while the player waits to reconnect.
            QVERIFY(!stall.pending());
            *playerTime += reconnect.lastDelay().count();
            QVERIFY(reconnect.fire());
        }
        QCOMPARE(attempt, 4);
        QVERIFY(harness.waitForPlaying(20000));
        // Only the player's own attempts reached the source: mpv and FFmpeg retried nothing.
        QCOMPARE(proxy.failedOpenCount(), 4);

        bool reconnecting = false;
        int announced = 0;
        for (const EngineHarness::Seen& seen : harness.seen) {
            if (seen.kind == Seen::Reconnecting) {
                reconnecting = true;
                announced = seen.state.reconnectAttempt;
            } else if (seen.kind == Seen::State && seen.state.playing()) {
                // The first playing after the fault is the fourth attempt's.
                QVERIFY2(!reconnecting || announced == 4,
                         qPrintable(QString("playing during attempt %1").arg(announced)));
                if (reconnecting)
                    break;
            }
        }
        QCOMPARE(harness.count(Seen::Reconnecting), 4);
        QCOMPARE(harness.count(Seen::Error), 0);
        // Playing again: the next failure counts from 1, and the watch is back.
        QVERIFY(stall.pending());
        runSync(harness.engine->stop());
        QVERIFY(!stall.pending());
    }

    // A source that stalls during playback: once the watch sees no progress, the stalled
    // attempt stops showing as playing (mpv would go on playing what it had buffered, and
    // a "playing" state would take "Reconnecting… (1)" off the screen), and the stream
    // plays again when the reconnection finds the source back.
    void stallWhilePlayingShowsReconnecting() {
        auto playerTime = std::make_shared<std::atomic<qint64>>(0);
        LiveFaultProxy proxy([playerTime] { return std::chrono::milliseconds(playerTime->load()); });
        EngineHarness harness(2000ms, EngineHarness::Timers::byHand);
        ManualClock::Timer& reconnect = harness.reconnectTimer();
        ManualClock::Timer& stall = harness.stallTimer();
        runSync(harness.engine->open(liveArgs(proxy.url())));
        QVERIFY(harness.waitForPlaying());
        proxy.fail(Fault::Stall);
        QVERIFY(stall.fire());
        QCOMPARE(harness.count(Seen::Reconnecting), 1);
        const qsizetype announcedAt = harness.seen.size();
        const auto stoppedPlaying = [&] {
            for (qsizetype i = announcedAt; i < harness.seen.size(); ++i) {
                const Seen& event = harness.seen[i];
                if (event.kind == Seen::State && !event.state.playing())
                    return true;
            }
            return false;
        };
        QVERIFY(QTest::qWaitFor(stoppedPlaying, 5000));
        proxy.fail(Fault::None);
        const qsizetype reopenedAt = harness.seen.size();
        QVERIFY(reconnect.fire());
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (qsizetype i = reopenedAt; i < harness.seen.size(); ++i)
                    if (harness.seen[i].state.playing())
                        return true;
                return false;
            },
            15000));
        QCOMPARE(harness.count(Seen::Reconnecting), 1);
        QVERIFY(stall.pending());
        runSync(harness.engine->stop());
    }

    // A source that fails once while the channel plays and is healthy again at once: the
    // first reconnection plays. Until it does, nothing reports the failed attempt as
    // playing (that would take "Reconnecting… (1)" off the screen over a frozen picture).
    // mpv notices a cut body itself (the stream ends); a reset or a stall with the
    // connection open may leave it waiting, and the stall watch then sees it.
    void firstReconnectionPlaysWhenTheSourceIsBackAtOnce_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("connection reset") << Fault::Reset;
        QTest::newRow("stall with the connection open") << Fault::Stall;
        QTest::newRow("cut body") << Fault::Cut;
    }
    void firstReconnectionPlaysWhenTheSourceIsBackAtOnce() {
        QFETCH(Fault, fault);
        auto playerTime = std::make_shared<std::atomic<qint64>>(0);
        LiveFaultProxy proxy([playerTime] { return std::chrono::milliseconds(playerTime->load()); });
        EngineHarness harness(2000ms, EngineHarness::Timers::byHand);
        ManualClock::Timer& reconnect = harness.reconnectTimer();
        ManualClock::Timer& stall = harness.stallTimer();
        runSync(harness.engine->open(liveArgs(proxy.url())));
        QVERIFY(harness.waitForPlaying());

        // Back as soon as the player's clock moves on, which it does only by the wait
        // before the first reconnection.
        proxy.fail(fault, 1ms);
        QVERIFY(QTest::qWaitFor([&] { return proxy.failedOpenCount() > 0; }, 15000));
        const auto announced = [&] { return harness.count(Seen::Reconnecting) > 0; };
        // mpv's own notice comes within a few seconds when it comes at all.
        if (!QTest::qWaitFor(announced, fault == Fault::Cut ? 15000 : 3000))
            QVERIFY(stall.fire());
        QVERIFY(announced());
        QCOMPARE(reconnect.lastDelay(), 2000ms);
        qsizetype announcedAt = 0;
        while (harness.seen[announcedAt].kind != Seen::Reconnecting)
            ++announcedAt;
        // The wait lets the failed attempt come to rest as it would in 2 s: stopped, or
        // held paused at its end by mpv; what it still reports comes in meanwhile.
        QVERIFY(harness.waitUntilSettled());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return harness.engine->propertyValue("idle-active").toBool() ||
                       harness.engine->propertyValue("pause").toBool();
            },
            10000));

        *playerTime += reconnect.lastDelay().count();
        const qsizetype reopenedAt = harness.seen.size();
        QVERIFY(reconnect.fire());
        for (qsizetype i = announcedAt; i < reopenedAt; ++i)
            QVERIFY2(!harness.seen[i].state.playing(), "the failed attempt showed as playing");
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (qsizetype i = reopenedAt; i < harness.seen.size(); ++i)
                             if (harness.seen[i].state.playing())
                                 return true;
                         return false;
                     },
                     15000),
                 "the first reconnection did not play");
        QCOMPARE(harness.count(Seen::Reconnecting), 1);
        QCOMPARE(harness.count(Seen::Error), 0);
        runSync(harness.engine->stop());
    }

    // A server that takes 5 s to send the first byte of every answer, as many do: opening
    // takes a few such requests one after the other, and the channel plays at the first
    // try. The engine's own timers run here, as in the program.
    void slowFirstBytesOpenAtTheFirstTry() {
        LiveFaultProxy proxy([] { return std::chrono::milliseconds(0); });
        proxy.fail(Fault::SlowStart);
        EngineHarness harness;
        runSync(harness.engine->open(liveArgs(proxy.url())));
        QVERIFY(QTest::qWaitFor(
            [&] { return harness.waitForPlaying(0) || harness.count(Seen::Reconnecting) > 0; }, 60000));
        QCOMPARE(harness.count(Seen::Reconnecting), 0);
        QVERIFY(harness.waitForPlaying(0));
        QCOMPARE(harness.count(Seen::Error), 0);
        runSync(harness.engine->stop());
    }

    // mpv took the limits on its own retries (an option it does not know is dropped
    // without a word): one blocked read gives up after 10 s, not 60. They hold once an
    // item is open, beside the list of protocols a stream may pull in.
    void mpvTakesTheRetryLimits() {
        EngineHarness harness;
        runSync(harness.engine->open(liveArgs(PlayerMedia::get().film())));
        QCOMPARE(harness.engine->propertyValue("network-timeout").toDouble(), 10.0);
        const QVariantMap stream = harness.engine->propertyValue("stream-lavf-o").toMap();
        QCOMPARE(stream.value("reconnect").toString(), "0");
        QCOMPARE(stream.value("reconnect_streamed").toString(), "0");
        const QVariantMap demuxer = harness.engine->propertyValue("demuxer-lavf-o").toMap();
        QCOMPARE(demuxer.value("reconnect").toString(), "0");
        QCOMPARE(demuxer.value("m3u8_hold_counters").toString(), "5");
        // A file on disk the viewer chose may name the files beside it (test_stream_reach
        // shows that a stream from a server may not).
        const QStringList protocols = demuxer.value("protocol_whitelist").toString().split(',');
        QVERIFY(protocols.contains("https") && protocols.contains("crypto") && protocols.contains("file"));
        runSync(harness.engine->stop());
    }

    // A live stream the user paused stands still on purpose: it is not a stall.
    void pausedLiveStreamIsNotAStall() {
        auto playerTime = std::make_shared<std::atomic<qint64>>(0);
        LiveFaultProxy proxy([playerTime] { return std::chrono::milliseconds(playerTime->load()); });
        EngineHarness harness(2000ms, EngineHarness::Timers::byHand);
        ManualClock::Timer& stall = harness.stallTimer();
        runSync(harness.engine->open(liveArgs(proxy.url())));
        QVERIFY(harness.waitForPlaying());
        QVERIFY(stall.pending());
        runSync(harness.engine->pause());
        QVERIFY(!stall.pending());
        runSync(harness.engine->play());
        QVERIFY(stall.pending());
        // Progress puts the stall off: the watch restarts while the stream plays.
        const int starts = stall.starts();
        QVERIFY(QTest::qWaitFor([&] { return stall.starts() > starts + 2; }, 10000));
        QCOMPARE(harness.count(Seen::Reconnecting), 0);
        runSync(harness.engine->stop());
    }

    // Films are not watched: their stalls are the player screen's to handle.
    void filmIsNotWatched() {
        EngineHarness harness(2000ms, EngineHarness::Timers::byHand);
        ManualClock::Timer& stall = harness.stallTimer();
        runSync(harness.engine->open({.url = PlayerMedia::get().film()}));
        QVERIFY(harness.waitForPlaying());
        QCOMPARE(stall.starts(), 0);
        runSync(harness.engine->stop());
    }
};

QTEST_GUILESS_MAIN(TestLiveFaults)
#include "test_live_faults.moc"
