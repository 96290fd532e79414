/*
 * Runs queued jobs on a fixed set of threads, last in first out, with one mutex guarding the queue
 * and stop flag.
 */
#include "remote/newest_first_pool.h"

namespace kivo {

NewestFirstPool::NewestFirstPool(std::size_t threads) {
    _threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        _threads.emplace_back([this] { work(); });
}

NewestFirstPool::~NewestFirstPool() {
    shutdown();
}

void NewestFirstPool::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _changed.notify_one();
}

void NewestFirstPool::shutdown() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    for (auto& thread : _threads) {
        // A second call, such as the destructor's after an explicit shutdown, finds the threads
        // already joined.
        if (thread.joinable())
            thread.join();
    }
}

void NewestFirstPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _changed.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty())
                return;
            // Every job owns a socket that only the job closes: each one runs.
            job = std::move(_jobs.back());
            _jobs.pop_back();
        }
        // Run after the lock is released, so a long job holds up neither enqueue nor the other
        // workers.
        job();
    }
}

} // namespace kivo
