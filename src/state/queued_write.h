#pragma once

#include <QFuture>

namespace kivo {

// A queued database write nobody waits for: a failure is dropped (the in-memory state
// has already moved on, and the next write of the same row tries again).
template <typename T> void forget(const QFuture<T>&) {}

} // namespace kivo
