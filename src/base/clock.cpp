/*
 * Implements the clock and its timers on Qt: one shared clock gives the readings, and each timer
 * wraps a QTimer of its own.
 */
#include "base/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace kivo {

namespace {

class QtClockTimer final : public ClockTimer {
public:
    explicit QtClockTimer(std::function<void()> onFire) {
        // The timer is also the connection's context, so destroying it drops the callback. Firing
        // needs a running event loop on its thread.
        QObject::connect(&_timer, &QTimer::timeout, &_timer, std::move(onFire));
    }
    void start(std::chrono::milliseconds interval, bool repeat) override {
        _timer.setSingleShot(!repeat);
        _timer.start(interval);
    }
    void stop() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
};

class SystemClock final : public Clock {
public:
    // Readings count from this moment, so only differences between them are meaningful.
    SystemClock() { _elapsed.start(); }
    std::chrono::milliseconds now() const override { return std::chrono::milliseconds(_elapsed.elapsed()); }
    QDateTime wallTime() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onFire) override {
        return std::make_unique<QtClockTimer>(std::move(onFire));
    }

private:
    QElapsedTimer _elapsed;
};

} // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

} // namespace kivo
