/*
 * Computes CRC-32C by table lookups or, on x86-64 builds with GCC or Clang, by the SSE4.2
 * instruction. checksum() picks the path; both cut the bytes into lanes at the same places and end
 * in combine(), which is why their values agree. crc32c() goes without lanes. Running values stay
 * inverted between steps, and only combine() and crc32c() undo that.
 */
#include "state/kept/kept_checksum.h"

#include <QtEndian>

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <nmmintrin.h>
#define KIVO_CRC32C_SSE42 1
#endif

namespace kivo::kept {

namespace {

constexpr quint32 polynomial = 0x82F63B78; // CRC-32C, reflected

// Slicing by 8: table[k][b] is the CRC of byte b followed by k zero bytes.
constexpr std::array<std::array<quint32, 256>, 8> makeTables() {
    std::array<std::array<quint32, 256>, 8> tables{};
    for (quint32 b = 0; b < 256; ++b) {
        // For b = 0x80, seven shifts bring the set bit to the bottom and the eighth gives
        // 0x82F63B78.
        quint32 crc = b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (crc & 1 ? polynomial : 0);
        tables[0][b] = crc;
    }
    for (quint32 b = 0; b < 256; ++b)
        for (int k = 1; k < 8; ++k)
            tables[k][b] = (tables[k - 1][b] >> 8) ^ tables[0][tables[k - 1][b] & 0xFF];
    return tables;
}
constexpr auto tables = makeTables();

// The running (inverted) CRC over `n` bytes, without the final inversion.
quint32 portableRun(quint32 crc, const unsigned char* p, qsizetype n) {
    while (n >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        // The running CRC folds into the first four bytes. The first byte has seven after it in
        // the word, hence tables[7]; the last has none, hence tables[0].
        word = qFromLittleEndian(word) ^ crc;
        crc = tables[7][word & 0xFF] ^ tables[6][(word >> 8) & 0xFF] ^ tables[5][(word >> 16) & 0xFF] ^
              tables[4][(word >> 24) & 0xFF] ^ tables[3][(word >> 32) & 0xFF] ^
              tables[2][(word >> 40) & 0xFF] ^ tables[1][(word >> 48) & 0xFF] ^ tables[0][word >> 56];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = (crc >> 8) ^ tables[0][(crc ^ *p++) & 0xFF];
    return crc;
}

// With 100 bytes, `third` is 100 / 24 * 8 = 32 and the last lane takes 36; below 24 bytes it takes
// them all.
struct Lanes {
    qsizetype third; // bytes of each of the first two lanes, a multiple of 8
    quint32 a = 0xFFFFFFFF, b = 0xFFFFFFFF, c = 0xFFFFFFFF;
};

quint32 combine(const Lanes& lanes) {
    unsigned char results[12];
    qToLittleEndian<quint32>(~lanes.a, results);
    qToLittleEndian<quint32>(~lanes.b, results + 4);
    qToLittleEndian<quint32>(~lanes.c, results + 8);
    return ~portableRun(0xFFFFFFFF, results, sizeof results);
}

quint32 portableChecksum(const unsigned char* p, qsizetype n) {
    Lanes lanes{.third = (n / 24) * 8};
    lanes.a = portableRun(lanes.a, p, lanes.third);
    lanes.b = portableRun(lanes.b, p + lanes.third, lanes.third);
    lanes.c = portableRun(lanes.c, p + 2 * lanes.third, n - 2 * lanes.third);
    return combine(lanes);
}

#ifdef KIVO_CRC32C_SSE42
// The attribute allows the instruction in this function alone, so call it only once
// hasInstruction() has said yes.
__attribute__((target("sse4.2"))) quint32 instructionChecksum(const unsigned char* p, qsizetype n) {
    Lanes lanes{.third = (n / 24) * 8};
    const unsigned char* a = p;
    const unsigned char* b = p + lanes.third;
    const unsigned char* c = p + 2 * lanes.third;
    quint64 ca = lanes.a, cb = lanes.b, cc = lanes.c;
    for (qsizetype i = 0; i < lanes.third; i += 8) {
        quint64 wa, wb, wc;
        std::memcpy(&wa, a + i, 8);
        std::memcpy(&wb, b + i, 8);
        std::memcpy(&wc, c + i, 8);
        ca = _mm_crc32_u64(ca, wa);
        cb = _mm_crc32_u64(cb, wb);
        cc = _mm_crc32_u64(cc, wc);
    }
    lanes.a = static_cast<quint32>(ca);
    lanes.b = static_cast<quint32>(cb);
    quint32 rest = static_cast<quint32>(cc);
    // The n % 24 bytes past the three equal lanes: 4 of 100.
    for (const unsigned char* at = c + lanes.third; at < p + n; ++at)
        rest = _mm_crc32_u8(rest, *at);
    lanes.c = rest;
    return combine(lanes);
}

bool hasInstruction() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif

} // namespace

quint32 checksum(QByteArrayView bytes, ChecksumPath path) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#ifdef KIVO_CRC32C_SSE42
    if (path == ChecksumPath::fastest && hasInstruction())
        return instructionChecksum(p, bytes.size());
#else
    Q_UNUSED(path);
#endif
    return portableChecksum(p, bytes.size());
}

// Inverting `crc` on entry undoes the final inversion of the call before, so a text checked in
// pieces gives the same value as in one go.
quint32 crc32c(QByteArrayView bytes, quint32 crc) {
    return ~portableRun(~crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace kivo::kept
