#pragma once

#include <QByteArray>
#include <QtEndian>

// Numbers in kept files are little-endian, whatever the machine; they are read back with
// qFromLittleEndian<T>(pointer), which takes any alignment.
namespace kivo::kept {

template <typename T> void appendLittleEndian(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof(T));
}

} // namespace kivo::kept
