#pragma once

#include "base/qt_array_layout.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <initializer_list>
#include <new>

namespace kivo {

// Writes each byte as one UTF-16 unit (ASCII, or Latin-1) and returns the end.
inline char16_t* widenLatin1(const char* bytes, qsizetype length, char16_t* out) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; length - i >= 16; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < length; ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return out + length;
}

// Makes the texts of a catalogue in shared blocks of 8 KiB instead of one allocation
// each: a catalogue of 100 000 rows has about 500 000 texts, and their allocations (a
// call to malloc, a header and rounding each, fresh memory for all of it) were a third of
// reading a playlist or a provider's JSON. The playlist parser, the Xtream reader and the
// kept file's copied texts all make their texts here.
//
// Each text is a QString that points into its block and holds a reference to it, as if
// the block were an allocation of Qt's, followed by a 0 as QString promises for utf16()
// (base/qt_array_layout.h; with a Qt it was not written for, each text is copied).
// A block is freed when the last text in it goes, so a few texts kept long after their
// catalogue (a row of samples, a history entry) hold their block, never the whole
// catalogue's. Changing a text copies it first unless it is the block's only user, which
// may then write over the dead texts around it.
//
// The blocks are small because Qt gives a copy of a text that grows at its end
// (`+`, append()) as much room before it as the text had in its block: in a block of
// 128 KiB, a name near its end grown by one letter took 128 KiB. Text put together from a
// catalogue's texts is best built to size (QStringBuilder's `%`).
//
// One maker belongs to one thread at a time; the texts it makes go anywhere.
class TextBlocks {
public:
    static constexpr qsizetype blockUnits = 4096;

    TextBlocks() = default;
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;
    ~TextBlocks() { release(); }

    // Inline: these run for every text of a catalogue.
    // Bytes that are each one character (ASCII, or Latin-1).
    QString fromLatin1(const char* bytes, qsizetype length) {
        if (length == 0)
            return QString::fromLatin1("", 0);
        return commit(widenLatin1(bytes, length, reserve(length)));
    }
    // UTF-16 units as a file holds them, at any alignment.
    QString fromUtf16Bytes(const char* bytes, qsizetype length) {
        char16_t* out = reserve(length);
        std::memcpy(out, bytes, 2 * static_cast<size_t>(length));
        return commit(out + length);
    }
    // The same text as QString::fromUtf8 gives, malformed bytes included.
    QString fromUtf8(const char* bytes, qsizetype length);
    // One text put together from several parts (an address from its pieces).
    QString joined(std::initializer_list<QStringView> parts);

    // For a maker of its own: room for up to `maxUnits` units, then commit() with the end
    // of what was written. Nothing is kept when commit() is not called.
    char16_t* reserve(qsizetype maxUnits) {
        if (!_header || maxUnits + 1 > _capacity - _used)
            start(std::max(blockUnits, maxUnits + 1));
        return _data + _used;
    }
    QString commit(char16_t* end) {
        char16_t* at = _data + _used;
        const qsizetype length = end - at;
        *end = 0;
        _used += length + 1;
        // One of the references the block was given ahead: an atomic add for each of
        // half a million texts would cost more than the copying.
        ++_handedOut;
        return qtarray::text(_header, at, length);
    }

private:
    // Each block is given this many references when it is started; texts take them, and
    // release() gives back the ones not taken. A block holds at most as many texts as it
    // has units (each text ends in a 0), and no input the readers take comes near this.
    static constexpr int provisionalRefs = 1 << 30;

    void start(qsizetype capacity);
    void release();

    qtarray::BlockHeader* _header = nullptr;
    char16_t* _data = nullptr;
    qsizetype _capacity = 0;
    qsizetype _used = 0;
    int _handedOut = 0;
};

// Decodes one UTF-8 sequence at p (p < end, *p >= 0x80) and returns the code point, or
// -1 for a malformed sequence; `length` is the number of bytes consumed (1 when malformed).
int decodeUtf8Sequence(const unsigned char* p, const unsigned char* end, int& length);

} // namespace kivo
