/*
 * Turns key events into actions: one part decides when OK on a tile selects or holds, the other
 * maps device keys for the window. The tile part is a small state machine over _selectDown and
 * _acted, fed by key events, the hold timer and focus changes. Whichever path acts first sets
 * _acted or ends the press, so the other paths then do nothing. The release time lives in a
 * history passed in by the caller, so it outlasts a single tile's state.
 */
#include "ui/key_rules.h"

namespace kivo {

KeyOutcome TileKeyState::onKey(RemoteKey key, KeyPhase phase, bool hasHoldAction, KeyTime time,
                               OkKeyHistory& history) {
    if (key != RemoteKey::Ok) {
        return {};
    }
    using Action = KeyOutcome::Action;
    const bool holdTimeReached = time.at - _pressedAt >= okHoldTime;
    switch (phase) {
    case KeyPhase::Press:
        if (time.platform && history.lastRelease && *time.platform >= *history.lastRelease &&
            *time.platform - *history.lastRelease <= okRegripTime) {
            // The second half of a misread repeat: the press goes on, and its action, if
            // it ran at the misread release, does not run again.
            _selectDown = true;
            // Marking the press as acted also stops the hold timer path. With a release stamped
            // 1000 ms, a press at 1020 lands here, while one at 1031 is a new press.
            _acted = true;
            return {.consumed = true};
        }
        _selectDown = true;
        _acted = false;
        _pressedAt = time.at;
        return {.consumed = true};
    case KeyPhase::Repeat:
        if (awaitingHold() && hasHoldAction && holdTimeReached) {
            _acted = true;
            return {.consumed = true, .action = Action::hold};
        }
        return {.consumed = true};
    case KeyPhase::Release: {
        // Stored before the check below, so a release whose press went to another tile still
        // counts. Without a platform time the history is cleared and the next press is a new one.
        history.lastRelease = time.platform;
        if (!_selectDown) {
            return {.consumed = true};
        }
        // Read before the flags are cleared for the next press.
        const bool act = !_acted;
        _selectDown = false;
        _acted = false;
        if (!act) {
            return {.consumed = true};
        }
        return {.consumed = true, .action = hasHoldAction && holdTimeReached ? Action::hold : Action::select};
    }
    }
    return {};
}

KeyOutcome TileKeyState::onHoldDue(bool hasHoldAction) {
    if (!awaitingHold() || !hasHoldAction) {
        return {};
    }
    _acted = true;
    return {.consumed = true, .action = KeyOutcome::Action::hold};
}

void TileKeyState::onFocusChange(bool focused) {
    if (!focused) {
        _selectDown = false;
        _acted = false;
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
    if (qtKey == Qt::Key_F11) {
        return {.kind = autoRepeat ? Kind::none : Kind::toggleFullScreen};
    }
    const auto key = remoteKeyOf(qtKey, modifiers, typing);
    if (!key) {
        return {};
    }
    // Arrows are handled before autoRepeat is looked at, so a held arrow keeps moving.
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
