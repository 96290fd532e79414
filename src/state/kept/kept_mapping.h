#pragma once

#include <QArrayData>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

// A kept file mapped privately, whose texts the catalogue uses in place: a 100 000-row
// catalogue then costs no fresh memory for its texts, which were the larger part of its
// load time and of its heap.
//
// The file holds its texts in blocks, each after a free slot of the size of a QString
// header. Reading writes a header into each block's slot (only those few pages become the
// process's own; the texts stay the file's pages), and every text of the block is a
// QString that points into the block and refers to its header, as if the block were an
// allocation of Qt's. The mapping keeps one reference to each header for as long as it
// lives, so no text is ever its header's only user: changing a text always copies it
// first, and Qt never frees a header. A mapping is let go once its texts are all gone
// (`retainWhileUsed`).
namespace kivo::kept {

class FileMapping {
public:
    // Nothing when the file cannot be opened or mapped, or where a mapped file could not be
    // replaced by the next save (Windows): the caller then reads and copies it.
    static std::unique_ptr<FileMapping> map(const QString& path);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    char* data() const { return _data; }
    qsizetype size() const { return _size; }
    // The file's bytes as the file holds them, through a second, read-only mapping: the
    // headers written into data() are not in it, so another thread may check the file's
    // checksum there while this one reads. Empty where it cannot be mapped.
    QByteArrayView pristine();
    void releasePristine();
    // Writes a block's header into `slot` (inside the mapping, aligned for it), for a block
    // of `units` UTF-16 units right after it, and returns it with the mapping's reference.
    QTypedArrayData<char16_t>* placeHeader(char* slot, qsizetype units);
    // Whether a text still refers to the mapping.
    bool inUse() const;

private:
    FileMapping() = default;

    QFile _file;
    char* _data = nullptr;
    qsizetype _size = 0;
    const char* _pristine = nullptr;
    QList<QTypedArrayData<char16_t>*> _headers;
};

// Keeps the mapping for as long as a text uses it. Each call, and each `releaseUnused`,
// also unmaps the mappings kept before whose texts are all gone. Any thread.
void retainWhileUsed(std::unique_ptr<FileMapping> mapping);
void releaseUnused();
// How many mappings are kept now (for tests and benchmarks).
qsizetype retainedCount();

} // namespace kivo::kept
