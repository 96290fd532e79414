#pragma once

#include "ui/remote_keys.h"
#include "ui/spatial_navigation.h"

#include <chrono>
#include <optional>

namespace kivo {

// What a tile does with one remote key.
struct KeyOutcome {
    enum class Action { none, select, hold };
    bool consumed = false;
    Action action = Action::none;
    bool operator==(const KeyOutcome&) const = default;
};

// How long OK stays down before it is a hold. Shorter than the usual auto-repeat delays
// (500 ms on Windows and most desktops, 660 ms for a bare X server), so a hold never waits
// for a repeat that a busy machine delivers late.
inline constexpr std::chrono::milliseconds okHoldTime{500};
// A release of OK followed this soon by a new press, by the platform's own event times,
// is one auto-repeat, not two presses: X11 sends a repeat as a release and a press of
// the same time, and tells it from a real release by the press that follows; when that
// press is not read yet (another window keeps the machine busy) both halves come as
// real. No finger presses a key again this fast.
inline constexpr std::chrono::milliseconds okRegripTime{30};

// When a key event happened: `at` on the tile's clock (what the hold is measured by),
// `platform` the window system's own time stamp, when it gives one.
struct KeyTime {
    std::chrono::milliseconds at{0};
    std::optional<std::chrono::milliseconds> platform;
};

// When OK last came up, whichever tile saw it: the press that follows a misread repeat
// may land on another tile after the first one acted.
struct OkKeyHistory {
    std::optional<std::chrono::milliseconds> lastRelease; // platform time
};

// The OK-key rules of a focusable tile. A press does nothing yet; OK held for
// okHoldTime runs the hold action once (onHoldDue, or the release or a repeat when the
// timer comes late); otherwise the release runs OK, also on a tile without a hold
// action however long the key was held. Repeats never decide anything: they only count
// as time passing, so late, early, bunched or misread repeats give the same one action.
// A repeat or release whose press went elsewhere does nothing.
class TileKeyState {
public:
    KeyOutcome onKey(RemoteKey key, KeyPhase phase, bool hasHoldAction, KeyTime time, OkKeyHistory& history);
    // The hold time has passed since the press (the tile's timer).
    KeyOutcome onHoldDue(bool hasHoldAction);
    // Losing focus forgets a press in progress.
    void onFocusChange(bool focused);

    bool selectDown() const { return _selectDown; }
    // OK is down and its action has not run yet: the tile's hold timer should be running.
    bool awaitingHold() const { return _selectDown && !_acted; }

private:
    bool _selectDown = false;
    bool _acted = false;
    std::chrono::milliseconds _pressedAt{0};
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
