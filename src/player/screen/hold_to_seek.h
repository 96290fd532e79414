#pragma once

#include <chrono>
#include <optional>

namespace kivo {

// Hold-to-seek on films and episodes: the first press moves the target 10 s; after 0.4 s
// of holding, each 100 ms tick moves it 3 s, from 2.5 s on 9 s, from 6 s on 30 s (30, 90
// and 300 s of media per second held). Only the target moves while the key is held; the
// one seek goes to the engine on release. The target stays within 0 and 2 s before the end.
class HoldToSeek {
public:
    using milliseconds = std::chrono::milliseconds;
    static constexpr milliseconds tickInterval{100};

    // direction: -1 (left, rewind) or +1 (right, fast forward).
    void start(int direction, milliseconds now, milliseconds position, std::optional<milliseconds> duration);
    // One tick of the held key; returns whether the target moved.
    bool tick(milliseconds now, std::optional<milliseconds> duration);
    // Moves the target (from the playback position when none is set).
    void move(milliseconds delta, milliseconds position, std::optional<milliseconds> duration);
    // Ends the hold; returns the position to seek to, if any.
    std::optional<milliseconds> end();

    bool holding() const { return _holding; }
    std::optional<milliseconds> target() const { return _target; }
    int direction() const { return _direction; }

    static milliseconds stepAfter(milliseconds held);

private:
    bool _holding = false;
    int _direction = 1;
    milliseconds _startedAt{0};
    std::optional<milliseconds> _target;
};

} // namespace kivo
