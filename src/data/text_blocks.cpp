#include "data/text_blocks.h"

#include <utility>

namespace kivo {

int decodeUtf8Sequence(const unsigned char* p, const unsigned char* end, int& length) {
    length = 1;
    const unsigned lead = p[0];
    int need = 0;
    unsigned codePoint = 0;
    unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    if (end - p <= need)
        return -1;
    for (int i = 1; i <= need; ++i) {
        const unsigned byte = p[i];
        const unsigned lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (byte < lo || byte > hi)
            return -1;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    length = need + 1;
    return static_cast<int>(codePoint);
}

namespace {

// Widens the run of ASCII from p on, up to the next other byte or the end, and moves p
// and d past it. d has room for a unit per byte left.
void widenAsciiRun(const unsigned char*& p, const unsigned char* end, char16_t*& d) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // All 16 are written, the units past the run are written over afterwards.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(chunk, zero));
        if (const int high = _mm_movemask_epi8(chunk)) {
            const int ascii = __builtin_ctz(static_cast<unsigned>(high));
            p += ascii;
            d += ascii;
            return;
        }
        p += 16;
        d += 16;
    }
#endif
    while (p < end && *p < 0x80)
        *d++ = *p++;
}

} // namespace

QString TextBlocks::fromUtf8(const char* bytes, qsizetype length) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = p + length;
    // Qt drops a byte-order mark that opens the text, and has its own way of replacing
    // malformed bytes: both are rare enough to leave to it.
    if (length == 0 || (length >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF))
        return QString::fromUtf8(bytes, length);
    // UTF-16 never takes more units than UTF-8 takes bytes.
    char16_t* d = reserve(length);
    while (p < end) {
        if (*p < 0x80) {
            widenAsciiRun(p, end, d);
            continue;
        }
        int used = 1;
        const int codePoint = decodeUtf8Sequence(p, end, used);
        if (codePoint < 0)
            return QString::fromUtf8(bytes, length); // nothing of the block is kept
        if (codePoint >= 0x10000) {
            *d++ = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            *d++ = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            *d++ = static_cast<char16_t>(codePoint);
        }
        p += used;
    }
    return commit(d);
}

QString TextBlocks::joined(std::initializer_list<QStringView> parts) {
    qsizetype length = 0;
    for (const QStringView part : parts)
        length += part.size();
    if (length == 0)
        return QString::fromLatin1("", 0);
    char16_t* out = reserve(length);
    for (const QStringView part : parts) {
        std::memcpy(out, part.utf16(), 2 * static_cast<size_t>(part.size()));
        out += part.size();
    }
    return commit(out);
}

void TextBlocks::start(qsizetype capacity) {
    release();
    const qtarray::HeapBlock block = qtarray::allocateBlock(capacity, provisionalRefs);
    _header = block.header;
    _data = block.units;
    _capacity = capacity;
    _used = 0;
    _handedOut = 0;
}

void TextBlocks::release() {
    if (!_header)
        return;
    // Gives back the references no text took. When every text is already gone, that
    // was the last of them and the block goes too.
    qtarray::release(std::exchange(_header, nullptr), provisionalRefs - _handedOut);
}

} // namespace kivo
