#pragma once

#include <Qt>

namespace kivo {

// The remote's OK: Select, Enter, Numpad Enter (Enter with the keypad modifier, the same
// key code) and gamepad button A.
bool isSelectKey(int key);

// The three kinds of key event a focused element sees.
enum class KeyPhase { down, repeat, up };

// What a tile does with one key event.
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
    KeyOutcome onKey(KeyPhase phase, int key, bool hasHoldAction);
    // Losing focus forgets a press in progress.
    void onFocusChange(bool focused);

    bool selectDown() const { return _selectDown; }
    bool holdFired() const { return _holdFired; }

private:
    bool _selectDown = false;
    bool _holdFired = false;
};

// What the root key listener does with a key event that nothing below it consumed.
enum class DesktopKeyAction { none, back, toggleFullScreen };
DesktopKeyAction desktopKeyAction(KeyPhase phase, int key, bool typing);

} // namespace kivo
