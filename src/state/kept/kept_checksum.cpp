/*
 * Works out the checksum that ends a kept file, through lookup tables or, where the processor has
 * it, the CRC instruction. checksum() runs a CRC-32C over each of three lanes and hands the
 * results to combine(). PiecewiseChecksum reaches the same value from two pieces, joining the
 * parts of a split lane with crc32cConcat(). Lanes and portableRun() hold inverted running CRCs,
 * while crc32c(), crc32cConcat() and PiecewiseChecksum hold finished ones, so values are inverted
 * wherever they cross over.
 */
#include "state/kept/kept_checksum.h"

#include <QtEndian>
#include <algorithm>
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
        quint32 crc = b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (crc & 1 ? polynomial : 0);
        tables[0][b] = crc;
    }
    // Each table is the one before it moved on by a zero byte, so tables[0] must be complete
    // first.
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
        // Read as little-endian, the first byte lands in the low bits, where the running CRC is
        // folded in. Seven more bytes of the word follow it, so it goes through tables[7].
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

// The CRCs are inverted running values. For 100 bytes third is 100 / 24 * 8 = 32, and the last
// lane takes the remaining 36.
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
// The target attribute allows the instruction in this function alone, so it may be called only
// after hasInstruction() said yes.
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
    // The last lane is 0 to 23 bytes longer than the others; that rest goes byte by byte.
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

