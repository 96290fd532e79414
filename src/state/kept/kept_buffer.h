#pragma once

#include <QArrayData>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// A kept file read whole into memory of this process's own, whose texts the catalogue
// uses in place: a 100 000-row catalogue then makes no allocation per text, which was
// the larger part of its load time and of its heap.
//
// The bytes are the process's own, not a mapping of the file: another program that cuts
// the file short or writes into it while the catalogue shows changes nothing on screen
// (a mapping would have shown the new bytes long after their checksum was checked, or
// ended the process with SIGBUS at the first text past the new end).
//
// The file holds its texts in blocks, each after a free slot of the size of a QString
// header. Reading writes a header into each block's slot, and every text of the block is
// a QString that points into the block and refers to its header, as if the block were an
// allocation of Qt's. The buffer keeps one reference to each header for as long as it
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
    // Writes a block's header into `slot` (inside the buffer, aligned for it), for a block
    // of `units` UTF-16 units right after it, and returns it with the buffer's reference.
    QTypedArrayData<char16_t>* placeHeader(char* slot, qsizetype units);
    // Whether a text still refers to the buffer.
    bool inUse() const;

private:
    KeptBuffer() = default;

    char* _data = nullptr;
    qsizetype _size = 0;
    size_t _reserved = 0; // bytes of the anonymous mapping at _data
    std::optional<quint32> _checksum;
    QList<QTypedArrayData<char16_t>*> _headers;
};

// Keeps the buffer for as long as a text uses it. Each call, and each `releaseUnused`,
// also frees the buffers kept before whose texts are all gone. Any thread.
void retainWhileUsed(std::unique_ptr<KeptBuffer> buffer);
void releaseUnused();
// How many buffers are kept now (for tests and benchmarks).
qsizetype retainedCount();

} // namespace kivo::kept
