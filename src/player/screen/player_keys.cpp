// The player screen's answer to the remote, the pointer and the bars' timers.
#include "player/kivo_player.h"
#include "player/screen/player_controller.h"

namespace kivo {

using namespace std::chrono_literals;

namespace {

bool isSeekKey(RemoteKey key) {
    return key == RemoteKey::Left || key == RemoteKey::Right || key == RemoteKey::Rewind ||
           key == RemoteKey::FastForward;
}

// Expects a key that passed isSeekKey: anything but Left and Rewind counts as forward.
int seekDirection(RemoteKey key) {
    return key == RemoteKey::Left || key == RemoteKey::Rewind ? -1 : +1;
}

bool isDownOrRepeat(KeyPhase phase) {
    return phase == KeyPhase::Press || phase == KeyPhase::Repeat;
}

} // namespace

// True means the key was dealt with. OK is settled here, for an error first and then for a focused
// control or row; what is left goes to _onRootKey.
bool PlayerController::remoteKey(RemoteKey key, KeyPhase phase) {
    if (_closing || !_started)
        return false;
    // While the error box shows, OK tries again where playback stopped, even when an arrow
    // has brought the bars up with a control focused.
    if (key == RemoteKey::Ok && hasError()) {
        // Forgets a press made before the error came up, so that its release cannot run a control
        // later. Only the press restarts playback; the repeats of a held OK are swallowed.
        _okDown = false;
        if (phase == KeyPhase::Press)
            _startDetached(_item, _player->position());
        return true;
    }
    // A focused control or panel row acts on OK itself, on release, like every tile.
    const bool controlFocused = _overlayVisible && !_panels->isOpen() && _focusedControl >= 0;
    const bool rowFocused = _panels->isOpen() && _panels->focusedRow() >= 0;
    if (key == RemoteKey::Ok && (controlFocused || rowFocused)) {
        if (phase == KeyPhase::Press)
            _okDown = true;
        // Acts only if the press was taken here too. OK with the bars hidden brings them up and
        // focuses PlayPause; without _okDown the release of that same press would toggle playback.
        if (phase == KeyPhase::Release && std::exchange(_okDown, false)) {
            if (rowFocused)
                _panels->activateFocused();
            else
                _runControl(_focusedControl);
        }
        return true;
    }
    return _onRootKey(key, phase);
}

// The cases are tried in order and the first match wins, so each may rely on the earlier ones
// having been ruled out.
bool PlayerController::_onRootKey(RemoteKey key, KeyPhase phase) {
    const bool panelOpen = _panels->isOpen();
    // 1. Hold-to-seek on films and episodes, while the screen itself has the focus.
    if (!_item.isLive() && !panelOpen && isSeekKey(key) && (_focusedControl < 0 || _scrubKey)) {
        // Repeats are taken but do nothing, as the timer moves the target. The _scrubKey test
        // above keeps the release coming here even if a control gained the focus meanwhile;
        // otherwise the seek would not end.
        if (phase == KeyPhase::Press)
            _scrubStart(key);
        if (phase == KeyPhase::Release && _scrubKey == key)
            _scrubEnd();
        return true;
    }
    // From here on the phase is Press or Repeat.
    if (phase == KeyPhase::Release)
        return false;
    // 2. OK on an error is answered in remoteKey, before any focused control sees it.
    // 3. OK on the next-episode prompt.
    if (nextPromptVisible() && key == RemoteKey::Ok && phase == KeyPhase::Press) {
        // Tested before the hidden-bars case, where OK would only bring up the bars.
        _playNext();
        return true;
    }
    if (panelOpen)
        return _panelKey(key, phase);
    // 4. Bars shown, a control focused: left and right walk the controls.
    if (_overlayVisible && _focusedControl >= 0) {
        armHide();
        switch (key) {
        case RemoteKey::Left:
            _moveControlFocus(-1);
            return true;
        case RemoteKey::Right:
            _moveControlFocus(+1);
            return true;
        case RemoteKey::Up:
            if (!_item.isLive())
                _setFocusedControl(-1); // the progress bar takes the focus
            return true;
        case RemoteKey::Down:
            return true;
        default:
            return false;
        }
    }
    // 5. Bars shown, the progress bar (the screen itself) focused.
    if (_overlayVisible) {
        armHide();
        if (phase == KeyPhase::Repeat)
            return false;
        if (key == RemoteKey::Ok || key == RemoteKey::Up || key == RemoteKey::Down) {
            _setFocusedControl(PlayerControl::PlayPause);
            return true;
        }
        return false;
    }
    // 6. Bars hidden.
    if (key == RemoteKey::PlayPause || key == RemoteKey::Play || key == RemoteKey::Pause) {
        _player->togglePlay();
        return true;
    }
    if (_item.isLive()) {
        if (key == RemoteKey::Up || key == RemoteKey::ChannelUp) {
            _zap(-1);
            return true;
        }
        if (key == RemoteKey::Down || key == RemoteKey::ChannelDown) {
            _zap(+1);
            return true;
        }
    } else if (isSeekKey(key)) {
        _seekBy(10s * seekDirection(key));
        showOverlay(false);
        return true;
    }
    if (phase == KeyPhase::Repeat)
        return false;
    if (key == RemoteKey::Ok || key == RemoteKey::Up || key == RemoteKey::Down) {
        showOverlay(true);
        return true;
    }
    return false;
}

// Left and Right are swallowed so that they do nothing behind the panel. OK on a focused row was
// already answered in remoteKey.
bool PlayerController::_panelKey(RemoteKey key, KeyPhase phase) {
    switch (key) {
    case RemoteKey::Up:
    case RemoteKey::Down:
        if (isDownOrRepeat(phase))
            _panels->moveFocus(key == RemoteKey::Up ? -1 : +1);
        return true;
    case RemoteKey::Left:
    case RemoteKey::Right:
        return true;
    default:
        return false;
    }
}

// Puts away one layer per call: the panel first, then the bars. _onEnded relies on the false to
// ask for closing only when neither is shown.
bool PlayerController::back() {
    if (_panels->isOpen()) {
        _panels->back();
        return true;
    }
    if (_overlayVisible) {
        hideOverlay();
        return true;
    }
    return false;
}

void PlayerController::close() {
    emit closeRequested();
}

void PlayerController::_runControl(int node) {
    switch (node) {
    case PlayerControl::Replay:
        _seekBy(-10s);
        armHide();
        break;
    case PlayerControl::PlayPause:
        _player->togglePlay();
        armHide();
        break;
    case PlayerControl::Forward:
        _seekBy(10s);
        armHide();
        break;
    case PlayerControl::Favorite:
        _toggleFavorite();
        armHide();
        break;
    case PlayerControl::Audio:
        _panels->openPanel(PlayerPanels::Panel::Audio);
        break;
    case PlayerControl::Subtitles:
        _panels->openPanel(PlayerPanels::Panel::Subtitles);
        break;
    case PlayerControl::NextEpisode:
        _playNext();
        break;
    default:
        break;
    }
}

// A tap may name a control that is not shown now, such as NextEpisode when no episode follows, so
// the list is asked again.
void PlayerController::activateControl(PlayerControl::Control control) {
    if (visibleControls().contains(control))
        _runControl(control);
}

void PlayerController::_setFocusedControl(int node) {
    // A press on one control must not act on another: OK down on Forward, then Right, then OK up
    // does nothing.
    _okDown = false;
    if (_focusedControl == node)
        return;
    _focusedControl = node;
    emit focusChanged();
}

void PlayerController::_moveControlFocus(int step) {
    const QList<int> controls = visibleControls();
    const qsizetype at = controls.indexOf(_focusedControl);
    // Stops at both ends instead of wrapping: on the first control, 0 - 1 is held at 0. When the
    // focused control has left the list, indexOf gives -1 and a step right lands on the first.
    const qsizetype next = std::clamp<qsizetype>(at + step, 0, controls.size() - 1);
    _setFocusedControl(controls.at(next));
}

// --- Hold-to-seek -----------------------------------------------------------------------

void PlayerController::_scrubStart(RemoteKey key) {
    _scrubKey = key;
    _scrub.start(seekDirection(key), _clock->now(), _player->position(), _player->duration());
    _scrubTimer->start(HoldToSeek::tickInterval, true);
    showOverlay(false);
    emit progressChanged();
}

void PlayerController::_scrubTick() {
    if (!_scrubKey) {
        _scrubEnd();
        return;
    }
    if (_scrub.tick(_clock->now(), _player->duration())) {
        armHide();
        emit progressChanged();
    }
}

void PlayerController::_scrubEnd() {
    _scrubTimer->stop();
    _scrubKey.reset();
    // The player is told to seek here, once; while the key was held only the shown target moved.
    // Without a target, playback stays where it is.
    if (const auto target = _scrub.end(_clock->now())) {
        _player->seekTo(*target);
        emit progressChanged();
    }
    armHide();
}

// Ends a held seek just as its release would. The release of OK may be lost as well, so its press
// is forgotten.
void PlayerController::keyboardLost() {
    if (_scrubKey)
        _scrubEnd();
    _okDown = false;
}

// --- Bars -------------------------------------------------------------------------------

void PlayerController::showOverlay(bool focusButtons) {
    if (!_overlayVisible) {
        _overlayVisible = true;
        emit overlayChanged();
        emit statusChanged(); // the next-episode prompt steps aside
    }
    armHide();
    if (focusButtons && !_panels->isOpen())
        _setFocusedControl(PlayerControl::PlayPause);
}

void PlayerController::armHide() {
    _hideTimer->start(hideDelay);
}

void PlayerController::cancelHide() {
    _hideTimer->stop();
}

void PlayerController::hideOverlay() {
    _panels->dismiss();
    // Hidden buttons must not keep the focus: on a film, arrows would then not start a
    // hold-to-seek.
    _setFocusedControl(-1);
    if (_overlayVisible) {
        _overlayVisible = false;
        emit overlayChanged();
        emit statusChanged();
    }
}

// --- Pointer and touch --------------------------------------------------------------------

void PlayerController::tapVideo() {
    if (_panels->isOpen())
        _panels->closePanel();
    else if (_overlayVisible)
        hideOverlay();
    else
        showOverlay(false);
}

void PlayerController::doubleTapVideo(double xFraction) {
    if (_item.isLive())
        return;
    _seekBy(xFraction < 0.5 ? -10s : 10s);
    showOverlay(false);
}

void PlayerController::tapProgress(double fraction) {
    const auto duration = _player->duration();
    if (!duration)
        return;
    // A fraction outside 0 to 1 is held at the nearer end. A quarter of 120 minutes gives 30
    // minutes.
    const std::chrono::milliseconds target(
        qint64(double(duration->count()) * std::clamp(fraction, 0.0, 1.0)));
    _player->seekTo(target);
    _scrub.noteSeek(target, _clock->now());
    armHide();
}

// At 100 s, three quick presses of Forward aim at 110, 120 and 130 s, even while the player still
// reports 100 s.
void PlayerController::_seekBy(std::chrono::milliseconds delta) {
    // From the target of a seek still on its way, so that quick presses add up.
    std::chrono::milliseconds target = _scrub.base(_clock->now(), _player->position()) + delta;
    if (target < 0ms)
        target = 0ms;
    // With a duration of 3600 s, a target of 3605 s becomes 3599 s, which leaves a second to play.
    // While the duration is unknown there is no upper limit.
    if (const auto duration = _player->duration(); duration && target > *duration)
        target = *duration - 1s;
    _player->seekTo(target);
    _scrub.noteSeek(target, _clock->now());
}

} // namespace kivo
