#pragma once

#include <QtGlobal>
#include <string_view>

namespace kivo {

// The longest single text a catalogue or guide keeps (a name, a title, a plot, an id,
// an address), in UTF-8 bytes. Nothing shows more, no server takes a longer address, and
// without a bound one hostile field (a 100 MB channel name) costs its size several times
// over in the lists, the kept file and every copy. Longer names and titles are cut;
// an entry whose address is longer is left out, since a cut address is another one.
constexpr qsizetype maxTextBytes = 16 * 1024;

// The first `maxBytes` bytes of UTF-8 text, never ending inside a character.
inline std::string_view boundedUtf8(std::string_view text, qsizetype maxBytes = maxTextBytes) {
    if (qsizetype(text.size()) <= maxBytes)
        return text;
    size_t end = size_t(maxBytes);
    // Back to the start of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace kivo
