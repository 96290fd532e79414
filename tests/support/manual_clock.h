#pragma once

#include "ui/clock.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kivo::test {

// A clock that moves only when the test says so; advance() fires every timer that falls
// due on the way, in time order, each at its own moment. Timers may outlive the clock
// (a screen destroyed after its test's clock): they share its state.
class ManualClock final : public Clock {
public:
    std::chrono::milliseconds now() const override { return _state->now; }

    std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onFire) override {
        auto timer = std::make_unique<Timer>(_state, std::move(onFire));
        _state->timers.push_back(timer.get());
        return timer;
    }

    void advance(std::chrono::milliseconds by) {
        const auto until = _state->now + by;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : _state->timers) {
                if (timer->active && timer->due <= until && (!next || timer->due < next->due))
                    next = timer;
            }
            if (!next)
                break;
            _state->now = next->due;
            if (next->repeat)
                next->due += std::max(next->interval, std::chrono::milliseconds(1));
            else
                next->active = false;
            next->onFire();
        }
        _state->now = until;
    }

private:
    struct Timer;
    struct State {
        std::chrono::milliseconds now{1000};
        std::vector<Timer*> timers;
    };
    struct Timer final : ClockTimer {
        Timer(std::shared_ptr<State> clockState, std::function<void()> callback)
            : state(std::move(clockState)), onFire(std::move(callback)) {}
        ~Timer() override { std::erase(state->timers, this); }
        void start(std::chrono::milliseconds every, bool repeating) override {
            interval = every;
            repeat = repeating;
            due = state->now + every;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        std::shared_ptr<State> state;
        std::function<void()> onFire;
        std::chrono::milliseconds interval{0};
        std::chrono::milliseconds due{0};
        bool repeat = false;
        bool active = false;
    };

    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace kivo::test
