#pragma once

#include "base/clock.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace kivo::test {

// A clock that moves only when the test says so; advance() fires every timer that falls
// due on the way, in time order, each at its own moment, and moves the wall time with it.
// Timers may outlive the clock (a screen destroyed after its test's clock): they share
// its state.
class ManualClock final : public Clock {
public:
    ManualClock() = default;
    explicit ManualClock(const QDateTime& wallTime) { setWallTime(wallTime); }

    std::chrono::milliseconds now() const override { return _state->now.load(); }
    QDateTime wallTime() const override { return _state->wallAtZero.addMSecs(now().count()); }
    // The wall time from now on (a date the test needs); the monotonic reading stays.
    void setWallTime(const QDateTime& at) { _state->wallAtZero = at.addMSecs(-now().count()); }

    std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onFire) override {
        auto timer = std::make_unique<Timer>(_state, std::move(onFire));
        _state->timers.push_back(timer.get());
        return timer;
    }

    void advance(std::chrono::milliseconds by) {
        const auto until = _state->now.load() + by;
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
        // Atomic: a database thread reads the wall time while the test moves it.
        std::atomic<std::chrono::milliseconds> now{std::chrono::milliseconds(1000)};
        QDateTime wallAtZero = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
        std::vector<Timer*> timers;
    };
    struct Timer final : ClockTimer {
        Timer(std::shared_ptr<State> clockState, std::function<void()> callback)
            : state(std::move(clockState)), onFire(std::move(callback)) {}
        ~Timer() override { std::erase(state->timers, this); }
        void start(std::chrono::milliseconds every, bool repeating) override {
            interval = every;
            repeat = repeating;
            due = state->now.load() + every;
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
