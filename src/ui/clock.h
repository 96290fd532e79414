#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kivo {

// A timer made by a Clock: one-shot or periodic, calling its callback on the UI thread.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void start(std::chrono::milliseconds interval, bool repeat = false) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Time as screens see it: a monotonic reading and timers. Screens take a Clock so that
// tests can run the 6 s, 15 s and 100 ms timers of a screen by advancing a manual clock
// instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::milliseconds now() const = 0;
    // The timer calls onFire until it is stopped or destroyed; destroying it is always safe.
    virtual std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onFire) = 0;

    // The real clock (QTimer and a steady clock); lives for the whole process.
    static Clock& system();
};

} // namespace kivo
