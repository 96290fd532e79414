/*
 * Sorts favourite keys into ids by kind, then lets one template look up each group in its
 * catalogue list. Keys that do not parse and episode keys drop out before the lookup, and ids
 * without an item drop out after it.
 */
#include "favorite_items.h"

#include "data/item_keys.h"

#include <QHash>
#include <optional>

namespace kivo {

namespace {

// The first item of `items` for each wanted id, found in one pass over the catalogue
// (a provider may list tens of thousands of movies; favourites are few).
template <typename T, typename IdOf>
QList<T> pick(const QStringList& wantedIds, const QList<T>& items, IdOf idOf) {
    if (wantedIds.isEmpty())
        return {};
    QHash<QString, std::optional<T>> found;
    for (const QString& id : wantedIds)
        found.insert(id, std::nullopt);
    // Counts distinct ids, because the hash merges repeated ones: for 5, 7, 5 it is 2. Counting
    // wantedIds would give 3, and the early exit below would never be reached.
    qsizetype missing = found.size();
    for (const T& item : items) {
        if (missing == 0)
            break;
        auto slot = found.find(idOf(item));
        // A filled slot is skipped, so the first item with an id wins and missing drops once per
        // id.
        if (slot != found.end() && !slot->has_value()) {
            *slot = item;
            --missing;
        }
    }
    QList<T> result;
    // Walks the wanted ids, not the hash, whose order is arbitrary, to keep the favourites' order.
    for (const QString& id : wantedIds) {
        if (const std::optional<T>& item = found.value(id))
            result.append(*item);
    }
    return result;
}

} // namespace

FavoriteItems favoriteItems(const QStringList& rawKeys, const CatalogSnapshot& catalog) {
    QStringList channelIds;
    QStringList movieIds;
    QStringList seriesIds;
    for (const QString& rawKey : rawKeys) {
        const std::optional<ItemKey> key = ItemKey::parse(rawKey);
        if (!key)
            continue;
        switch (key->kind()) {
        case ItemKey::Kind::live:
            channelIds.append(key->id());
            break;
        case ItemKey::Kind::movie:
            movieIds.append(key->id());
            break;
        case ItemKey::Kind::series:
            seriesIds.append(key->id());
            break;
        case ItemKey::Kind::episode:
            break; // the favourites page lists no episodes
        }
    }
    return {.channels = pick(channelIds, catalog.liveChannels, [](const LiveChannelItem& c) { return c.streamId; }),
            .movies = pick(movieIds, catalog.movies, [](const VodMovieItem& m) { return m.streamId; }),
            .series = pick(seriesIds, catalog.series, [](const SeriesItem& s) { return s.seriesId; })};
}

} // namespace kivo
