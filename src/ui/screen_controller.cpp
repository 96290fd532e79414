#include "ui/screen_controller.h"

#include "state/app_state.h"

namespace kivo {

void ScreenController::_stateSet() {
    AppState* const next = _stateProperty.value();
    if (next == _state)
        return;
    if (_state)
        _leave(*_state);
    _state = next;
    if (_state) {
        // A state that goes away leaves no address behind: a new state built at the same
        // place must count as a change.
        connect(_state, &QObject::destroyed, this,
                [this] { _stateProperty.setValueBypassingBindings(nullptr); });
    }
    followState();
    emit stateChanged();
}

void ScreenController::_leave(AppState& old) {
    old.disconnectFrom(this);
}

} // namespace kivo
