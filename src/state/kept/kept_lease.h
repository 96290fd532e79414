#pragma once

#include <functional>

// A read lease on a kept file that is mapped rather than read (Linux only): while this
// process holds it, another program's open() of the file for writing, or its truncate(),
// waits; the kernel tells us, the bytes are made our own, and the lease is given up so
// that the writer goes on. Nothing another program does to the file can then reach the
// texts on screen, and none of it can end the process with SIGBUS.
//
// The kernel's word comes as a real-time signal whose handler only writes the file's
// descriptor into a pipe; a thread of its own reads the pipe and does the work, so a
// writer never waits for the main thread (which may itself be the writer) or for an
// event loop (tools and benchmarks have none).
namespace kivo::kept::lease {

// Takes a read lease on `fd` (opened read-only), then runs `mapUnderLease`, and keeps
// `onBreak` to run when a writer comes: on the lease's thread, before the lease is given
// up. True when the lease is held and `mapUnderLease` succeeded; false, with no lease,
// where none can be taken (the file open for writing somewhere, a file system without
// leases, a file of another user's, another program's use of the signal) or the mapping
// failed. `onBreak` never runs before `mapUnderLease` has returned.
bool take(int fd, const std::function<bool()>& mapUnderLease, std::function<void()> onBreak);

// Gives the lease on `fd` up, if it is still held; once this returns, its `onBreak`
// neither runs nor will. The caller then closes `fd`.
void release(int fd);

// Whether leases can be taken at all in this process (for tests).
bool available();

} // namespace kivo::kept::lease
