// M3U playlists: any bytes, arriving in pieces of any size, give a catalogue or the
// "too many entries" failure whose texts hold no control character, and neither the pieces they arrive in nor cutting them to
// parse on several threads changes the catalogue.
#include "data/m3u_parser.h"
#include "data/m3u_pieces.h"
#include "fuzz_input.h"
#include "shown_texts.h"
#include "net/http_client.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivo;
    // A low entry limit reaches the refusal without a million entries.
    constexpr qint64 entryLimit = 200;
    std::optional<CatalogSnapshot> inPieces;
    {
        M3uParser parser(entryLimit);
        parser.reserveFor(qint64(size));
        // Each piece from a buffer written over once fed, as a reused read buffer is.
        std::string buffer;
        fuzz::inPieces(data, size, [&](const char* piece, size_t n) {
            buffer.assign(piece, n);
            parser.feed(buffer.data(), qsizetype(n));
            buffer.assign(n, '\n');
        });
        try {
            inPieces = parser.finish();
        } catch (const TransferError&) {
        }
    }
    std::optional<CatalogSnapshot> whole;
    {
        M3uParser parser(entryLimit);
        parser.feed(reinterpret_cast<const char*>(data), qsizetype(size));
        try {
            whole = parser.finish();
        } catch (const TransferError&) {
        }
    }
    if (inPieces != whole)
        fuzz::finding();
    if (whole)
        fuzz::requireClean(*whole);
    std::optional<CatalogSnapshot> onThreads;
    try {
        const PlaylistInMemory bytes({QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))});
        // Slices of a few bytes, so that the threads take parts of each other's pieces.
        onThreads = parseM3uInPieces(bytes, AddressOrigin::Remote, {3, 1, 16}, entryLimit);
    } catch (const TransferError&) {
    }
    if (onThreads != whole)
        fuzz::finding();
    const auto titles = std::string_view(reinterpret_cast<const char*>(data), size);
    if (const auto episode = M3uParser::matchEpisode(titles)) {
        if (episode->show.data() < titles.data() ||
            episode->show.data() + episode->show.size() > titles.data() + size)
            fuzz::finding();
    }
    return 0;
}
