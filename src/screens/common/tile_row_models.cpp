/*
 * Feeds rows of channel and poster cards to QML from plain lists. Setters hand the new list to
 * replaceRows along with a function that gives each item's identity, and data() then answers role
 * by role from the stored list. What is on now is not stored: it is looked up at each read, so
 * guideChanged only has to tell the views to read again.
 */
#include "tile_row_models.h"

#include "data/item_keys.h"

namespace kivo {

namespace {

bool valid(const QAbstractItemModel& model, const QModelIndex& index) {
    // Accepts only a top-level index that belongs to this model and lies within its rows, so at()
    // below cannot go out of range.
    return model.checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid |
                                       QAbstractItemModel::CheckIndexOption::ParentIsInvalid);
}

} // namespace

// --- Channels ---------------------------------------------------------------------------

int ChannelTilesModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children of their own.
    return parent.isValid() ? 0 : static_cast<int>(_channels.size());
}

QVariant ChannelTilesModel::data(const QModelIndex& index, int role) const {
    if (!valid(*this, index))
        return {};
    const LiveChannelItem& channel = _channels.at(index.row());
    switch (role) {
    case StreamIdRole:
        return channel.streamId;
    case RawKeyRole:
        return itemkeys::live(channel.streamId);
    case Qt::DisplayRole:
    case TitleRole:
        return channel.name;
    case LogoUrlRole:
        return channel.logoUrl;
    case NowTitleRole: {
        // Calling an empty std::function throws, so a model without a lookup gives an empty title
        // instead.
        const std::optional<EpgProgramItem> now = _now ? _now(channel) : std::nullopt;
        return now ? now->title : QString();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelTilesModel::roleNames() const {
    // Qt::DisplayRole has no name here, so QML delegates read the same text as title.
    return {{StreamIdRole, "streamId"},
            {RawKeyRole, "rawKey"},
            {TitleRole, "title"},
            {LogoUrlRole, "logoUrl"},
            {NowTitleRole, "nowTitle"}};
}

void ChannelTilesModel::setChannels(const QList<LiveChannelItem>& channels) {
    replaceRows(_channels, channels, [](const LiveChannelItem& channel) { return channel.streamId; });
}

void ChannelTilesModel::guideChanged() {
    // With no rows the last index would be row -1. Three channels give the range 0 to 2.
    if (!_channels.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(_channels.size()) - 1), {NowTitleRole});
}

// --- Posters ----------------------------------------------------------------------------

PosterTile PosterTile::of(const VodMovieItem& movie) {
    return {.rawKey = itemkeys::movie(movie.streamId), .title = movie.name, .posterUrl = movie.posterUrl};
}

PosterTile PosterTile::of(const SeriesItem& series) {
    return {.rawKey = itemkeys::series(series.seriesId), .title = series.name, .posterUrl = series.coverUrl};
}

int PosterTilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_tiles.size());
}

QVariant PosterTilesModel::data(const QModelIndex& index, int role) const {
    if (!valid(*this, index))
        return {};
    const PosterTile& tile = _tiles.at(index.row());
    switch (role) {
    case RawKeyRole:
        return tile.rawKey;
    case Qt::DisplayRole:
    case TitleRole:
        return tile.title;
    case PosterUrlRole:
        return tile.posterUrl;
    default:
        return {};
    }
}

QHash<int, QByteArray> PosterTilesModel::roleNames() const {
    return {{RawKeyRole, "rawKey"}, {TitleRole, "title"}, {PosterUrlRole, "posterUrl"}};
}

void PosterTilesModel::setTiles(const QList<PosterTile>& tiles) {
    // The raw key tells tiles apart, so a changed title or poster leaves the tile's identity as it
    // was.
    replaceRows(_tiles, tiles, [](const PosterTile& tile) { return tile.rawKey; });
}

} // namespace kivo
