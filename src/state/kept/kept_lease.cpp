#include "state/kept/kept_lease.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#if defined(F_SETLEASE) && defined(F_SETSIG)
#define KIVO_KEPT_LEASES 1
#endif
#endif

#ifdef KIVO_KEPT_LEASES
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#endif

namespace kivo::kept::lease {

#ifdef KIVO_KEPT_LEASES

namespace {

// Far from the low real-time signals, which libraries that use one take first.
int leaseSignal() {
    return SIGRTMIN + 7;
}

int breakPipe[2] = {-1, -1};

// Async-signal-safe: one write of the descriptor the kernel names.
void onLeaseSignal(int, siginfo_t* info, void*) {
    const int saved = errno;
    const int fd = info->si_fd;
    [[maybe_unused]] const ssize_t written = ::write(breakPipe[1], &fd, sizeof fd);
    errno = saved;
}

struct Leases {
    QMutex lock; // held while a break is dealt with, so that release() waits for it
    std::unordered_map<int, std::function<void()>> held;
    bool ready = false;
};

void dealWithBreaks(Leases* leases);

// Never destroyed: a lease may be broken while the process ends.
Leases& leases() {
    static Leases* const instance = [] {
        auto* made = new Leases;
        struct sigaction current {};
        // Only where nothing else in the process has taken the signal.
        if (::sigaction(leaseSignal(), nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            ::pipe2(breakPipe, O_CLOEXEC) != 0)
            return made;
        // The handler never waits, even with the pipe full (a word per break).
        ::fcntl(breakPipe[1], F_SETFL, ::fcntl(breakPipe[1], F_GETFL) | O_NONBLOCK);
        try {
            std::thread(dealWithBreaks, made).detach();
        } catch (const std::system_error&) {
            return made;
        }
        struct sigaction handler {};
        handler.sa_sigaction = onLeaseSignal;
        handler.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&handler.sa_mask);
        made->ready = ::sigaction(leaseSignal(), &handler, nullptr) == 0;
        return made;
    }();
    return *instance;
}

void dealWithBreaks(Leases* leases) {
    for (;;) {
        int fd = -1;
        const ssize_t got = ::read(breakPipe[0], &fd, sizeof fd);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != sizeof fd)
            return;
        QMutexLocker locked(&leases->lock);
        const auto found = leases->held.find(fd);
        if (found == leases->held.end())
            continue; // given up meanwhile (a signal for a descriptor closed since)
        const std::function<void()> onBreak = std::move(found->second);
        leases->held.erase(found);
        onBreak();
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
}

} // namespace

bool take(int fd, const std::function<bool()>& mapUnderLease, std::function<void()> onBreak) {
    Leases& all = leases();
    if (!all.ready)
        return false;
    QMutexLocker locked(&all.lock);
    if (::fcntl(fd, F_SETSIG, leaseSignal()) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return false;
    if (!mapUnderLease()) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    all.held.insert_or_assign(fd, std::move(onBreak));
    return true;
}

void release(int fd) {
    Leases& all = leases();
    QMutexLocker locked(&all.lock);
    if (all.held.erase(fd) > 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

bool available() {
    return leases().ready;
}

#else

bool take(int, const std::function<bool()>&, std::function<void()>) {
    return false;
}

void release(int) {}

bool available() {
    return false;
}

#endif

} // namespace kivo::kept::lease
