#pragma once

#include <QtGlobal>
#include <cstring>
#include <string>

namespace kivo {

// Replaces each malformed UTF-8 sequence by U+FFFD, in a text that arrives in pieces:
// a sequence cut by a piece's end waits for the next piece.
class Utf8Repair {
public:
    // Hands the repaired bytes to sink(data, size): the input itself when it is sound.
    template <typename Sink> void feed(const char* data, qsizetype size, Sink&& sink) {
        const char* p = data;
        size_t n = size_t(size);
        if (!_tail.empty()) {
            _joined.assign(_tail);
            _joined.append(data, n);
            _tail.clear();
            p = _joined.data();
            n = _joined.size();
        }
        bool repairing = false;
        size_t flushed = 0;
        size_t i = 0;
        size_t end = n;
        while (i < n) {
            while (i + 8 <= n) {
                quint64 word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ull)
                    break;
                i += 8;
            }
            if (i >= n)
                break;
            const auto c = static_cast<unsigned char>(p[i]);
            if (c < 0x80) {
                ++i;
                continue;
            }
            size_t length = 0;
            unsigned char low = 0x80, high = 0xBF;
            if (c >= 0xC2 && c <= 0xDF)
                length = 2;
            else if (c == 0xE0)
                length = 3, low = 0xA0;
            else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
                length = 3;
            else if (c == 0xED)
                length = 3, high = 0x9F;
            else if (c == 0xF0)
                length = 4, low = 0x90;
            else if (c >= 0xF1 && c <= 0xF3)
                length = 4;
            else if (c == 0xF4)
                length = 4, high = 0x8F;
            size_t valid = 1; // bytes of the sequence seen to be right so far
            bool ok = length > 0;
            while (ok && valid < length && i + valid < n) {
                const auto b = static_cast<unsigned char>(p[i + valid]);
                if (b < (valid == 1 ? low : 0x80) || b > (valid == 1 ? high : 0xBF)) {
                    ok = false;
                    break;
                }
                ++valid;
            }
            if (ok && i + length > n) {
                // Cut by the chunk's end: completed by the next chunk.
                _tail.assign(p + i, n - i);
                end = i;
                break;
            }
            if (ok) {
                i += length;
                continue;
            }
            // The malformed part becomes one replacement character.
            if (!repairing) {
                _repaired.clear();
                repairing = true;
            }
            _repaired.append(p + flushed, i - flushed);
            _repaired.append("\xEF\xBF\xBD");
            i += valid;
            flushed = i;
        }
        if (!repairing) {
            sink(p, qsizetype(end));
            return;
        }
        _repaired.append(p + flushed, end - flushed);
        sink(_repaired.data(), qsizetype(_repaired.size()));
    }

    // Whether the text ended inside a sequence (which then counts as one bad sequence).
    bool endsCut() {
        const bool cut = !_tail.empty();
        _tail.clear();
        return cut;
    }

private:
    std::string _tail; // an incomplete sequence at the end of the last piece
    std::string _joined;
    std::string _repaired;
};

} // namespace kivo
