#pragma once

#include "base/clock.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

// When the grid's mini preview plays: once the focus has rested for restDelay on a
// channel's programme on now, muted; it stops as soon as the focus moves on. Accounts
// often allow one connection at a time, so the preview never starts while another
// stream plays (the player screen, or anything else holding the one player) and gives
// way before one starts: the grid calls release() before it plays a channel.
// The preview runs through the product's one player, so it cannot open a second
// connection; this policy decides only when.
class GuidePreviewPolicy {
public:
    static constexpr std::chrono::milliseconds restDelay{1000};

    struct Actions {
        std::function<void(const QString& channelKey)> start; // play the channel muted
        std::function<void()> stop;
    };

    GuidePreviewPolicy(Clock& clock, Actions actions);
    ~GuidePreviewPolicy();

    // The focus moved: to a channel's programme on now (its item key), or to anything
    // else (none). The same channel again keeps what runs.
    void focusChanged(const std::optional<QString>& channelOnNow);
    // Something else plays or stopped playing on the player.
    void setOtherStreamPlaying(bool playing);
    // The setting "Mini preview".
    void setEnabled(bool enabled);
    // Before the grid plays a channel itself: the preview stops and waits for the focus
    // to rest again.
    void release();

    bool isPlaying() const { return _playing.has_value(); }
    std::optional<QString> playingChannel() const { return _playing; }

private:
    void rearm();
    void stopPreview();
    void onRest();

    Actions _actions;
    std::unique_ptr<ClockTimer> _restTimer;
    std::optional<QString> _focused;
    std::optional<QString> _playing;
    bool _otherStream = false;
    bool _enabled = true;
};

} // namespace kivo
