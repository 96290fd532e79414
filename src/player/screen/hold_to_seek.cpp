/*
 * Collects the steps of a held key into one target and hands it out as a single seek. start and
 * tick shift the target through move, and end empties it and remembers it as pending, so that base
 * can prefer it to a stale position. Every time passed as now must come from the same clock,
 * because they are subtracted from each other.
 */
#include "player/screen/hold_to_seek.h"

#include <algorithm>
#include <utility>

namespace kivo {

using namespace std::chrono_literals;

HoldToSeek::milliseconds HoldToSeek::stepAfter(milliseconds held) {
    if (held < 400ms)
        return 0ms;
    if (held < 2500ms)
        return 3s;
    if (held < 6000ms)
        return 9s;
    return 30s;
}

void HoldToSeek::start(int direction, milliseconds now, milliseconds position,
                       std::optional<milliseconds> duration) {
    _holding = true;
    _direction = direction < 0 ? -1 : 1;
    _startedAt = now;
    move(10s * _direction, base(now, position), duration);
}

bool HoldToSeek::tick(milliseconds now, std::optional<milliseconds> duration) {
    if (!_holding)
        return false;
    const milliseconds step = stepAfter(now - _startedAt);
    if (step == 0ms)
        return false;
    move(step * _direction, _target.value_or(0ms), duration);
    return true;
}

void HoldToSeek::move(milliseconds delta, milliseconds position, std::optional<milliseconds> duration) {
    milliseconds target = _target.value_or(position) + delta;
    // The lower bound comes last: for a 1 s item the cap is -1 s, which max lifts to 0.
    if (duration && target > *duration - 2s)
        target = *duration - 2s;
    _target = std::max(target, 0ms);
}

std::optional<HoldToSeek::milliseconds> HoldToSeek::end(milliseconds now) {
    _holding = false;
    const std::optional<milliseconds> target = std::exchange(_target, std::nullopt);
    if (target)
        noteSeek(*target, now);
    return target;
}

HoldToSeek::milliseconds HoldToSeek::base(milliseconds now, milliseconds position) const {
    if (_pending && now - _pending->sentAt < settleTime)
        return _pending->target;
    return position;
}

void HoldToSeek::noteSeek(milliseconds target, milliseconds now) {
    _pending = Pending{target, now};
}

} // namespace kivo
