#pragma once

#include "player/desktop_player.h"
#include "support/manual_clock.h"
#include "support/run_sync.h"

#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>

namespace kivo::test {

// A real libmpv engine without video output (and without audio output unless asked), and
// every report it sent. A state report that brings an error, or a new reconnection attempt,
// counts as such rather than as a plain state (as kivo-cli prints them).
class EngineHarness {
public:
    struct Seen {
        enum Kind { State, Error, Reconnecting, Tracks };
        Kind kind = State;
        PlaybackState state; // the whole report, but for Tracks
        TrackList tracks;    // for Tracks
        qint64 atMs = 0;
    };

    enum class Timers { real, byHand };
    // With Timers::byHand, the reconnection, the stall watch of live streams and the
    // reports of a film cut short wait on `clock`, which the test moves (their timers:
    // reconnectTimer() and so on). With `audioOutput`, mpv opens a real audio output.
    explicit EngineHarness(std::chrono::milliseconds reconnectStep = std::chrono::milliseconds(2000),
                           Timers timers = Timers::real, bool audioOutput = false) {
        _clock.start();
        DesktopPlayer::Settings settings{
            .videoOutput = false, .audioOutput = audioOutput, .reconnectStep = reconnectStep};
        if (timers == Timers::byHand)
            settings.clock = &clock;
        engine = std::make_unique<DesktopPlayer>(std::move(settings));
        QObject::connect(engine.get(), &PlayerEngine::playbackStateChanged,
                         [this](const PlaybackState& state) {
                             const Seen::Kind kind = state.error && state.error != _last.error ? Seen::Error
                                                     : state.reconnectAttempt > 0 &&
                                                             state.reconnectAttempt != _last.reconnectAttempt
                                                         ? Seen::Reconnecting
                                                         : Seen::State;
                             _last = state;
                             seen.append(Seen{.kind = kind, .state = state, .atMs = _clock.elapsed()});
                         });
        QObject::connect(engine.get(), &PlayerEngine::tracksChanged, [this](const TrackList& tracks) {
            seen.append(Seen{.kind = Seen::Tracks, .tracks = tracks, .atMs = _clock.elapsed()});
        });
    }

    // The engine goes first: nothing it reports on its way out lands in a freed list.
    ~EngineHarness() { engine.reset(); }
    EngineHarness(const EngineHarness&) = delete;
    EngineHarness& operator=(const EngineHarness&) = delete;

    QList<Seen> ofKind(Seen::Kind kind) const {
        QList<Seen> result;
        for (const Seen& entry : seen)
            if (entry.kind == kind)
                result.append(entry);
        return result;
    }
    int count(Seen::Kind kind) const { return int(ofKind(kind).size()); }
    // The plain state reports, oldest first.
    QList<PlaybackState> states() const {
        QList<PlaybackState> result;
        for (const Seen& entry : seen)
            if (entry.kind == Seen::State)
                result.append(entry.state);
        return result;
    }
    PlaybackState lastState() const {
        const QList<PlaybackState> all = states();
        return all.isEmpty() ? PlaybackState() : all.constLast();
    }
    TrackList lastTracks() const {
        const QList<Seen> all = ofKind(Seen::Tracks);
        return all.isEmpty() ? TrackList() : all.constLast().tracks;
    }
    // The message of the last report that brought an error.
    QString lastError() const {
        const QList<Seen> all = ofKind(Seen::Error);
        return all.isEmpty() ? QString() : all.constLast().state.error.value_or(QString());
    }

    // Waits for a report of the kind that satisfies the test.
    bool waitFor(Seen::Kind kind, const std::function<bool(const Seen&)>& test, int timeoutMs = 15000) {
        return QTest::qWaitFor(
            [&] {
                for (const Seen& entry : seen)
                    if (entry.kind == kind && test(entry))
                        return true;
                return false;
            },
            timeoutMs);
    }
    bool waitFor(Seen::Kind kind, int timeoutMs = 15000) {
        return waitFor(
            kind, [](const Seen&) { return true; }, timeoutMs);
    }
    bool waitForState(const std::function<bool(const PlaybackState&)>& test, int timeoutMs = 15000) {
        return waitFor(
            Seen::State, [&](const Seen& entry) { return test(entry.state); }, timeoutMs);
    }
    bool waitForTracks(const std::function<bool(const TrackList&)>& test, int timeoutMs = 15000) {
        return waitFor(
            Seen::Tracks, [&](const Seen& entry) { return test(entry.tracks); }, timeoutMs);
    }
    bool waitForPlaying(int timeoutMs = 15000) {
        return waitForState([](const PlaybackState& state) { return state.playing(); }, timeoutMs);
    }

    // Asks mpv something and waits for the answer: what mpv reported before has reached
    // the engine by then (its answers and its events come in one queue, in order). A
    // test that checks that nothing more happens checks after this.
    bool caughtUp() { return runSync(engine->client().command({QStringLiteral("ignore")})) == 0; }

    // Waits until mpv has given up on a file it was loading (it is idle again), then
    // until what it reported on the way has reached the engine.
    bool idleAgain(int timeoutMs = 15000) {
        return QTest::qWaitFor([&] { return engine->propertyValue("idle-active").toBool(); }, timeoutMs) &&
               caughtUp();
    }

    // Waits until nothing the engine asked of mpv is still unanswered or loading.
    bool waitUntilSettled(int timeoutMs = 15000) {
        return QTest::qWaitFor([&] { return engine->client().waiting() == 0; }, timeoutMs);
    }

    // The engine's timers on the clock moved by hand, in the order DesktopPlayer makes them.
    static ManualClock::Timer& reconnectTimer(const ManualClock& clock) { return clock.made(0); }
    static ManualClock::Timer& stallTimer(const ManualClock& clock) { return clock.made(1); }
    static ManualClock::Timer& cutShortTimer(const ManualClock& clock) { return clock.made(2); }
    ManualClock::Timer& reconnectTimer() const { return reconnectTimer(clock); }
    ManualClock::Timer& stallTimer() const { return stallTimer(clock); }
    ManualClock::Timer& cutShortTimer() const { return cutShortTimer(clock); }

    ManualClock clock; // before the engine, which it outlives
    std::unique_ptr<DesktopPlayer> engine;
    QList<Seen> seen;

private:
    PlaybackState _last;
    QElapsedTimer _clock;
};

} // namespace kivo::test
