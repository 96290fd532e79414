/*
 * Turns remote keys, rail focus and dialog answers into page changes and signals that the view
 * acts on. Back looks at the exit dialog first and the rail focus second, so the outcome depends
 * on those two flags. A repeating timer refreshes the now and next data.
 */
#include "screens/shell/shell_controller.h"

#include "state/app_state.h"

namespace kivo {

ShellController::ShellController(QObject* parent) : ScreenController(parent) {
    setClock(Clock::system());
}

ShellController::~ShellController() = default;

// Assigning the new timer destroys the one the constructor made, so a single timer is held. The
// state can be null when a tick comes.
void ShellController::setClock(Clock& clock) {
    _nowNextTimer = clock.makeTimer([this] {
        if (_state)
            _state->catalogState()->refreshNowNext();
    });
    _nowNextTimer->start(nowNextInterval, true);
}

void ShellController::setRailFocused(bool value) {
    if (_railFocused != value) {
        _railFocused = value;
        emit railFocusedChanged();
    }
}

void ShellController::showPage(int index) {
    if (index >= 0 && index < _rail.size() && index != _currentIndex) {
        _currentIndex = index;
        emit currentIndexChanged();
    }
}

void ShellController::back() {
    if (_exitDialogOpen) {
        dismissExit();
    } else if (!_railFocused) {
        emit focusRailButton(_currentIndex);
    } else {
        _setExitDialogOpen(true);
    }
}

void ShellController::answerExit(bool leave) {
    if (!_exitDialogOpen) {
        return;
    }
    // Closed before the signals below, so their handlers already read a closed dialog and a second
    // answer does nothing.
    _setExitDialogOpen(false);
    if (leave) {
        emit exitRequested();
    } else {
        emit focusRailButton(_currentIndex);
    }
}

void ShellController::dismissExit() {
    answerExit(false);
}

bool ShellController::remoteKey(RemoteKey key, KeyPhase phase) {
    if (key != RemoteKey::Back) {
        return false;
    }
    // Only the press goes back; its repeats and release are spent too, so that a held
    // Back never walks on by itself.
    if (phase == KeyPhase::Press) {
        back();
    }
    return true;
}

void ShellController::_setExitDialogOpen(bool open) {
    if (_exitDialogOpen != open) {
        _exitDialogOpen = open;
        emit exitDialogOpenChanged();
    }
}

} // namespace kivo
