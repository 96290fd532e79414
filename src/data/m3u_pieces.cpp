#include "data/m3u_pieces.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace kivo {

namespace {

// How far past a share's end a cut is looked for. Entry lines are well under a kilobyte.
constexpr qint64 cutWindowBytes = 64 * 1024;

// The start of the first complete "#EXTINF:" line in the window, or -1. The line must
// end inside the window (or the window reach the playlist's end), which keeps it shorter than
// the parser's longest line: a longer one would be skipped, and its entry would take
// the information of the line before the cut.
qint64 entryLineStart(std::string_view window, bool endsPlaylist) {
    constexpr std::string_view marker = "\n#EXTINF:";
    for (size_t at = window.find(marker); at != std::string_view::npos; at = window.find(marker, at + 1)) {
        const size_t lineStart = at + 1;
        if (endsPlaylist || window.find('\n', lineStart) != std::string_view::npos)
            return qint64(lineStart);
    }
    return -1;
}

} // namespace

PlaylistInMemory::PlaylistInMemory(QList<QByteArray> pieces) : _pieces(std::move(pieces)) {
    _starts.reserve(size_t(_pieces.size()));
    for (const QByteArray& piece : std::as_const(_pieces)) {
        _starts.push_back(_size);
        _size += piece.size();
    }
}

void PlaylistInMemory::read(qint64 from, qint64 to, const Consume& consume) const {
    const qint64 end = to < 0 ? _size : std::min(to, _size);
    // The last piece that starts at or before `from`.
    auto i = size_t(std::upper_bound(_starts.begin(), _starts.end(), from) - _starts.begin());
    for (i = i == 0 ? 0 : i - 1; i < _starts.size() && _starts[i] < end; ++i) {
        const qint64 begin = std::max(from, _starts[i]);
        const qint64 stop = std::min(end, _starts[i] + _pieces[qsizetype(i)].size());
        if (stop > begin)
            consume(_pieces[qsizetype(i)].constData() + (begin - _starts[i]), qsizetype(stop - begin));
    }
}

std::vector<qint64> playlistCutPlaces(const PlaylistBytes& bytes, int pieces) {
    const qint64 size = bytes.size();
    std::vector<qint64> places;
    std::string window;
    for (int k = 1; k < pieces; ++k) {
        const qint64 share = size * k / pieces;
        if (!places.empty() && share < places.back())
            continue; // the last cut went past this share's end
        // From the byte before the share, so that a line starting at the share is seen.
        const qint64 from = std::max<qint64>(share - 1, places.empty() ? 0 : places.back());
        const qint64 to = std::min(size, from + cutWindowBytes);
        window.clear();
        bytes.read(from, to, [&window](const char* data, qsizetype n) { window.append(data, size_t(n)); });
        const qint64 at = entryLineStart(window, from + qint64(window.size()) >= size);
        if (at >= 0 && (places.empty() || from + at > places.back()))
            places.push_back(from + at);
    }
    return places;
}

CatalogSnapshot parseM3uInPieces(const PlaylistBytes& bytes, AddressOrigin origin, PlaylistSplit split,
                                 qint64 entryLimit) {
    const qint64 size = bytes.size();
    const int cores = split.pieces > 0 ? split.pieces : std::clamp(QThread::idealThreadCount(), 1, 4);
    const int wanted = int(std::clamp<qint64>(size / std::max<qint64>(1, split.minPieceBytes), 1, cores));
    std::vector<qint64> starts{0};
    if (wanted > 1) {
        const std::vector<qint64> places = playlistCutPlaces(bytes, wanted);
        starts.insert(starts.end(), places.begin(), places.end());
    }

    const size_t count = starts.size();
    std::atomic<qint64> entries{0};
    std::vector<std::unique_ptr<M3uParser>> parsers;
    for (size_t i = 0; i < count; ++i) {
        auto parser = std::make_unique<M3uParser>(entryLimit, origin);
        if (count > 1)
            parser->countEntriesIn(&entries);
        if (i == 0) {
            // The later pieces' entries join the first one's lists: room for all of them.
            parser->reserveFor(size);
        } else {
            parser->startAfterCut();
            parser->reserveFor((i + 1 < count ? starts[i + 1] : size) - starts[i]);
        }
        parsers.push_back(std::move(parser));
    }
    std::vector<std::exception_ptr> failures(count);
    const auto parsePiece = [&](size_t i) {
        try {
            M3uParser& parser = *parsers[i];
            bytes.read(starts[i], i + 1 < count ? starts[i + 1] : -1,
                       [&parser](const char* data, qsizetype n) { parser.feed(data, n); });
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads; // joined on the way out, even on a failure to start one
        for (size_t i = 1; i < count; ++i)
            threads.emplace_back(parsePiece, i);
        parsePiece(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    for (size_t i = 1; i < count; ++i) {
        parsers[0]->append(std::move(*parsers[i]));
        parsers[i].reset();
    }
    return parsers[0]->finish();
}

} // namespace kivo
