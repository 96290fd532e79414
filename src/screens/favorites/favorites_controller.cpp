/*
 * Rebuilds three rows of favourites whenever the library or the catalogue changes, and opens the
 * item behind a row. _refresh is the single path for the data: it turns the stored keys into
 * _items and fills the models from it. The actions then index _items with the row they are given.
 * Guide changes skip that path and go straight to the channel model.
 */
#include "favorites_controller.h"

#include "player/screen/play_launcher.h"
#include "player/screen/play_request.h"
#include "screens/details/details_launcher.h"
#include "state/app_state.h"

namespace kivo {

FavoritesController::FavoritesController(QObject* parent)
    : ScreenController(parent), _channels(new ChannelListModel(ChannelListModel::Rows::Picked, this)),
      _movies(new PosterTilesModel(this)), _series(new PosterTilesModel(this)) {}

FavoritesController::~FavoritesController() = default;

void FavoritesController::followState() {
    // Set before the first _refresh, so the lookup is in place when the channels arrive. It holds
    // its own copy of _state and gives an empty result without one.
    _channels->setGuideLookup([state = _state](const LiveChannelItem& channel) {
        return state ? state->catalogState()->nowNext(channel) : ChannelListModel::NowNext();
    });
    if (_state) {
        connect(_state->library(), &UserLibrary::favoritesChanged, this, &FavoritesController::_refresh);
        connect(_state->catalogState(), &CatalogState::catalogChanged, this, &FavoritesController::_refresh);
        connect(_state->catalogState(), &CatalogState::guideChanged, _channels,
                &ChannelListModel::guideChanged);
    }
    _refresh();
}

void FavoritesController::_refresh() {
    QStringList keys;
    if (_state) {
        for (const WatchHistoryEntry& entry : _state->library()->favorites())
            keys.append(_state->library()->rawKeyOf(entry));
    }
    // Without a state the lists become empty, which also clears the rows of an earlier state.
    // Models and _items must be replaced together, or a row would open another item.
    _items = _state ? favoriteItems(keys, _state->catalogState()->catalog()) : FavoriteItems{};
    _channels->setChannels(_items.channels);
    QList<PosterTile> tiles;
    for (const VodMovieItem& movie : std::as_const(_items.movies))
        tiles.append(PosterTile::of(movie));
    _movies->setTiles(tiles);
    tiles.clear();
    for (const SeriesItem& series : std::as_const(_items.series))
        tiles.append(PosterTile::of(series));
    _series->setTiles(tiles);
    const bool empty = _items.channels.isEmpty() && _items.movies.isEmpty() && _items.series.isEmpty();
    // Compared after all three models are filled, so a handler of isEmptyChanged finds the new
    // rows, and the signal marks real changes only.
    if (empty != _empty) {
        _empty = empty;
        emit isEmptyChanged();
    }
}

bool FavoritesController::play(int row) {
    if (row < 0 || row >= _items.channels.size())
        return false;
    // Takes the whole list with the row, so the player can move on to the neighbouring favourites.
    PlayRequest* request = PlayLauncher::playChannel(_items.channels, row);
    // Without a window nobody takes the request.
    if (request && !request->parent())
        request->deleteLater();
    // True tells that the row held a channel, whether or not a player screen opened.
    return true;
}

bool FavoritesController::openMovie(int row) {
    if (row < 0 || row >= _items.movies.size())
        return false;
    DetailsLauncher::openMovie(_items.movies.at(row));
    return true;
}

bool FavoritesController::openSeries(int row) {
    if (row < 0 || row >= _items.series.size())
        return false;
    DetailsLauncher::openSeries(_items.series.at(row));
    return true;
}

} // namespace kivo
