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
    struct State;

public:
    // What a test sees of a timer the clock made.
    class Timer final : public ClockTimer {
    public:
        Timer(std::shared_ptr<State> clockState, std::function<void()> callback)
            : _state(std::move(clockState)), _onFire(std::move(callback)) {}
        ~Timer() override {
            std::erase(_state->timers, this);
            std::replace(_state->made.begin(), _state->made.end(), this, static_cast<Timer*>(nullptr));
        }
        void start(std::chrono::milliseconds every, bool repeating) override {
            _interval = every;
            _repeat = repeating;
            _due = _state->now.load() + every;
            _active = true;
            ++_starts;
        }
        void stop() override { _active = false; }
        bool isActive() const override { return _active; }

        bool pending() const { return _active; }
        // The wait it was last started with, and how often it was started.
        std::chrono::milliseconds lastDelay() const { return _interval; }
        int starts() const { return _starts; }
        // Moves the clock on to the end of this timer's wait, as if it passed: this timer
        // fires, and any other that falls due first. False when it is not waiting.
        bool fire() {
            if (!_active)
                return false;
            advanceState(*_state, _due - _state->now.load());
            return true;
        }

    private:
        friend class ManualClock;
        std::shared_ptr<State> _state;
        std::function<void()> _onFire;
        std::chrono::milliseconds _interval{0};
        std::chrono::milliseconds _due{0};
        bool _repeat = false;
        bool _active = false;
        int _starts = 0;
    };

    ManualClock() = default;
    explicit ManualClock(const QDateTime& wallTime) { setWallTime(wallTime); }

    std::chrono::milliseconds now() const override { return _state->now.load(); }
    QDateTime wallTime() const override { return _state->wallAtZero.addMSecs(now().count()); }
    // The wall time from now on (a date the test needs); the monotonic reading stays.
    void setWallTime(const QDateTime& at) { _state->wallAtZero = at.addMSecs(-now().count()); }

    std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onFire) override {
        auto timer = std::make_unique<Timer>(_state, std::move(onFire));
        _state->timers.push_back(timer.get());
        _state->made.push_back(timer.get());
        return timer;
    }
    // The `index`th timer made (from 0), for a test that knows the order its code makes
    // them in; it must still exist.
    Timer& made(size_t index) const {
        if (index >= _state->made.size() || !_state->made[index])
            qFatal("ManualClock: no timer %zu", index);
        return *_state->made[index];
    }

    void advance(std::chrono::milliseconds by) { advanceState(*_state, by); }

private:
    struct State {
        // Atomic: a database thread reads the wall time while the test moves it.
        std::atomic<std::chrono::milliseconds> now{std::chrono::milliseconds(1000)};
        QDateTime wallAtZero = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
        std::vector<Timer*> timers;
        std::vector<Timer*> made; // in the order made; null once destroyed
    };

    static void advanceState(State& state, std::chrono::milliseconds by) {
        const auto until = state.now.load() + by;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : state.timers) {
                if (timer->_active && timer->_due <= until && (!next || timer->_due < next->_due))
                    next = timer;
            }
            if (!next)
                break;
            state.now = next->_due;
            if (next->_repeat)
                next->_due += std::max(next->_interval, std::chrono::milliseconds(1));
            else
                next->_active = false;
            next->_onFire();
        }
        state.now = until;
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace kivo::test
