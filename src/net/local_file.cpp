#include "net/local_file.h"

#include "net/http_client.h"

#include <QFile>
#include <QFileInfo>

namespace kivo {

namespace {

QString tooLarge(qint64 maxBytes) {
    return QStringLiteral("the file is larger than %1").arg(byteSizeText(maxBytes));
}

} // namespace

void readRegularFile(const QString& path, qint64 maxBytes,
                     const std::function<void(const char*, qsizetype)>& consume, qsizetype chunkBytes) {
    // Checked before opening: opening a pipe for reading waits for a writer.
    const QFileInfo info(path);
    if (!info.exists())
        throw TransferError(QStringLiteral("the file does not exist"));
    if (!info.isFile())
        throw TransferError(QStringLiteral("%1 is not a regular file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(info.isReadable() ? QStringLiteral("the file could not be opened")
                                              : QStringLiteral("the file may not be read (no permission)"));
    if (file.isSequential())
        throw TransferError(QStringLiteral("%1 is not a regular file").arg(path));
    if (file.size() > maxBytes)
        throw TransferError(tooLarge(maxBytes));
    // One reused buffer: the file is never held whole here.
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            throw TransferError(QStringLiteral("the file could not be read to its end"));
        if (read == 0)
            break;
        // The file may grow while it is read.
        total += read;
        if (total > maxBytes)
            throw TransferError(tooLarge(maxBytes));
        consume(chunk.constData(), qsizetype(read));
    }
}

QByteArray readRegularFile(const QString& path, qint64 maxBytes) {
    QByteArray bytes;
    readRegularFile(path, maxBytes, [&bytes](const char* data, qsizetype size) { bytes.append(data, size); });
    return bytes;
}

} // namespace kivo
