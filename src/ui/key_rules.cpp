#include "ui/key_rules.h"

namespace kivo {

bool isSelectKey(int key) {
    switch (key) {
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return true;
    default:
        return false;
    }
}

KeyOutcome TileKeyState::onKey(KeyPhase phase, int key, bool hasHoldAction) {
    if (!isSelectKey(key)) {
        return {};
    }
    switch (phase) {
    case KeyPhase::down:
        _holdFired = false;
        _selectDown = true;
        return {.consumed = true};
    case KeyPhase::repeat:
        if (!_selectDown || _holdFired || !hasHoldAction) {
            return {.consumed = true};
        }
        _holdFired = true;
        return {.consumed = true, .action = KeyOutcome::Action::hold};
    case KeyPhase::up: {
        if (!_selectDown) {
            return {.consumed = true};
        }
        const bool select = !_holdFired;
        _holdFired = false;
        _selectDown = false;
        return {.consumed = true, .action = select ? KeyOutcome::Action::select : KeyOutcome::Action::none};
    }
    }
    return {};
}

void TileKeyState::onFocusChange(bool focused) {
    if (!focused) {
        _selectDown = false;
    }
}

DesktopKeyAction desktopKeyAction(KeyPhase phase, int key, bool typing) {
    if (phase != KeyPhase::down) {
        return DesktopKeyAction::none;
    }
    switch (key) {
    case Qt::Key_Escape:
        return DesktopKeyAction::back;
    case Qt::Key_Backspace:
        return typing ? DesktopKeyAction::none : DesktopKeyAction::back;
    case Qt::Key_F11:
        return DesktopKeyAction::toggleFullScreen;
    default:
        return DesktopKeyAction::none;
    }
}

} // namespace kivo
