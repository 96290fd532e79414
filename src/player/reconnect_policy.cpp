/*
 * Decides after each failure of a stream whether to wait and reopen it or to give up, and keeps
 * the timer for that wait. onFailure counts the failure and arms the timer, which later calls the
 * reopen callback. The count outlives each wait and returns to zero only through onPlaying or
 * reset.
 */
#include "player/reconnect_policy.h"

#include <QTimer>

namespace kivo {

namespace {

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer() {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            // Taken out first: the callback may start the next wait.
            const std::function<void()> fired = std::move(_fired);
            // A moved-from std::function has an unspecified state, so it is emptied explicitly.
            _fired = nullptr;
            if (fired)
                fired();
        });
    }

    void start(std::chrono::milliseconds delay, std::function<void()> fired) override {
        _fired = std::move(fired);
        _timer.start(delay);
    }
    void cancel() override {
        // Dropping the callback as well frees whatever it captured.
        _timer.stop();
        _fired = nullptr;
    }
    bool pending() const override { return _timer.isActive(); }

private:
    QTimer _timer;
    std::function<void()> _fired;
};

} // namespace

std::unique_ptr<OneShotTimer> makeQtOneShotTimer() {
    return std::make_unique<QtOneShotTimer>();
}

ReconnectPolicy::ReconnectPolicy(std::chrono::milliseconds step, std::unique_ptr<OneShotTimer> timer,
                                 std::function<void()> reopen)
    : _step(step), _timer(std::move(timer)), _reopen(std::move(reopen)) {}

ReconnectPolicy::Decision ReconnectPolicy::onFailure() {
    // A failure during the wait is neither counted nor allowed to push the reopen back.
    if (_timer->pending())
        return {.kind = Decision::AlreadyWaiting, .attempt = _attempts};
    ++_attempts;
    // Every further failure of the item gives up again: the count is not reset here.
    if (_attempts > maxAttempts)
        return {.kind = Decision::GiveUp, .attempt = _attempts};
    // With a step of 2 s the third failure waits 6 s; the seventh gives up.
    const std::chrono::milliseconds delay = _step * _attempts;
    // _reopen is copied, not moved, because later attempts need it too.
    _timer->start(delay, _reopen);
    return {.kind = Decision::Retry, .attempt = _attempts, .delay = delay};
}

void ReconnectPolicy::reset() {
    cancel();
    _attempts = 0;
}

// Leaves the count as it is; only reset clears both.
void ReconnectPolicy::cancel() {
    _timer->cancel();
}

} // namespace kivo
