#include "state/kept/kept_buffer.h"

#include "state/kept/kept_checksum.h"
#include "state/kept/kept_lease.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace kivo::kept {

namespace {

constexpr qint64 trailerBytes = 4; // the checksum at the end of a kept file

struct Retained {
    QMutex lock;
    std::vector<std::unique_ptr<KeptBuffer>> buffers;
};

// Never destroyed: texts of a catalogue may outlive every other object at exit.
Retained& retained() {
    static Retained* const instance = new Retained;
    return *instance;
}

// Under the lock: frees every buffer no text uses any more.
void sweep(std::vector<std::unique_ptr<KeptBuffer>>& buffers) {
    std::erase_if(buffers, [](const std::unique_ptr<KeptBuffer>& buffer) { return !buffer->inUse(); });
}

std::unique_ptr<KeptBuffer> refuse(ReadFailure* failure, ReadFailure why) {
    if (failure)
        *failure = why;
    return nullptr;
}

#ifndef Q_OS_WIN

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads `size` bytes from `offset` into `into` a slice at a time, each fed to the
// checksum while it is still in the processor's cache; false when the file ends first
// (cut short meanwhile) or a read fails.
bool readFully(int fd, char* into, qint64 offset, qint64 size, PiecewiseChecksum* checksum, int piece,
               qint64 checked) {
#ifdef MADV_POPULATE_WRITE
    // The fresh pages in one call rather than a fault each: about a sixth less time.
    // Where the system does not know it the reads fault them in as before.
    ::madvise(into, static_cast<size_t>(size), MADV_POPULATE_WRITE);
#endif
    constexpr qint64 slice = qint64(1) << 20;
    while (size > 0) {
        const qint64 wanted = std::min(size, slice);
        qint64 got = 0;
        while (got < wanted) {
            const ssize_t step =
                ::pread(fd, into + got, static_cast<size_t>(wanted - got), static_cast<off_t>(offset + got));
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                return false;
            got += step;
        }
        if (checksum && offset < checked)
            checksum->feed(piece, offset, QByteArrayView(into, std::min(got, checked - offset)));
        into += got;
        offset += got;
        size -= got;
    }
    return true;
}

size_t pageBytes() {
    static const size_t bytes = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return bytes;
}

#endif

} // namespace

std::unique_ptr<KeptBuffer> KeptBuffer::read(const QString& path, ReadFailure* failure, qint64 maxBytes) {
    if (failure)
        *failure = ReadFailure::none;
    std::unique_ptr<KeptBuffer> buffer(new KeptBuffer);
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(failure, ReadFailure::missing);
    if (!info.isFile())
        return refuse(failure, ReadFailure::notRegular);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return refuse(failure, ReadFailure::unreadable);
    const qint64 size = file.size();
    if (size > maxBytes)
        return refuse(failure, ReadFailure::tooLarge);
    if (size > 0) {
        // Aligned for the texts' headers (8 bytes) like the file's own layout.
        buffer->_data = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
        if (!buffer->_data)
            return refuse(failure, ReadFailure::tooLarge);
        buffer->_size = static_cast<qsizetype>(size);
        if (file.read(buffer->_data, size) != size)
            return refuse(failure, ReadFailure::unreadable);
    }
    return buffer;
#else
    const QByteArray name = QFile::encodeName(path);
    // Looked at before opening: opening a pipe for reading waits for a writer, and a
    // device may do something on opening. The open itself never waits (O_NONBLOCK), and
    // what was opened is looked at again, in case the name was replaced in between.
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        return refuse(failure,
                      errno == ENOENT || errno == ENOTDIR ? ReadFailure::missing : ReadFailure::unreadable);
    if (!S_ISREG(before.st_mode))
        return refuse(failure, ReadFailure::notRegular);
    Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return refuse(failure, errno == ENOENT ? ReadFailure::missing : ReadFailure::unreadable);
    struct stat opened {};
    if (::fstat(file.fd, &opened) != 0)
        return refuse(failure, ReadFailure::unreadable);
    if (!S_ISREG(opened.st_mode))
        return refuse(failure, ReadFailure::notRegular);
    const qint64 size = opened.st_size;
    if (size > maxBytes)
        return refuse(failure, ReadFailure::tooLarge);
    if (size == 0)
        return buffer;
    if (buffer->mapLeased(file.fd, size)) {
        file.fd = -1; // the buffer's now, with its lease
        return buffer;
    }
    // Pages of its own, not the heap's: they go back to the system whole when the texts
    // are gone.
    const size_t reserved = static_cast<size_t>(size);
    void* address = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return refuse(failure, ReadFailure::tooLarge);
    buffer->_data = static_cast<char*>(address);
    buffer->_reserved = reserved;
    buffer->_size = static_cast<qsizetype>(size);
    // A large file is read in two halves side by side: most of the time goes to the
    // first writes to fresh pages, which the two cores share. The checksum of all but
    // the file's last 4 bytes (where kept_file.h keeps it) is worked out on the way.
    constexpr qint64 halvesFrom = qint64(8) << 20;
    const qint64 checked = size - trailerBytes;
    const qint64 half = size >= halvesFrom ? (size / 2) & ~qint64(4095) : size;
    std::optional<PiecewiseChecksum> checksum;
    if (checked >= 0)
        checksum.emplace(checked, std::min(half, checked));
    PiecewiseChecksum* const sum = checksum ? &*checksum : nullptr;
    char* const data = buffer->_data;
    const int fd = file.fd;
    std::future<bool> second;
    if (half < size) {
        try {
            second = std::async(std::launch::async, [=] {
                return readFully(fd, data + half, half, size - half, sum, 1, checked);
            });
        } catch (const std::system_error&) {
            second = std::async(std::launch::deferred, [=] {
                return readFully(fd, data + half, half, size - half, sum, 1, checked);
            });
        }
    }
    bool read = readFully(fd, data, 0, half, sum, 0, checked);
    if (second.valid())
        read = second.get() && read;
    if (checksum)
        buffer->_checksum = checksum->value();
    if (!read)
        return refuse(failure, ReadFailure::unreadable);
    return buffer;
#endif
}

