#pragma once

#include <QCoreApplication>
#include <QString>

namespace kivo {

// "512 KB", "256 MB": a limit as people read it. Header-only: the parsers that quote
// their limits need nothing else of the network layer.
inline QString byteSizeText(qint64 bytes) {
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = kb * 1024;
    if (bytes >= mb && bytes % mb == 0)
        return QCoreApplication::translate("kivo::net", "%1 MB").arg(bytes / mb);
    if (bytes >= mb)
        return QCoreApplication::translate("kivo::net", "%1 MB").arg(double(bytes) / double(mb), 0, 'f', 1);
    if (bytes >= kb)
        return QCoreApplication::translate("kivo::net", "%1 KB").arg((bytes + kb - 1) / kb);
    return QCoreApplication::translate("kivo::net", "%1 bytes").arg(bytes);
}

} // namespace kivo
