#include "base/qt_array_layout.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace kivo::qtarray {

#if KIVO_SHARED_TEXT_BLOCKS

// What the texts rest on, as Qt 6.4 to 6.8 declare it: a header of an int count, int
// flags and a qsizetype capacity; the units right after it (char16_t needs no more than
// the header's alignment); a text with its count at 1 is its block's only user and may
// write into it or realloc() it; Qt frees a block through QArrayData::deallocate when
// the count reaches 0.
static_assert(sizeof(QArrayData) == headerBytes && alignof(QArrayData) <= headerAlignment);
static_assert(sizeof(QTypedArrayData<char16_t>) == sizeof(QArrayData));
static_assert(offsetof(QArrayData, ref_) == 0 && offsetof(QArrayData, alloc) == 8);
static_assert(sizeof(QArrayData::ref_) == sizeof(int));
static_assert(alignof(QTypedArrayData<char16_t>::AlignmentDummy) <= headerAlignment);
static_assert(sizeof(QString) == sizeof(QArrayDataPointer<char16_t>));

namespace {

QArrayData* qtHeader(BlockHeader* header) {
    return reinterpret_cast<QArrayData*>(header);
}
const QArrayData* qtHeader(const BlockHeader* header) {
    return reinterpret_cast<const QArrayData*>(header);
}

} // namespace

HeapBlock allocateBlock(qsizetype units, int references) {
    auto [header, data] = QTypedArrayData<char16_t>::allocate(units);
    if (!header)
        throw std::bad_alloc();
    header->ref_.storeRelaxed(references);
    return {reinterpret_cast<BlockHeader*>(header), data};
}

void release(BlockHeader* header, int unused) {
    // Acquire-release, as Qt's own deref, so that the texts' last reads come before the
    // free when every text is already gone.
    if (qtHeader(header)->ref_.fetchAndAddOrdered(-unused) == unused)
        QTypedArrayData<char16_t>::deallocate(qtHeader(header));
}

BlockHeader* placeHeader(char* slot, qsizetype units) {
    Q_ASSERT(reinterpret_cast<quintptr>(slot) % headerAlignment == 0);
    auto* header = new (slot) QArrayData;
    header->ref_.storeRelaxed(1); // the owner's own
    header->flags = {};
    header->alloc = units;
    return reinterpret_cast<BlockHeader*>(header);
}

void addReferences(BlockHeader* header, int count) {
    qtHeader(header)->ref_.fetchAndAddRelaxed(count);
}

void dropReferences(BlockHeader* header, int count) {
    qtHeader(header)->ref_.fetchAndSubRelaxed(count);
}

int references(const BlockHeader* header) {
    return qtHeader(header)->ref_.loadAcquire();
}

const char16_t* blockEnd(const QString& text) {
    const QArrayData* header = const_cast<QString&>(text).data_ptr().d_ptr();
    if (!header)
        return nullptr;
    return reinterpret_cast<const char16_t*>(header + 1) + header->alloc;
}

#else

// Copying: no text refers to a block, so a block is plain memory its maker frees when
// done with it, and a placed header is never written or counted.

HeapBlock allocateBlock(qsizetype units, int) {
    void* memory = std::malloc(static_cast<size_t>(headerBytes + 2 * units));
    if (!memory)
        throw std::bad_alloc();
    return {static_cast<BlockHeader*>(memory),
            reinterpret_cast<char16_t*>(static_cast<char*>(memory) + headerBytes)};
}

void release(BlockHeader* header, int) {
    std::free(header);
}

BlockHeader* placeHeader(char* slot, qsizetype) {
    return reinterpret_cast<BlockHeader*>(slot);
}

void addReferences(BlockHeader*, int) {}

void dropReferences(BlockHeader*, int) {}

int references(const BlockHeader*) {
    return 1; // the owner's
}

const char16_t* blockEnd(const QString&) {
    return nullptr;
}

#endif

} // namespace kivo::qtarray
