#include "data/m3u_pieces.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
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

// The start of the first complete "#EXTINF:" line in the bytes from `from` on (looked for
// within cutWindowBytes, and before `end`), or -1.
qint64 entryLineAfter(const PlaylistBytes& bytes, qint64 from, qint64 end) {
    std::string window;
    const qint64 to = std::min(end, from + cutWindowBytes);
    bytes.read(from, to, [&window](const char* data, qsizetype n) { window.append(data, size_t(n)); });
    const qint64 at = entryLineStart(window, from + qint64(window.size()) >= end);
    return at < 0 ? -1 : from + at;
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
    for (int k = 1; k < pieces; ++k) {
        const qint64 share = size * k / pieces;
        if (!places.empty() && share < places.back())
            continue; // the last cut went past this share's end
        // From the byte before the share, so that a line starting at the share is seen.
        const qint64 at =
            entryLineAfter(bytes, std::max<qint64>(share - 1, places.empty() ? 0 : places.back()), size);
        if (at >= 0)
            places.push_back(at);
    }
    return places;
}

namespace {

// A stretch of the playlist that one parser reads in order. Another thread that has run
// out of work may take the second half of what is not yet read: the stretch then ends
// where the taken part starts.
struct Stretch {
    qint64 end = 0;  // -1: on to the end of the playlist, however far it has grown
    qint64 read = 0; // up to here the bytes are read or being read
    std::unique_ptr<M3uParser> parser;
};

// The stretches of one playlist, in order, and the threads that take work from them.
class Stretches {
public:
    Stretches(const PlaylistBytes& bytes, AddressOrigin origin, PlaylistSplit split, qint64 entryLimit)
        : _bytes(bytes), _origin(origin), _split(split), _entryLimit(entryLimit), _size(bytes.size()) {}

    // The stretches from each start to the next, to be read by a thread each.
    std::vector<Stretch*> start(const std::vector<qint64>& starts) {
        std::vector<Stretch*> started;
        for (size_t i = 0; i < starts.size(); ++i) {
            auto stretch = std::make_unique<Stretch>();
            const bool last = i + 1 == starts.size();
            stretch->read = starts[i];
            stretch->end = last ? -1 : starts[i + 1];
            // The first parser's lists take the later ones' records: room for all of them.
            stretch->parser = newParser(starts[i], (i == 0 || last ? _size : starts[i + 1]) - starts[i]);
            started.push_back(stretch.get());
            _inOrder.push_back(std::move(stretch));
        }
        return started;
    }

    // Reads `first`, then takes the rest of the others' stretches until none is worth
    // taking, then tidies the series of what it read.
    void work(Stretch* first) {
        try {
            std::vector<Stretch*> read;
            for (Stretch* stretch = first; stretch; stretch = takeHalfOfTheLargestRest()) {
                readToItsEnd(*stretch);
                read.push_back(stretch);
            }
            for (Stretch* stretch : read)
                stretch->parser->tidySeasons();
        } catch (...) {
            const std::lock_guard lock(_mutex);
            if (!_failure)
                _failure = std::current_exception();
        }
    }

    // The parsers joined in playlist order.
    CatalogSnapshot join() {
        if (_failure)
            std::rethrow_exception(_failure);
        M3uParser& first = *_inOrder.front()->parser;
        for (size_t i = 1; i < _inOrder.size(); ++i) {
            first.append(std::move(*_inOrder[i]->parser));
            _inOrder[i]->parser.reset();
        }
        return first.finish();
    }

private:
    std::unique_ptr<M3uParser> newParser(qint64 begin, qint64 expectedBytes) {
        auto parser = std::make_unique<M3uParser>(_entryLimit, _origin);
        parser->countEntriesIn(&_entries);
        if (begin > 0)
            parser->startAfterCut();
        parser->reserveFor(expectedBytes);
        return parser;
    }

