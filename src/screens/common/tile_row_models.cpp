/*
 * Turns movies and series into poster tiles and serves them to views as a flat list. The raw key
 * is built through ItemKey according to the kind of item, and setTiles hands it to replaceRows as
 * the identity of a row.
 */
#include "tile_row_models.h"

#include "data/item_keys.h"

namespace kivo {

namespace {

// Requires an index of this model, in range and without a parent, so data() can call at() on the
// tiles without a bounds check of its own.
bool valid(const QAbstractItemModel& model, const QModelIndex& index) {
    return model.checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid |
                                       QAbstractItemModel::CheckIndexOption::ParentIsInvalid);
}

} // namespace

PosterTile PosterTile::of(const VodMovieItem& movie) {
    return {
        .rawKey = ItemKey::movie(movie.streamId).text(), .title = movie.name, .posterUrl = movie.posterUrl};
}

PosterTile PosterTile::of(const SeriesItem& series) {
    return {.rawKey = ItemKey::series(series.seriesId).text(),
            .title = series.name,
            .posterUrl = series.coverUrl};
}

int PosterTilesModel::rowCount(const QModelIndex& parent) const {
    // Tiles have no children, so a valid parent has zero rows.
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
    // These names replace Qt's default ones, so QML delegates read "title", while the display role
    // serves views that ask by number.
    return {{RawKeyRole, "rawKey"}, {TitleRole, "title"}, {PosterUrlRole, "posterUrl"}};
}

void PosterTilesModel::setTiles(const QList<PosterTile>& tiles) {
    replaceRows(_tiles, tiles, [](const PosterTile& tile) { return tile.rawKey; });
}

} // namespace kivo
