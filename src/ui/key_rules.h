#pragma once

#include "ui/remote_keys.h"
#include "ui/spatial_navigation.h"

namespace kivo {

// What a tile does with one remote key.
struct KeyOutcome {
    enum class Action { none, select, hold };
    bool consumed = false;
    Action action = Action::none;
    bool operator==(const KeyOutcome&) const = default;
};

// The OK-key rules of a focusable tile: OK acts on release, the first auto-repeat of a
// held OK is the hold action, and a repeat or release whose press went elsewhere does
// nothing. The hold threshold is therefore the platform's auto-repeat delay.
class TileKeyState {
public:
    KeyOutcome onKey(RemoteKey key, KeyPhase phase, bool hasHoldAction);
    // Losing focus forgets a press in progress.
    void onFocusChange(bool focused);

    bool selectDown() const { return _selectDown; }
    bool holdFired() const { return _holdFired; }

private:
    bool _selectDown = false;
    bool _holdFired = false;
};

// The direction an arrow moves the focus in.
std::optional<NavDirection> navDirectionOf(RemoteKey key);

// What the root key listener does with a device key that nothing below it consumed: an
// arrow (pressed or repeated, without modifiers) moves the focus, Back (the Back key, Escape, Backspace
// outside a text field) asks the navigator to go back, F11 toggles full screen. Back and
// F11 act on the press only.
struct DesktopKeyAction {
    enum class Kind { none, move, back, toggleFullScreen };
    Kind kind = Kind::none;
    NavDirection direction = NavDirection::left;
    bool operator==(const DesktopKeyAction&) const = default;
};
DesktopKeyAction desktopKeyAction(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool typing);

} // namespace kivo
