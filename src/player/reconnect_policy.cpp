#include "player/reconnect_policy.h"

namespace kivo {

ReconnectPolicy::ReconnectPolicy(std::chrono::milliseconds step, Clock& clock, std::function<void()> reopen)
    : _step(step), _reopen(std::move(reopen)), _timer(clock.makeTimer([this] { _reopen(); })) {}

ReconnectPolicy::Decision ReconnectPolicy::onFailure() {
    if (_timer->isActive())
        return {.kind = Decision::AlreadyWaiting, .attempt = _attempts};
    ++_attempts;
    // Every further failure of the item gives up again: the count is not reset here.
    if (_attempts > maxAttempts)
        return {.kind = Decision::GiveUp, .attempt = _attempts};
    const std::chrono::milliseconds delay = _step * _attempts;
    _timer->start(delay);
    return {.kind = Decision::Retry, .attempt = _attempts, .delay = delay};
}

void ReconnectPolicy::reset() {
    cancel();
    _attempts = 0;
}

void ReconnectPolicy::cancel() {
    _timer->stop();
}

} // namespace kivo
