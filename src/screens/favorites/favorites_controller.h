#pragma once

#include "data/iptv_models.h"
#include "screens/common/tile_row_models.h"
#include "screens/favorites/favorite_items.h"
#include "state/models/catalog_models.h"
#include "ui/screen_controller.h"

#include <QtQml/qqmlregistration.h>

namespace kivo {

class AppState;

// The Favorites page's rules: the active profile's favourite channels, movies and series
// that the catalogue lists, each row in the order the favourites were added (newest
// first). Favourites are changed elsewhere; the rows follow row by row.
class FavoritesController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivo::ChannelListModel* channels READ channels CONSTANT)
    Q_PROPERTY(kivo::PosterTilesModel* movies READ movies CONSTANT)
    Q_PROPERTY(kivo::PosterTilesModel* series READ series CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    explicit FavoritesController(QObject* parent = nullptr);
    ~FavoritesController() override;

    ChannelListModel* channels() const { return _channels; }
    PosterTilesModel* movies() const { return _movies; }
    PosterTilesModel* series() const { return _series; }
    bool isEmpty() const { return _empty; }
    static QString emptyText() { return tr("Hold OK on a channel, movie or series to add it here."); }

    // OK on a channel: the player opens with the favourite channels to zap through.
    Q_INVOKABLE bool play(int row);
    // OK on a poster: its details screen opens.
    Q_INVOKABLE bool openMovie(int row);
    Q_INVOKABLE bool openSeries(int row);

signals:
    void isEmptyChanged();

protected:
    void followState() override;

private:
    void _refresh();

    ChannelListModel* _channels; // children
    PosterTilesModel* _movies;
    PosterTilesModel* _series;
    FavoriteItems _items; // row for row with the models
    bool _empty = true;
};

} // namespace kivo
