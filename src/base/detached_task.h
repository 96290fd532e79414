#pragma once

#include <qcoro/qcorotask.h>

namespace kivo {

// The task, with its failures ending in it.
inline QCoro::Task<void> failuresSwallowed(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// Runs a task nobody waits for; a failure ends with it. The task guards its own owner
// across its suspensions (a QPointer checked after every co_await).
inline void startDetached(QCoro::Task<void> task) {
    [[maybe_unused]] auto detached = failuresSwallowed(std::move(task));
}

} // namespace kivo
