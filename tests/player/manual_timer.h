#pragma once

#include "player/reconnect_policy.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kivo::test {

// A one-shot timer that fires only when the test says so, and remembers the
// waits it was asked for.
class ManualTimer final : public OneShotTimer {
public:
    struct Record {
        std::chrono::milliseconds lastDelay{0};
        int starts = 0;
        bool pending = false;
        std::function<void()> fired;
    };

    explicit ManualTimer(std::shared_ptr<Record> record) : _record(std::move(record)) {}
    ~ManualTimer() override { cancel(); }

    void start(std::chrono::milliseconds delay, std::function<void()> fired) override {
        _record->lastDelay = delay;
        ++_record->starts;
        _record->pending = true;
        _record->fired = std::move(fired);
    }
    void cancel() override {
        _record->pending = false;
        _record->fired = nullptr;
    }
    bool pending() const override { return _record->pending; }

    // Ends the wait under way, as a real timer would when its time is up.
    static bool fire(Record& record) {
        if (!record.pending)
            return false;
        record.pending = false;
        const std::function<void()> fired = std::move(record.fired);
        record.fired = nullptr;
        fired();
        return true;
    }

private:
    std::shared_ptr<Record> _record;
};

} // namespace kivo::test
