#pragma once

#include "ui/clock.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace kivo::test {

// A clock that moves only when the test says so; advance() fires every timer that falls
// due on the way, in time order, each at its own moment.
class ManualClock final : public Clock {
public:
    std::chrono::milliseconds now() const override { return _now; }

    std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onFire) override {
        auto timer = std::make_unique<Timer>(this, std::move(onFire));
        _timers.push_back(timer.get());
        return timer;
    }

    void advance(std::chrono::milliseconds by) {
        const auto until = _now + by;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : _timers) {
                if (timer->active && timer->due <= until && (!next || timer->due < next->due))
                    next = timer;
            }
            if (!next)
                break;
            _now = next->due;
            if (next->repeat)
                next->due += std::max(next->interval, std::chrono::milliseconds(1));
            else
                next->active = false;
            next->onFire();
        }
        _now = until;
    }

private:
    struct Timer final : ClockTimer {
        Timer(ManualClock* clock, std::function<void()> callback)
            : owner(clock), onFire(std::move(callback)) {}
        ~Timer() override { std::erase(owner->_timers, this); }
        void start(std::chrono::milliseconds every, bool repeating) override {
            interval = every;
            repeat = repeating;
            due = owner->_now + every;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        ManualClock* owner;
        std::function<void()> onFire;
        std::chrono::milliseconds interval{0};
        std::chrono::milliseconds due{0};
        bool repeat = false;
        bool active = false;
    };

    std::chrono::milliseconds _now{1000};
    std::vector<Timer*> _timers;
};

} // namespace kivo::test
