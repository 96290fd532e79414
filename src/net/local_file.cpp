/*
 * Reads a regular file in chunks and hands them to a callback, under a size cap. The whole-file
 * forms both end up in the ranged overload, which does the checks and the reading. Each failure
 * found here is thrown as a TransferError, possibly after some chunks were already consumed.
 */
#include "net/local_file.h"

#include "net/http_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace kivo {

namespace {

QString tooLarge(qint64 maxBytes) {
    return QCoreApplication::translate("kivo::net", "the file is larger than %1").arg(byteSizeText(maxBytes));
}

} // namespace

void readRegularFile(const QString& path, qint64 maxBytes,
                     const std::function<void(const char*, qsizetype)>& consume, qsizetype chunkBytes) {
    readRegularFile(path, maxBytes, 0, -1, consume, chunkBytes);
}

// Reads from `from` up to but not including `to`; a negative `to` means the end of the file. A
// file that ends before `to` is no error: the loop just stops.
void readRegularFile(const QString& path, qint64 maxBytes, qint64 from, qint64 to,
                     const std::function<void(const char*, qsizetype)>& consume, qsizetype chunkBytes) {
    // Checked before opening: opening a pipe for reading waits for a writer.
    const QFileInfo info(path);
    if (!info.exists())
        throw TransferError(QCoreApplication::translate("kivo::net", "the file does not exist"));
    if (!info.isFile())
        throw TransferError(QCoreApplication::translate("kivo::net", "%1 is not a regular file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(
            info.isReadable()
                ? QCoreApplication::translate("kivo::net", "the file could not be opened")
                : QCoreApplication::translate("kivo::net", "the file may not be read (no permission)"));
    if (file.isSequential())
        throw TransferError(QCoreApplication::translate("kivo::net", "%1 is not a regular file").arg(path));
    // The cap is held against the whole file, even when only a short range is wanted.
    if (file.size() > maxBytes)
        throw TransferError(tooLarge(maxBytes));
    if (from > 0 && !file.seek(from))
        throw TransferError(
            QCoreApplication::translate("kivo::net", "the file could not be read to its end"));
    // One reused buffer: the file is never held whole here.
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    // A position in the file, not a count of bytes read, so it compares directly with `to` and the
    // cap.
    qint64 total = from;
    while (to < 0 || total < to) {
        // With from 100, to 250 and chunks of 100, this asks for 100 bytes, then 50.
        const qint64 wanted = to < 0 ? chunk.size() : std::min<qint64>(chunk.size(), to - total);
        const qint64 read = file.read(chunk.data(), wanted);
        if (read < 0)
            throw TransferError(
                QCoreApplication::translate("kivo::net", "the file could not be read to its end"));
        if (read == 0)
            break;
        // The file may grow while it is read.
        total += read;
        if (total > maxBytes)
            throw TransferError(tooLarge(maxBytes));
        // The buffer is overwritten by the next read, so `consume` must copy what it keeps.
        consume(chunk.constData(), qsizetype(read));
    }
}

QByteArray readRegularFile(const QString& path, qint64 maxBytes) {
    QByteArray bytes;
    readRegularFile(path, maxBytes, [&bytes](const char* data, qsizetype size) { bytes.append(data, size); });
    return bytes;
}

} // namespace kivo
