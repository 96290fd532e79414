#pragma once

#include "base/qt_array_layout.h"

#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A kept file read whole into memory of this process's own, whose texts the catalogue
// uses in place: a 100 000-row catalogue then makes no allocation per text, which was
// the larger part of its load time and of its heap.
//
// Where this process can hold a read lease on the file (kept_lease.h), the file is mapped:
// its pages are the system's file cache, and nothing is copied. Another program that then
// opens the file for writing or cuts it short waits while the mapped bytes are copied into
// memory of the process's own at the same addresses, and goes on once they are. Elsewhere
// the file is read whole into memory of the process's own. Either way, another program
// that cuts the file short or writes into it while the catalogue shows changes nothing on
// screen (a bare mapping would have shown the new bytes long after their checksum was
// checked, or ended the process with SIGBUS at the first text past the new end).
//
// In a mapped file, the pages that hold a block's header are made the process's own
// before the header is written: the texts' reference counts, which any thread may change
// at any time, then never lie in pages that are copied when a writer comes, and a count
// changed during the copy is never lost. The other pages are never written (they are
// mapped read-only).
//
// The file holds its texts in blocks, each after a free slot of the size of a QString
// header. Reading writes a header into each block's slot, and every text of the block is
// a QString that points into the block and refers to its header, as if the block were an
// allocation of Qt's (base/qt_array_layout.h; with a Qt it was not written for, the texts
// are copied instead). The buffer keeps one reference to each header for as long as it
// lives, so no text is ever its header's only user: changing a text always copies it
// first, and Qt never frees a header. A buffer is let go once its texts are all gone
// (`retainWhileUsed`).
namespace kivo::kept {

// Why a file could not be read (kept_file.h says why a read one is not usable).
enum class ReadFailure { none, missing, notRegular, tooLarge, unreadable };

class KeptBuffer {
public:
    // The largest kept file read: far above any catalogue or guide the loads accept,
    // and bounded so that a file grown by mistake cannot take the machine's memory.
    static constexpr qint64 maxFileBytes = qint64(1) << 30;

    // The whole file, when it is a regular file of at most `maxBytes` that reads to its
    // end; nothing otherwise, with the reason. A device, a pipe or a folder is never
    // opened for reading (a pipe would wait for a writer, a device never end).
    static std::unique_ptr<KeptBuffer> read(const QString& path, ReadFailure* failure = nullptr,
                                            qint64 maxBytes = maxFileBytes);
    ~KeptBuffer();
    KeptBuffer(const KeptBuffer&) = delete;
    KeptBuffer& operator=(const KeptBuffer&) = delete;

    char* data() const { return _data; }
    qsizetype size() const { return _size; }
    // The checksum (kept_checksum.h) of all but the last 4 bytes, worked out while they
    // were read: the value a kept file keeps in those 4 bytes when it is whole. None for
    // a file shorter than that, or one read otherwise.
    std::optional<quint32> checksumBeforeTrailer() const { return _checksum; }
    // For a mapped file: the same bytes in a second mapping that nothing writes to, for
    // the checksum to be worked out beside the reading (which writes headers into data()).
    // Empty for a file read into memory, and once let go.
    QByteArrayView pristine() const;
    void releasePristine();
    // Writes a block's header into `slot` (inside the buffer, aligned for it), for a block
    // of `units` UTF-16 units right after it, and returns it with the buffer's reference.
    qtarray::BlockHeader* placeHeader(char* slot, qsizetype units);
    // Whether a text still refers to the buffer.
    bool inUse() const;
    // Whether some of the bytes are still the file's pages, under a lease (for tests).
    bool mapsTheFile() const;

private:
    KeptBuffer() = default;
    // The file mapped under a lease, its checksum worked out; false, with nothing mapped,
    // where no lease can be taken.
    bool mapLeased(int fd, qint64 size);
    // Copies [page `first`, page `end`) of the mapping at `base` (data() or the pristine
    // one) into memory of the process's own at the same addresses, with the protection
    // given; false where the system refuses.
    bool ownPages(char* base, size_t first, size_t end, int protection);
    // Makes a page that takes a header the process's own, writable.
    bool ownPageForHeader(size_t page);
    // A writer came: every page still the file's is made the process's own.
    void leaveTheFile();

    int _leasedFd = -1;
    mutable QMutex _pagesLock; // guards the three below
    const char* _pristine = nullptr;
    bool _mapsTheFile = false;
    std::vector<bool> _ownPage; // per page of a mapped file: the process's own already

    char* _data = nullptr;
    qsizetype _size = 0;
    size_t _reserved = 0; // bytes of the anonymous mapping at _data
    std::optional<quint32> _checksum;
    QList<qtarray::BlockHeader*> _headers;
};

// Keeps the buffer for as long as a text uses it. Each call, and each `releaseUnused`,
// also frees the buffers kept before whose texts are all gone. Any thread.
void retainWhileUsed(std::unique_ptr<KeptBuffer> buffer);
void releaseUnused();
// How many buffers are kept now (for tests and benchmarks).
qsizetype retainedCount();

} // namespace kivo::kept
