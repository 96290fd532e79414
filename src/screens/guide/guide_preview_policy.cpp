/*
 * Runs a one-shot decision: a change of focus stops the preview and restarts the rest timer, and
 * onRest() starts the channel if nothing forbids it by then. _playing is updated before the start
 * and stop actions run, so a call back into the policy from them sees the new state.
 */
#include "guide_preview_policy.h"

namespace kivo {

GuidePreviewPolicy::GuidePreviewPolicy(Clock& clock, Actions actions)
    : _actions(std::move(actions)), _restTimer(clock.makeTimer([this] { onRest(); })) {}

// The timer goes first so that it cannot start a preview during teardown. The stop action may
// still run here, so what it uses must outlive the policy.
GuidePreviewPolicy::~GuidePreviewPolicy() {
    _restTimer.reset();
    stopPreview();
}

void GuidePreviewPolicy::focusChanged(const std::optional<QString>& channelOnNow) {
    if (channelOnNow == _focused)
        return;
    _focused = channelOnNow;
    stopPreview();
    rearm();
}

void GuidePreviewPolicy::setOtherStreamPlaying(bool playing) {
    if (playing == _otherStream)
        return;
    _otherStream = playing;
    if (_otherStream)
        // The other stream has the player now; the preview is no longer ours to stop.
        _playing.reset();
    rearm();
}

void GuidePreviewPolicy::setEnabled(bool enabled) {
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    stopPreview();
    rearm();
}

// _focused is kept, so reporting the same channel again does not restart the timer.
void GuidePreviewPolicy::release() {
    stopPreview();
    _restTimer->stop();
}

void GuidePreviewPolicy::rearm() {
    _restTimer->stop();
    if (_enabled && !_otherStream && _focused && !_playing)
        _restTimer->start(restDelay);
}

void GuidePreviewPolicy::stopPreview() {
    if (!_playing)
        return;
    _playing.reset();
    if (_actions.stop)
        _actions.stop();
}

void GuidePreviewPolicy::onRest() {
    if (!_enabled || _otherStream || !_focused || _playing)
        return;
    _playing = _focused;
    if (_actions.start)
        _actions.start(*_playing);
}

} // namespace kivo
