#pragma once

#include <chrono>
#include <optional>

namespace kivo {

// Hold-to-seek on films and episodes: the first press moves the target 10 s; after 0.4 s
// of holding, each 100 ms tick moves it 3 s, from 2.5 s on 9 s, from 6 s on 30 s (30, 90
// and 300 s of media per second held). Only the target moves while the key is held; the
// one seek goes to the engine on release. The target stays within 0 and 2 s before the end.
//
// The engine goes on reporting the old position for a while after a seek, so quick presses
// would each start again from there (four presses of +10 s moving 30 s in all). A seek sent
// in the last `settleTime` is still pending: the next press or step starts from its target.
class HoldToSeek {
public:
    using milliseconds = std::chrono::milliseconds;
    static constexpr milliseconds tickInterval{100};
    static constexpr milliseconds settleTime{2000};

    // direction: -1 (left, rewind) or +1 (right, fast forward).
    void start(int direction, milliseconds now, milliseconds position, std::optional<milliseconds> duration);
    // One tick of the held key; returns whether the target moved.
    bool tick(milliseconds now, std::optional<milliseconds> duration);
    // Moves the target (from the playback position when none is set).
    void move(milliseconds delta, milliseconds position, std::optional<milliseconds> duration);
    // Ends the hold; returns the position to seek to, if any, which is then pending.
    std::optional<milliseconds> end(milliseconds now);

    // Where a relative seek starts from: a pending seek's target, else the position.
    milliseconds base(milliseconds now, milliseconds position) const;
    // A seek was sent to the engine (from the hold or from elsewhere on the screen).
    void noteSeek(milliseconds target, milliseconds now);
    // A new item or a restart: no seek is pending any more.
    void forgetSeek() { _pending.reset(); }

    bool holding() const { return _holding; }
    std::optional<milliseconds> target() const { return _target; }
    int direction() const { return _direction; }

    static milliseconds stepAfter(milliseconds held);

private:
    bool _holding = false;
    int _direction = 1;
    milliseconds _startedAt{0};
    std::optional<milliseconds> _target;
    struct Pending {
        milliseconds target;
        milliseconds sentAt;
    };
    std::optional<Pending> _pending;
};

} // namespace kivo
