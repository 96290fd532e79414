#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

namespace kivo {

// The phone server's workers: a fixed few threads that take the newest connection
// first. A phone that connects while stale or hostile connections wait for their
// read time-out is served by the next free worker instead of queueing behind them.
// Every queued connection still runs (its job alone closes its socket).
class NewestFirstPool : public httplib::TaskQueue {
public:
    explicit NewestFirstPool(std::size_t threads);
    ~NewestFirstPool() override;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

private:
    void work();

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

} // namespace kivo
