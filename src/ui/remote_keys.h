#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QKeyEvent;

namespace kivo {

// The keys of the remote control, named once for C++ and QML (Remote.Ok, Remote.Press).
// Every device key that means one of them (a keyboard, a TV remote, a media keyboard,
// a gamepad) arrives as one of these; nothing past the input layer looks at Qt key codes.
// The values are capitalised because QML only sees capitalised enum values.
class Remote : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Remote only names the remote's keys")
public:
    enum class Key {
        Up,
        Down,
        Left,
        Right,
        Ok,
        Back,
        PlayPause,
        Play,
        Pause,
        Stop,
        Rewind,
        FastForward,
        ChannelUp,
        ChannelDown,
    };
    Q_ENUM(Key)

    // Press: the key went down. Repeat: the platform's auto-repeat while it is held.
    // Release: it came up.
    enum class Phase { Press, Repeat, Release };
    Q_ENUM(Phase)
};

using RemoteKey = Remote::Key;
using KeyPhase = Remote::Phase;

struct RemoteKeyEvent {
    RemoteKey key;
    KeyPhase phase;
    bool operator==(const RemoteKeyEvent&) const = default;
};

// The remote key a device key means, or none.
// - Arrows; OK: Select, Return, Enter (Numpad Enter too) and gamepad button A; Back: the
//   Back key, Escape, and Backspace when `typing` is false (in a text field it edits);
//   media keys; channel up and down, with Page Up and Page Down as their keyboard form;
//   Space is Play/Pause outside a text field.
// - With Ctrl, Alt or Meta held a key is a shortcut, not a remote key (`modifiers` only
//   matter for a press or repeat: a release always ends what its press began).
// - `nativeVirtualKey` only counts when Qt knows no key code (gamepad buttons on Windows).
std::optional<RemoteKey> remoteKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = {}, bool typing = false,
                                     quint32 nativeVirtualKey = 0);

// The phase of a key event. X11 reports each auto-repeat as a release and a press, both
// marked as repeats: the press is the repeat, the release is no phase at all.
std::optional<KeyPhase> keyPhaseOf(bool release, bool autoRepeat);

// Both at once, from a Qt key press or release.
std::optional<RemoteKeyEvent> remoteKeyEvent(const QKeyEvent& event, bool typing);

// Whether a Qt key code is the remote's OK.
bool isSelectKey(int qtKey);

// Anything that takes remote keys: a controller, a focus tile, the root key listener.
// Returns true when it consumed the key; an unconsumed key travels on to the ancestors.
// A QML view hands its controller the keys with `RemoteKeys.receiver: controller`.
class RemoteKeyReceiver {
public:
    virtual ~RemoteKeyReceiver() = default;
    virtual bool remoteKey(RemoteKey key, KeyPhase phase) = 0;
};

} // namespace kivo

Q_DECLARE_INTERFACE(kivo::RemoteKeyReceiver, "kivo.RemoteKeyReceiver")
