#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kivo {

// A one-shot wait on the UI thread. The reconnection of live streams waits on
// one; tests put in a timer they fire by hand.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Calls `fired` once after `delay`; a wait already under way is replaced.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fired) = 0;
    virtual void cancel() = 0;
    virtual bool pending() const = 0;
};

// The timer of the running program: a QTimer on the calling thread.
std::unique_ptr<OneShotTimer> makeQtOneShotTimer();

// When a live stream that stopped or failed is opened again: after attempt × step
// (2, 4, … 12 s), at most six times in a row; one wait at a time. Playing again
// or a new item starts the count anew.
class ReconnectPolicy {
public:
    static constexpr int maxAttempts = 6;

    struct Decision {
        enum Kind {
            Retry,          // `reopen` runs after `delay`; report `attempt`
            AlreadyWaiting, // a failure while a reopen is pending: nothing to do
            GiveUp,         // too many failures in a row: report the final error
        };
        Kind kind = Retry;
        int attempt = 0;
        std::chrono::milliseconds delay{0};
    };

    // `reopen` runs on the timer when a wait is over.
    ReconnectPolicy(std::chrono::milliseconds step, std::unique_ptr<OneShotTimer> timer,
                    std::function<void()> reopen);

    // The stream stopped or failed.
    Decision onFailure();
    // The stream plays: the next failure counts from 1 again.
    void onPlaying() { _attempts = 0; }
    // A new item: no pending reopen, and the count starts anew.
    void reset();
    // Playback stopped: a pending reopen never runs.
    void cancel();

    int attempts() const { return _attempts; }
    bool waiting() const { return _timer->pending(); }

private:
    std::chrono::milliseconds _step;
    std::unique_ptr<OneShotTimer> _timer;
    std::function<void()> _reopen;
    int _attempts = 0;
};

} // namespace kivo
