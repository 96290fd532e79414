#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The checksum of a kept file. A kept catalogue is tens of megabytes and is checked at
// every start, so the checksum has to run at memory speed: CRC-32C (the Castagnoli
// polynomial, which processors compute in one instruction) of three consecutive thirds of
// the bytes side by side, the last third taking the odd end, then the CRC-32C of the three
// results (each as 4 bytes, least significant first). Three independent lanes keep the
// instruction busy: 40 MB in about 4 ms where zlib's CRC-32 took 19.
namespace kivo::kept {

enum class ChecksumPath { fastest, portable };

// Both paths give the same value; `portable` runs without the processor's instruction.
quint32 checksum(QByteArrayView bytes, ChecksumPath path = ChecksumPath::fastest);

// Plain CRC-32C of `bytes`, continuing from `crc` (0 to start).
quint32 crc32c(QByteArrayView bytes, quint32 crc = 0);
// The same at memory speed (three streams side by side, joined with crc32cConcat).
quint32 crc32cFast(QByteArrayView bytes, quint32 crc = 0);
// The CRC-32C of A then B, from A's and B's own and B's length.
quint32 crc32cConcat(quint32 crcA, quint32 crcB, qint64 lengthB);

// The checksum of a file's bytes worked out while the file is read, in two pieces that
// meet at `half` (each fed in order, each maybe on a thread of its own): the value
// checksum() gives for the same `size` bytes.
class PiecewiseChecksum {
public:
    PiecewiseChecksum(qint64 size, qint64 half);
    // Bytes at `offset` (inside piece `piece`: 0 before `half`, 1 from it), given in
    // order within their piece.
    void feed(int piece, qint64 offset, QByteArrayView bytes);
    quint32 value() const;

private:
    qint64 _size, _half, _third;
    // Per piece, per lane (the thirds checksum() takes): the CRC so far.
    quint32 _crc[2][3] = {};
};

} // namespace kivo::kept