#if defined(Q_OS_LINUX)

bool KeptBuffer::mapLeased(int fd, qint64 size) {
    const bool mapped = lease::take(
        fd,
        [&] {
            // Under the lease, the file is what it will stay: one cut short or grown
            // before the lease is read as any other.
            struct stat leased {};
            if (::fstat(fd, &leased) != 0 || leased.st_size != size)
                return false;
            // Read-only: the pages that take headers are made the process's own first.
            void* address = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (address == MAP_FAILED)
                return false;
            _data = static_cast<char*>(address);
            _reserved = static_cast<size_t>(size);
            _size = static_cast<qsizetype>(size);
            // The checksum's: mapped under the lease too, and made the process's own
            // with the rest when a writer comes before it is let go.
            void* pristine = ::mmap(nullptr, _reserved, PROT_READ, MAP_PRIVATE, fd, 0);
            if (pristine == MAP_FAILED) {
                ::munmap(address, _reserved);
                _data = nullptr;
                return false;
            }
            _pristine = static_cast<const char*>(pristine);
            _mapsTheFile = true;
            _ownPage.assign((_reserved + pageBytes() - 1) / pageBytes(), false);
            return true;
        },
        [this] { leaveTheFile(); });
    if (!mapped)
        return false;
    _leasedFd = fd;
    return true;
}

bool KeptBuffer::ownPages(char* base, size_t first, size_t end, int protection) {
    char* const from = base + first * pageBytes();
    const size_t bytes = std::min(end * pageBytes(), _reserved) - first * pageBytes();
    const size_t mapped = (bytes + pageBytes() - 1) / pageBytes() * pageBytes();
    void* copy = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED)
        return false;
#ifdef MADV_POPULATE_WRITE
    if (mapped >= (size_t(1) << 20))
        ::madvise(copy, mapped, MADV_POPULATE_WRITE);
#endif
    std::memcpy(copy, from, bytes);
    // In one step, at the same addresses: a text read meanwhile sees the same bytes.
    if ((protection != (PROT_READ | PROT_WRITE) && ::mprotect(copy, mapped, protection) != 0) ||
        ::mremap(copy, mapped, mapped, MREMAP_MAYMOVE | MREMAP_FIXED, from) == MAP_FAILED) {
        ::munmap(copy, mapped);
        return false;
    }
    if (base == _data) {
        for (size_t page = first; page < end; ++page)
            _ownPage[page] = true;
    }
    return true;
}

