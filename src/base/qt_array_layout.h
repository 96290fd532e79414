#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <utility>

// The one place that knows how Qt lays out the storage of a QString or a QList: the
// array header in front of the units (QArrayData: a reference count, flags, the
// capacity), who frees it, and QList's own storage pointer. Two speed-ups rest on it:
//  - texts made in shared blocks (TextBlocks) or used in place in a kept file, each a
//    QString over a block whose header this unit writes, instead of an allocation each;
//  - a list of records whose spare room is given back by realloc() (RecordList).
// Qt calls these internals; they are part of Qt 6's binary interface (QString's inline
// code, compiled into every program, reads the header), and were read for the versions
// below in Qt's qarraydata.h and qarraydatapointer.h. With any other Qt, or with
// KIVO_COPY_TEXTS set, the same calls copy instead: each text its own QString, the
// records a plain QList. tests/base/test_qt_array_layout.cpp checks the assumptions.
#if !defined(KIVO_COPY_TEXTS) && QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) &&                                  \
    QT_VERSION < QT_VERSION_CHECK(6, 9, 0) && QT_POINTER_SIZE == 8
#define KIVO_SHARED_TEXT_BLOCKS 1
#else
#define KIVO_SHARED_TEXT_BLOCKS 0
#endif

namespace kivo::qtarray {

// Whether texts share blocks (true) or are copied (false) in this build.
inline constexpr bool sharesTexts = KIVO_SHARED_TEXT_BLOCKS;

// The room a block's header takes in front of its units, and the alignment it needs: a
// kept file leaves this much before each block of texts, whichever way it is read.
inline constexpr qsizetype headerBytes = 16;
inline constexpr qsizetype headerAlignment = 8;

// A block's header, as texts refer to it. Only this unit looks inside.
struct BlockHeader;

// A block of `units` UTF-16 units on the heap, its header holding `references` for texts
// to take (text()) and the maker to give back (release()). Throws std::bad_alloc.
struct HeapBlock {
    BlockHeader* header;
    char16_t* units;
};
HeapBlock allocateBlock(qsizetype units, int references);
// Gives back `unused` references; frees the block when they were its last.
void release(BlockHeader* header, int unused);

// A header written at `slot` (headerBytes, aligned to headerAlignment) for the `units`
// right after it, in memory that its owner frees: the owner keeps one reference, so no
// text is ever the block's only user, changing a text always copies it first, and Qt
// never frees the block.
BlockHeader* placeHeader(char* slot, qsizetype units);
void addReferences(BlockHeader* header, int count);
// Gives back references of a placed header (never its owner's).
void dropReferences(BlockHeader* header, int count);
// The references held now, with the reads of the texts that gave theirs back before.
int references(const BlockHeader* header);

// The end of the storage `text` lies in (for a text of a block, the block's last unit);
// null for a text with no storage, and wherever texts are copied.
const char16_t* blockEnd(const QString& text);

#if KIVO_SHARED_TEXT_BLOCKS
namespace detail {
inline QTypedArrayData<char16_t>* qtHeader(BlockHeader* header) {
    return reinterpret_cast<QTypedArrayData<char16_t>*>(header);
}
} // namespace detail
#endif

// The text of `length` units at `at` inside the block, followed by a 0 there: it takes
// one of the references given ahead rather than adding its own (an atomic add for each
// of half a million texts would cost more than the copying). Copied where texts are.
// Inline: it runs for every text of a catalogue.
inline QString text(BlockHeader* header, const char16_t* at, qsizetype length) {
#if KIVO_SHARED_TEXT_BLOCKS
    return QString(QStringPrivate(detail::qtHeader(header), const_cast<char16_t*>(at), length));
#else
    Q_UNUSED(header);
    return QString(reinterpret_cast<const QChar*>(at), length);
#endif
}

// The storage of a list of records that move by plain memory copy, which RecordList
// (data/record_list.h) fills: it grows and gives back its spare room with realloc(),
// which leaves the records where they are, and becomes a QList without a copy.
template <typename T> class RecordStorage {
    static_assert(QTypeInfo<T>::isRelocatable, "the room is given back by realloc()");

public:
#if KIVO_SHARED_TEXT_BLOCKS
    qsizetype size() const {
        return _d.size;
    }
    T* begin() {
        return _d.begin();
    }
    T* end() {
        return _d.end();
    }
    const T* begin() const {
        return _d.begin();
    }
    const T* end() const {
        return _d.end();
    }
    qsizetype capacity() const {
        return _d.constAllocatedCapacity();
    }

    void reserve(qsizetype capacity) {
        if (capacity <= _d.constAllocatedCapacity())
            return;
        if (!_d.isMutable())
            _d = QArrayDataPointer<T>(QTypedArrayData<T>::allocate(capacity));
        else
            _d->reallocate(capacity, QArrayData::KeepSize);
    }
    void append(T&& record) {
        _d->emplace(_d.size, std::move(record));
    }
    // Moves the other's records to the end of these; room for them was reserved.
    void moveAppend(RecordStorage&& other) {
        _d->moveAppend(other.begin(), other.end());
        other._d = QArrayDataPointer<T>();
    }
    // Gives back the room beyond the records, which stay where they are.
    void trim() {
        if (_d.size == 0) {
            _d = QArrayDataPointer<T>();
            return;
        }
        // Only ever appended to: the records start where the storage does, which
        // realloc() needs to keep them.
        Q_ASSERT(_d.freeSpaceAtBegin() == 0);
        if (_d.size < _d.constAllocatedCapacity())
            _d->reallocate(_d.size, QArrayData::KeepSize);
    }
    QList<T> take() {
        return QList<T>(std::exchange(_d, QArrayDataPointer<T>()));
    }

private:
    QArrayDataPointer<T> _d;
#else
    qsizetype size() const {
        return _d.size();
    }
    T* begin() {
        return _d.data();
    }
    T* end() {
        return _d.data() + _d.size();
    }
    const T* begin() const {
        return _d.constData();
    }
    const T* end() const {
        return _d.constData() + _d.size();
    }
    qsizetype capacity() const {
        return _d.capacity();
    }

    void reserve(qsizetype capacity) {
        _d.reserve(capacity);
    }
    void append(T&& record) {
        _d.append(std::move(record));
    }
    void moveAppend(RecordStorage&& other) {
        for (T& record : other)
            _d.append(std::move(record));
        other._d = QList<T>();
    }
    // Copies the records into storage of their size.
    void trim() {
        _d.squeeze();
    }
    QList<T> take() {
        return std::exchange(_d, QList<T>());
    }

private:
    QList<T> _d;
#endif
};

} // namespace kivo::qtarray
