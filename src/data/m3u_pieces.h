#pragma once

#include "data/address_policy.h"
#include "data/iptv_models.h"
#include "data/m3u_parser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace kivo {

// The bytes of a whole playlist, readable from any place, so that pieces of it can be
// read at once on several threads.
class PlaylistBytes {
public:
    using Consume = std::function<void(const char*, qsizetype)>;
    virtual ~PlaylistBytes() = default;
    // The size as the reading starts (a file may still grow).
    virtual qint64 size() const = 0;
    // Gives the bytes from `from` on to `consume`, in order: up to `to`, or to the end
    // when `to` is negative. Called from several threads at once.
    virtual void read(qint64 from, qint64 to, const Consume& consume) const = 0;
};

// A playlist in memory, in one array or in the pieces it was downloaded in.
class PlaylistInMemory final : public PlaylistBytes {
public:
    explicit PlaylistInMemory(QList<QByteArray> pieces);
    qint64 size() const override { return _size; }
    void read(qint64 from, qint64 to, const Consume& consume) const override;

private:
    QList<QByteArray> _pieces;
    std::vector<qint64> _starts; // where each piece starts in the playlist
    qint64 _size = 0;
};

struct PlaylistSplit {
    // 0: one per core, at most four; 1: everything on the calling thread.
    int pieces = 0;
    // Below this many bytes a piece is not worth a thread.
    qint64 minPieceBytes = qint64(4) << 20;
    // A piece is read this many bytes at a time; a thread that has finished its own takes
    // half of the largest part of another not yet read, when that part is two slices or more.
    qint64 sliceBytes = qint64(256) << 10;
};

// Where a playlist is cut for `pieces` pieces: each place starts an "#EXTINF:" line near
// an equal share of the bytes. Fewer places when no such line is near a share's end.
std::vector<qint64> playlistCutPlaces(const PlaylistBytes& bytes, int pieces);

// The catalogue one M3uParser makes of the whole playlist. A large playlist is cut into
// pieces (playlistCutPlaces) that are parsed at once, each on a thread of its own, and
// joined in order (M3uParser::append): on two cores, a quarter to a third less time. A
// thread that ends first takes over part of another's piece, so that all end together
// however the work and the machine's load fall. Throws what the parser's finish() and the
// bytes' read() throw.
CatalogSnapshot parseM3uInPieces(const PlaylistBytes& bytes, AddressOrigin origin, PlaylistSplit split = {},
                                 qint64 entryLimit = M3uParser::maxEntries);

} // namespace kivo
