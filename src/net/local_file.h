#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace kivo {

// Local files given as a playlist, a guide or a subtitle get the same size caps as their
// downloads, and only regular files are read: a device (/dev/zero), a pipe or a folder
// may never end or never answer.
//
// Reads the file in pieces of at most chunkBytes into `consume`. Throws TransferError
// whose description is the reason alone ("not a regular file", "larger than 256 MB", or
// the system's), for the caller's sentence to quote.
void readRegularFile(const QString& path, qint64 maxBytes,
                     const std::function<void(const char*, qsizetype)>& consume,
                     qsizetype chunkBytes = 256 * 1024);
// The same for the bytes from `from` on: up to `to`, or to the end when `to` is negative.
void readRegularFile(const QString& path, qint64 maxBytes, qint64 from, qint64 to,
                     const std::function<void(const char*, qsizetype)>& consume,
                     qsizetype chunkBytes = 256 * 1024);
// The whole file.
QByteArray readRegularFile(const QString& path, qint64 maxBytes);

} // namespace kivo
