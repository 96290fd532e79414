/*
 * Decides what a key should do and leaves acting on it to the caller. TileKeyState follows one OK
 * press across calls, from press through repeats to release, while desktopKeyAction keeps no state
 * and goes through remoteKeyOf and navDirectionOf to pick its action.
 */
#include "ui/key_rules.h"

namespace kivo {

KeyOutcome TileKeyState::onKey(RemoteKey key, KeyPhase phase, bool hasHoldAction) {
    if (key != RemoteKey::Ok) {
        return {};
    }
    switch (phase) {
    case KeyPhase::Press:
        _holdFired = false;
        _selectDown = true;
        return {.consumed = true};
    case KeyPhase::Repeat:
        // Without a hold action _holdFired stays false, so an OK held for long still selects on
        // release.
        if (!_selectDown || _holdFired || !hasHoldAction) {
            return {.consumed = true};
        }
        _holdFired = true;
        return {.consumed = true, .action = KeyOutcome::Action::hold};
    case KeyPhase::Release: {
        // Reached when the press went elsewhere or onFocusChange cleared it: the key is consumed
        // but nothing runs.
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
    // _holdFired may stay set here: repeat and release test _selectDown first, and the next press
    // resets it.
    if (!focused) {
        _selectDown = false;
    }
}

std::optional<NavDirection> navDirectionOf(RemoteKey key) {
    switch (key) {
    case RemoteKey::Left:
        return NavDirection::left;
    case RemoteKey::Right:
        return NavDirection::right;
    case RemoteKey::Up:
        return NavDirection::up;
    case RemoteKey::Down:
        return NavDirection::down;
    default:
        return std::nullopt;
    }
}

DesktopKeyAction desktopKeyAction(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool typing) {
    using Kind = DesktopKeyAction::Kind;
    // Must come before the remoteKeyOf lookup, which knows no F11 and would end in no action.
    if (qtKey == Qt::Key_F11) {
        return {.kind = autoRepeat ? Kind::none : Kind::toggleFullScreen};
    }
    const auto key = remoteKeyOf(qtKey, modifiers, typing);
    if (!key) {
        return {};
    }
    // Arrows on the numeric keypad carry KeypadModifier, so that flag is masked out before looking
    // for modifiers.
    if (const auto direction = navDirectionOf(*key)) {
        // Shift with an arrow selects text in a field; it never moves between tiles.
        if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return {};
        }
        return {.kind = Kind::move, .direction = *direction};
    }
    if (*key == RemoteKey::Back && !autoRepeat) {
        return {.kind = Kind::back};
    }
    return {};
}

} // namespace kivo
