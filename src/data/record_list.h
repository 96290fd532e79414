#pragma once

#include "base/qt_array_layout.h"

#include <QList>
#include <utility>

namespace kivo {

// A catalogue's list of records while a parser fills it, handed over as a QList that
// holds no room beyond its records.
//
// QList::squeeze() gives back spare room by copying every record into a new allocation:
// for the 55 000 channels and movies of a large playlist, 11 MB written to fresh pages,
// which took longer than anything else after the parse. These records move by plain
// memory copy (Q_RELOCATABLE_TYPE), so the room is given back with realloc() instead,
// which leaves them where they are; growing goes through realloc() as QList's own does.
// QList does not let its storage be resized like that, so this list keeps the storage
// itself until take() (base/qt_array_layout.h; with a Qt it was not written for, it is a
// plain QList that squeeze() copies).
template <typename T> class RecordList {
public:
    qsizetype size() const { return _d.size(); }
    bool isEmpty() const { return _d.size() == 0; }
    T& operator[](qsizetype i) { return _d.begin()[i]; }
    T* begin() { return _d.begin(); }
    T* end() { return _d.end(); }
    const T* begin() const { return _d.begin(); }
    const T* end() const { return _d.end(); }

    // Room for this many records; room reserved and never used costs no memory until
    // written, and take() gives it back.
    void reserve(qsizetype capacity) { _d.reserve(capacity); }
    void append(T&& record) { _d.append(std::move(record)); }
    // Moves the other list's records to the end of this one.
    void append(RecordList&& other) {
        if (other.isEmpty())
            return;
        reserve(size() + other.size());
        _d.moveAppend(std::move(other._d));
    }

    // Gives back the room beyond the records, which stay where they are.
    void trim() { _d.trim(); }

    // The records as a list whose capacity is its size; this list is left empty.
    QList<T> take() {
        trim();
        return _d.take();
    }

private:
    qtarray::RecordStorage<T> _d;
};

} // namespace kivo
