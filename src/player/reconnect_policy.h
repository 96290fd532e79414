#pragma once

#include "base/clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kivo {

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

    // `reopen` runs on a timer of `clock` when a wait is over.
    ReconnectPolicy(std::chrono::milliseconds step, Clock& clock, std::function<void()> reopen);

    // The stream stopped or failed.
    Decision onFailure();
    // The stream plays: the next failure counts from 1 again.
    void onPlaying() { _attempts = 0; }
    // A new item: no pending reopen, and the count starts anew.
    void reset();
    // Playback stopped: a pending reopen never runs.
    void cancel();

    int attempts() const { return _attempts; }
    bool waiting() const { return _timer->isActive(); }

private:
    std::chrono::milliseconds _step;
    std::function<void()> _reopen;
    std::unique_ptr<ClockTimer> _timer;
    int _attempts = 0;
};

} // namespace kivo