bool KeptBuffer::ownPageForHeader(size_t page) {
    if (!_pristine)
        return ownPages(_data, page, page + 1, PROT_READ | PROT_WRITE);
    // One call rather than a copy moved into place: headers are placed while the file is
    // read, before any text of the page is handed out, so nothing reads the page while it
    // is fresh; its bytes come from the checksum's mapping, which nothing writes.
    char* const at = _data + page * pageBytes();
    if (::mmap(at, pageBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED)
        return false;
    std::memcpy(at, _pristine + page * pageBytes(), std::min(pageBytes(), _reserved - page * pageBytes()));
    _ownPage[page] = true;
    return true;
}

void KeptBuffer::leaveTheFile() {
    QMutexLocker locked(&_pagesLock);
    if (!_mapsTheFile)
        return;
    // Runs of pages that are still the file's, each copied whole: nothing writes them.
    // Where the system refuses the memory, the lease is given up all the same (the
    // kernel would take it back after /proc/sys/fs/lease-break-time anyway).
    const size_t pages = _ownPage.size();
    for (size_t page = 0; page < pages;) {
        if (_ownPage[page]) {
            ++page;
            continue;
        }
        size_t end = page;
        while (end < pages && !_ownPage[end])
            ++end;
        ownPages(_data, page, end, PROT_READ);
        page = end;
    }
    if (_pristine)
        ownPages(const_cast<char*>(_pristine), 0, pages, PROT_READ);
    _mapsTheFile = false;
}

#elif !defined(Q_OS_WIN)

// Without mremap() and leases, every file is read into memory.
bool KeptBuffer::mapLeased(int, qint64) {
    return false;
}

#endif

QByteArrayView KeptBuffer::pristine() const {
    QMutexLocker locked(&_pagesLock);
    return _pristine ? QByteArrayView(_pristine, _size) : QByteArrayView();
}

void KeptBuffer::releasePristine() {
#ifndef Q_OS_WIN
    QMutexLocker locked(&_pagesLock);
    if (_pristine)
        ::munmap(const_cast<char*>(std::exchange(_pristine, nullptr)), _reserved);
#endif
}

bool KeptBuffer::mapsTheFile() const {
    QMutexLocker locked(&_pagesLock);
    return _mapsTheFile;
}

KeptBuffer::~KeptBuffer() {
    // The headers live in the buffer: they go with it, never through Qt's free().
#ifdef Q_OS_WIN
    std::free(_data);
#else
    if (_leasedFd >= 0) {
        lease::release(_leasedFd); // once it returns, no break touches this buffer
        ::close(_leasedFd);
    }
    releasePristine();
    if (_data)
        ::munmap(_data, _reserved);
#endif
}

qtarray::BlockHeader* KeptBuffer::placeHeader(char* slot, qsizetype units) {
    Q_ASSERT(slot >= _data && slot + qtarray::headerBytes + 2 * units <= _data + _size);
    Q_ASSERT(reinterpret_cast<quintptr>(slot) % qtarray::headerAlignment == 0);
#if defined(Q_OS_LINUX)
    {
        // A mapped file's page(s) under the header become the process's own, writable.
        QMutexLocker locked(&_pagesLock);
        if (_mapsTheFile) {
            const size_t first = static_cast<size_t>(slot - _data) / pageBytes();
            const size_t end = static_cast<size_t>(slot + qtarray::headerBytes - 1 - _data) / pageBytes() + 1;
            for (size_t page = first; page < end; ++page) {
                if (!_ownPage[page] && !ownPageForHeader(page))
                    qFatal("kept file: no memory for a text header");
            }
        }
    }
#endif
    qtarray::BlockHeader* header = qtarray::placeHeader(slot, units); // with the buffer's reference
    _headers.append(header);
    return header;
}

bool KeptBuffer::inUse() const {
    return std::any_of(_headers.cbegin(), _headers.cend(),
                       [](const qtarray::BlockHeader* header) { return qtarray::references(header) > 1; });
}

void retainWhileUsed(std::unique_ptr<KeptBuffer> buffer) {
    Retained& all = retained();
    QMutexLocker locked(&all.lock);
    sweep(all.buffers);
    if (buffer && buffer->inUse())
        all.buffers.push_back(std::move(buffer));
}

void releaseUnused() {
    Retained& all = retained();
    QMutexLocker locked(&all.lock);
    sweep(all.buffers);
}

qsizetype retainedCount() {
    Retained& all = retained();
    QMutexLocker locked(&all.lock);
    return static_cast<qsizetype>(all.buffers.size());
}

} // namespace kivo::kept