    // Reads the stretch a slice at a time, so that its end may still be moved while it
    // is read.
    void readToItsEnd(Stretch& stretch) {
        M3uParser& parser = *stretch.parser;
        for (;;) {
            qint64 from = 0;
            qint64 to = 0;
            {
                const std::lock_guard lock(_mutex);
                if (_failure || (stretch.end >= 0 && stretch.read >= stretch.end))
                    return;
                from = stretch.read;
                to = from + _split.sliceBytes;
                if (stretch.end >= 0)
                    to = std::min(to, stretch.end);
                stretch.read = to;
            }
            qint64 got = 0;
            _bytes.read(from, to, [&](const char* data, qsizetype n) {
                got += n;
                parser.feed(data, n);
            });
            if (got < to - from) {
                // The end of the playlist: nothing after it is left to take.
                const std::lock_guard lock(_mutex);
                stretch.end = stretch.read = from + got;
                return;
            }
        }
    }

    // A new stretch of the second half of the largest part not yet read, or nullptr when
    // every such part is too small to be worth a parser of its own.
    Stretch* takeHalfOfTheLargestRest() {
        for (;;) {
            Stretch* victim = nullptr;
            qint64 read = 0;
            qint64 end = 0;
            qint64 victimEnd = 0;
            {
                const std::lock_guard lock(_mutex);
                qint64 largest = 2 * _split.sliceBytes - 1;
                for (const auto& stretch : _inOrder) {
                    const qint64 stretchEnd =
                        stretch->end >= 0 ? stretch->end : std::max(_size, stretch->read);
                    if (stretchEnd - stretch->read > largest) {
                        largest = stretchEnd - stretch->read;
                        victim = stretch.get();
                        read = stretch->read;
                        end = stretchEnd;
                        victimEnd = stretch->end;
                    }
                }
                if (!victim || _failure)
                    return nullptr;
            }
            const qint64 cut = entryLineAfter(_bytes, read + (end - read) / 2 - 1, end);
            if (cut < 0)
                return nullptr; // no entry starts there: the rest is left to its reader

            auto taken = std::make_unique<Stretch>();
            taken->read = cut;
            taken->parser = newParser(cut, end - cut);
            const std::lock_guard lock(_mutex);
            // The owner may have read on past the cut meanwhile, or reached the playlist's
            // end, or another thread taken part of the rest: then look again.
            if (victim->end != victimEnd || victim->read >= cut)
                continue;
            taken->end = victim->end;
            victim->end = cut;
            Stretch* result = taken.get();
            const auto after = std::find_if(_inOrder.begin(), _inOrder.end(), [victim](const auto& stretch) {
                return stretch.get() == victim;
            });
            _inOrder.insert(after + 1, std::move(taken));
            return result;
        }
    }

    const PlaylistBytes& _bytes;
    const AddressOrigin _origin;
    const PlaylistSplit _split;
    const qint64 _entryLimit;
    const qint64 _size;
    std::atomic<qint64> _entries{0};
    std::mutex _mutex; // guards everything below and the stretches' `end` and `read`
    std::vector<std::unique_ptr<Stretch>> _inOrder;
    std::exception_ptr _failure;
};

} // namespace

CatalogSnapshot parseM3uInPieces(const PlaylistBytes& bytes, AddressOrigin origin, PlaylistSplit split,
                                 qint64 entryLimit) {
    const qint64 size = bytes.size();
    const int cores = split.pieces > 0 ? split.pieces : std::clamp(QThread::idealThreadCount(), 1, 4);
    const int wanted = int(std::clamp<qint64>(size / std::max<qint64>(1, split.minPieceBytes), 1, cores));
    if (wanted == 1) {
        M3uParser parser(entryLimit, origin);
        parser.reserveFor(size);
        bytes.read(0, -1, [&parser](const char* data, qsizetype n) { parser.feed(data, n); });
        return parser.finish();
    }
    std::vector<qint64> starts{0};
    const std::vector<qint64> places = playlistCutPlaces(bytes, wanted);
    starts.insert(starts.end(), places.begin(), places.end());

    Stretches stretches(bytes, origin, split, entryLimit);
    const std::vector<Stretch*> pieces = stretches.start(starts);
    {
        std::vector<std::jthread> threads; // joined on the way out, even on a failure to start one
        for (size_t i = 1; i < pieces.size(); ++i)
            threads.emplace_back([&stretches, piece = pieces[i]] { stretches.work(piece); });
        stretches.work(pieces[0]);
    }
    return stretches.join();
}

} // namespace kivo
