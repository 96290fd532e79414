/*
 * Translates device keys into remote keys and phases. remoteKeyEvent combines the two lookups,
 * keyPhaseOf for the phase and remoteKeyOf for the key, and yields nothing if either does. No
 * state is kept, so pairing a release with its press is left to the callers.
 */
#include "ui/remote_keys.h"

#include <QKeyEvent>

namespace kivo {
namespace {

// The virtual key Windows gives gamepad button A; Qt has no key code for it.
constexpr quint32 windowsGamepadA = 0xC3;

} // namespace

std::optional<RemoteKey> remoteKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, bool typing,
                                     quint32 nativeVirtualKey) {
    // Shift and the keypad flag are not tested, so Shift+Return and the numeric keypad's Enter
    // still count as OK.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return std::nullopt;
    }
    switch (qtKey) {
    case Qt::Key_Up:
        return RemoteKey::Up;
    case Qt::Key_Down:
        return RemoteKey::Down;
    case Qt::Key_Left:
        return RemoteKey::Left;
    case Qt::Key_Right:
        return RemoteKey::Right;
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return RemoteKey::Ok;
    case Qt::Key_Back:
    case Qt::Key_Escape:
        return RemoteKey::Back;
    case Qt::Key_Backspace:
        // While typing, the key yields no remote key, which leaves it to the text field.
        return typing ? std::nullopt : std::optional(RemoteKey::Back);
    case Qt::Key_MediaTogglePlayPause:
        return RemoteKey::PlayPause;
    case Qt::Key_Space:
        return typing ? std::nullopt : std::optional(RemoteKey::PlayPause);
    case Qt::Key_MediaPlay:
    case Qt::Key_Play:
        return RemoteKey::Play;
    case Qt::Key_MediaPause:
        return RemoteKey::Pause;
    case Qt::Key_MediaStop:
        return RemoteKey::Stop;
    case Qt::Key_AudioRewind:
        return RemoteKey::Rewind;
    case Qt::Key_AudioForward:
        return RemoteKey::FastForward;
    case Qt::Key_ChannelUp:
    case Qt::Key_PageUp:
        return RemoteKey::ChannelUp;
    case Qt::Key_ChannelDown:
    case Qt::Key_PageDown:
        return RemoteKey::ChannelDown;
    // The native code is consulted only here, so it can never override a key that Qt recognised.
    case 0:
    case Qt::Key_unknown:
        if (nativeVirtualKey == windowsGamepadA) {
            return RemoteKey::Ok;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<KeyPhase> keyPhaseOf(bool release, bool autoRepeat) {
    if (release) {
        // Dropping repeated releases means a held key yields one Press, some Repeats and a single
        // Release at the end.
        return autoRepeat ? std::nullopt : std::optional(KeyPhase::Release);
    }
    return autoRepeat ? KeyPhase::Repeat : KeyPhase::Press;
}

std::optional<RemoteKeyEvent> remoteKeyEvent(const QKeyEvent& event, bool typing) {
    const bool release = event.type() == QEvent::KeyRelease;
    const auto phase = keyPhaseOf(release, event.isAutoRepeat());
    if (!phase) {
        return std::nullopt;
    }
    // If OK goes down and Ctrl is then pressed before OK comes up, the release must still count,
    // or the receiver would wait for it with the press pending.
    const auto key = remoteKeyOf(event.key(), release ? Qt::NoModifier : event.modifiers(), typing,
                                 event.nativeVirtualKey());
    if (!key) {
        return std::nullopt;
    }
    return RemoteKeyEvent{*key, *phase};
}

bool isSelectKey(int qtKey) {
    // Called with the defaults, without a native code, so a gamepad button that Qt reports as key
    // 0 gives false.
    return remoteKeyOf(qtKey) == RemoteKey::Ok;
}

} // namespace kivo
