#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kivo::fuzz {

// The input's own length picks the size of the pieces it arrives in, so a mutation
// that only grows or shrinks the document also moves every piece boundary: the
// parsers' carry-over between pieces sees as many shapes as the content does.
inline std::size_t pieceSize(std::size_t size) {
    static constexpr std::size_t sizes[] = {1, 2, 3, 7, 16, 61, 256, 4093, 65536};
    return sizes[(size * 2654435761u >> 7) % (sizeof sizes / sizeof sizes[0])];
}

inline void inPieces(const uint8_t* data, std::size_t size,
                     const std::function<void(const char*, std::size_t)>& take) {
    const std::size_t piece = pieceSize(size);
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t n = size - at < piece ? size - at : piece;
        take(reinterpret_cast<const char*>(data) + at, n);
    }
}

// A check of the harness failed: stops the run so the input is kept.
[[noreturn]] inline void finding() {
    __builtin_trap();
}

} // namespace kivo::fuzz
