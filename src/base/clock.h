#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

namespace kivo {

// A timer made by a Clock: one-shot or repeating, calling its callback on the thread that
// made it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    // Starts anew: a wait already under way is replaced.
    virtual void start(std::chrono::milliseconds interval, bool repeat = false) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Time as the product sees it: a monotonic reading for waits, the wall time for what is
// shown or kept with a date, and timers. Everything that waits or dates takes a Clock, so
// that tests move time by hand (test::ManualClock) instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::milliseconds now() const = 0;
    // Local time, as the guide and the kept dates use it.
    virtual QDateTime wallTime() const = 0;
    // The timer calls onFire until it is stopped or destroyed; destroying it is always safe.
    virtual std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onFire) = 0;

    // The real clock (QTimer, a steady clock and the system's time); lives for the whole
    // process, any thread.
    static Clock& system();
};

} // namespace kivo