// The two inversions undo each other between calls, so a finished CRC can be passed back in:
// crc32c(B, crc32c(A)) is the CRC of A then B.
quint32 crc32c(QByteArrayView bytes, quint32 crc) {
    return ~portableRun(~crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

namespace {

// Arithmetic modulo the polynomial on reflected values, as zlib's crc32_combine: the CRC
// of A followed by n zero bytes is A's times x^(8n).
constexpr quint32 multiplyModP(quint32 a, quint32 b) {
    // The top bit stands for x^0, so m walks up a's powers while b is multiplied by x at each
    // step. The loop ends only at a's last set bit, so a must not be 0: callers pass a power of x
    // there and put a CRC, which may be 0, in b.
    quint32 m = quint32(1) << 31, product = 0;
    for (;;) {
        if (a & m) {
            product ^= b;
            if ((a & (m - 1)) == 0)
                break;
        }
        m >>= 1;
        b = b & 1 ? (b >> 1) ^ polynomial : b >> 1;
    }
    return product;
}

// x^(2^k) modulo the polynomial, for k = 0..31.
constexpr std::array<quint32, 32> powersOfTwo() {
    std::array<quint32, 32> table{};
    quint32 p = quint32(1) << 30; // x^1
    for (int k = 0; k < 32; ++k) {
        table[k] = p;
        p = multiplyModP(p, p);
    }
    return table;
}
constexpr auto twoPowers = powersOfTwo();

// x^(8n) modulo the polynomial.
quint32 shiftFor(qint64 n) {
    quint32 p = quint32(1) << 31; // x^0
    // n counts bytes but the exponent counts bits, so the walk starts at x^(2^3) = x^8. For n = 5,
    // bits 0 and 2 are set and the result is x^8 times x^32 = x^40.
    unsigned k = 3;
    while (n) {
        if (n & 1)
            p = multiplyModP(twoPowers[k & 31], p);
        n >>= 1;
        ++k;
    }
    return p;
}

#ifdef KIVO_CRC32C_SSE42
// Three standard CRC-32Cs, each of `length` bytes (a multiple of 8), side by side.
__attribute__((target("sse4.2"))) void threeStreams(const unsigned char* a, const unsigned char* b,
                                                    const unsigned char* c, qsizetype length,
                                                    quint32 crc[3]) {
    quint64 ca = ~crc[0], cb = ~crc[1], cc = ~crc[2];
    for (qsizetype i = 0; i < length; i += 8) {
        quint64 wa, wb, wc;
        std::memcpy(&wa, a + i, 8);
        std::memcpy(&wb, b + i, 8);
        std::memcpy(&wc, c + i, 8);
        ca = _mm_crc32_u64(ca, wa);
        cb = _mm_crc32_u64(cb, wb);
        cc = _mm_crc32_u64(cc, wc);
    }
    crc[0] = ~static_cast<quint32>(ca);
    crc[1] = ~static_cast<quint32>(cb);
    crc[2] = ~static_cast<quint32>(cc);
}

__attribute__((target("sse4.2"))) quint32 oneStream(const unsigned char* p, qsizetype n, quint32 crc) {
    quint64 c = ~crc;
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        c = _mm_crc32_u64(c, word);
    }
    quint32 rest = static_cast<quint32>(c);
    while (n-- > 0)
        rest = _mm_crc32_u8(rest, *p++);
    return ~rest;
}
#endif

} // namespace

// Moves A's CRC past lengthB zero bytes and adds B's by XOR; the inversions in the finished values
// cancel out. With an empty B the factor is x^0 and crcB is 0, so crcA comes back unchanged.
quint32 crc32cConcat(quint32 crcA, quint32 crcB, qint64 lengthB) {
    return multiplyModP(shiftFor(lengthB), crcA) ^ crcB;
}

quint32 crc32cFast(QByteArrayView bytes, quint32 crc) {
#ifdef KIVO_CRC32C_SSE42
    if (hasInstruction()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const qsizetype third = (bytes.size() / 24) * 8;
        if (third < 4096) // joining costs more than it saves
            return oneStream(p, bytes.size(), crc);
        // Only the first stream continues the caller's CRC. The other two start at 0, because
        // crc32cConcat() needs their CRCs on their own.
        quint32 crcs[3] = {crc, 0, 0};
        threeStreams(p, p + third, p + 2 * third, third, crcs);
        const quint32 ab = crc32cConcat(crcs[0], crcs[1], third);
        const quint32 abc = crc32cConcat(ab, crcs[2], third);
        return oneStream(p + 3 * third, bytes.size() - 3 * third, abc);
    }
#endif
    return crc32c(bytes, crc);
}

PiecewiseChecksum::PiecewiseChecksum(qint64 size, qint64 half)
    : _size(size), _half(half), _third((size / 24) * 8) {}

// Each piece writes only its own row of _crc, so two threads can feed different pieces without a
// lock.
void PiecewiseChecksum::feed(int piece, qint64 offset, QByteArrayView bytes) {
    // Split at the lanes' edges; each part continues its lane's CRC in this piece.
    while (!bytes.isEmpty()) {
        // With 100 bytes the lanes start at 0, 32 and 64: 20 bytes at offset 30 give 2 to lane 0
        // and 18 to lane 1.
        const int lane = offset < _third ? 0 : offset < 2 * _third ? 1 : 2;
        const qint64 laneEnd = lane == 0 ? _third : lane == 1 ? 2 * _third : _size;
        const qsizetype part = static_cast<qsizetype>(std::min<qint64>(bytes.size(), laneEnd - offset));
        if (part <= 0)
            return; // past the checked bytes
        _crc[piece][lane] = crc32cFast(bytes.first(part), _crc[piece][lane]);
        bytes = bytes.sliced(part);
        offset += part;
    }
}

// Call it once both pieces are fed to their ends; nothing here waits for a thread that is still
// feeding.
quint32 PiecewiseChecksum::value() const {
    // A lane that both pieces fed: the second piece's part follows the first's.
    quint32 lanes[3];
    for (int lane = 0; lane < 3; ++lane) {
        // With 100 bytes and half at 40, lane 0 comes from piece 0, lane 2 from piece 1, and lane
        // 1 is joined with the second part's length, 64 - 40 = 24.
        const qint64 begin = lane * _third;
        const qint64 end = lane == 2 ? _size : (lane + 1) * _third;
        if (_half <= begin)
            lanes[lane] = _crc[1][lane];
        else if (_half >= end)
            lanes[lane] = _crc[0][lane];
        else
            lanes[lane] = crc32cConcat(_crc[0][lane], _crc[1][lane], end - _half);
    }
    Lanes joined{.third = _third};
    joined.a = ~lanes[0];
    joined.b = ~lanes[1];
    joined.c = ~lanes[2];
    return combine(joined);
}

} // namespace kivo::kept
