#include "state/kept/kept_mapping.h"

#include <QMutex>
#include <QMutexLocker>

#ifndef Q_OS_WIN
#include <sys/mman.h>
#endif

#include <algorithm>
#include <utility>
#include <vector>

namespace kivo::kept {

namespace {

struct Retained {
    QMutex lock;
    std::vector<std::unique_ptr<FileMapping>> mappings;
};

// Never destroyed: texts of a catalogue may outlive every other object at exit.
Retained& retained() {
    static Retained* const instance = new Retained;
    return *instance;
}

// Under the lock: unmaps every mapping no text uses any more.
void sweep(std::vector<std::unique_ptr<FileMapping>>& mappings) {
    std::erase_if(mappings, [](const std::unique_ptr<FileMapping>& mapping) { return !mapping->inUse(); });
}

} // namespace

std::unique_ptr<FileMapping> FileMapping::map(const QString& path) {
#ifdef Q_OS_WIN
    // Windows refuses to replace a file that is mapped, and the next save renames over it.
    Q_UNUSED(path);
    return nullptr;
#else
    std::unique_ptr<FileMapping> mapping(new FileMapping);
    mapping->_file.setFileName(path);
    if (!mapping->_file.open(QIODevice::ReadOnly))
        return nullptr;
    const qint64 size = mapping->_file.size();
    // Private: the headers written into it stay in this process and never reach the file.
    uchar* address = size > 0 ? mapping->_file.map(0, size, QFileDevice::MapPrivateOption) : nullptr;
    if (!address)
        return nullptr;
    mapping->_data = reinterpret_cast<char*>(address);
    mapping->_size = static_cast<qsizetype>(size);
    return mapping;
#endif
}

FileMapping::~FileMapping() {
    // The headers live in the mapping: they go with it, never through Qt's free().
    if (_data)
        _file.unmap(reinterpret_cast<uchar*>(_data));
    releasePristine();
}

QByteArrayView FileMapping::pristine() {
#ifndef Q_OS_WIN
    if (!_pristine && _size > 0) {
        void* address = mmap(nullptr, static_cast<size_t>(_size), PROT_READ, MAP_SHARED, _file.handle(), 0);
        if (address != MAP_FAILED)
            _pristine = static_cast<const char*>(address);
    }
#endif
    return _pristine ? QByteArrayView(_pristine, _size) : QByteArrayView();
}

void FileMapping::releasePristine() {
#ifndef Q_OS_WIN
    if (_pristine)
        munmap(const_cast<char*>(std::exchange(_pristine, nullptr)), static_cast<size_t>(_size));
#endif
}

QTypedArrayData<char16_t>* FileMapping::placeHeader(char* slot, qsizetype units) {
    static_assert(sizeof(QArrayData) == 16 && alignof(QArrayData) <= 8);
    Q_ASSERT(slot >= _data && slot + 16 + 2 * units <= _data + _size);
    Q_ASSERT(reinterpret_cast<quintptr>(slot) % 8 == 0);
    auto* header = reinterpret_cast<QTypedArrayData<char16_t>*>(slot);
    header->ref_.storeRelaxed(1); // the mapping's own
    header->flags = {};
    header->alloc = units;
    _headers.append(header);
    return header;
}

bool FileMapping::inUse() const {
    // Acquire: a text's last reads of the mapping come before the release of its reference.
    return std::any_of(_headers.cbegin(), _headers.cend(),
                       [](const QArrayData* header) { return header->ref_.loadAcquire() > 1; });
}

void retainWhileUsed(std::unique_ptr<FileMapping> mapping) {
    Retained& all = retained();
    QMutexLocker locked(&all.lock);
    sweep(all.mappings);
    if (mapping && mapping->inUse())
        all.mappings.push_back(std::move(mapping));
}

void releaseUnused() {
    Retained& all = retained();
    QMutexLocker locked(&all.lock);
    sweep(all.mappings);
}

qsizetype retainedCount() {
    Retained& all = retained();
    QMutexLocker locked(&all.lock);
    return static_cast<qsizetype>(all.mappings.size());
}

} // namespace kivo::kept
