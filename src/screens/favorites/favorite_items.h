#pragma once

#include "data/iptv_models.h"

#include <QList>
#include <QStringList>

namespace kivo {

// The catalogue items that a profile's favourites name, each list in the order of the
// favourites. Keys of an unknown kind, and items the catalogue does not list (any more),
// are left out; they stay stored and show again once a catalogue lists them.
struct FavoriteItems {
    QList<LiveChannelItem> channels;
    QList<VodMovieItem> movies;
    QList<SeriesItem> series;
};

// rawKeys: the favourites' raw keys ("live:7", "movie:12", "series:3"), newest first.
// A key names the first item of its kind whose id equals the part after the first ':'.
FavoriteItems favoriteItems(const QStringList& rawKeys, const CatalogSnapshot& catalog);

} // namespace kivo
