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

} // namespace kivo::kept
