/*
 * Loads one profile's favourites, history and positions from the database and keeps the copy in
 * memory that the screens use. Changes go through three private setters, which skip equal values,
 * update the list models at once and raise flags that flush turns into signals. Playback progress
 * takes a detour: recordProgress updates the position and queues the entry, and announceProgress
 * later moves the queue into the history.
 */
#include "state/user_library.h"

#include "state/local_cache_db.h"

namespace kivo {

namespace {

// Cuts by length without checking, so every key must start with the prefix: "p1::movie" with the
// prefix "p1::" gives "movie".
QSet<QString> rawKeys(const QSet<QString>& keys, const QString& prefix) {
    QSet<QString> raw;
    for (const QString& key : keys)
        raw.insert(key.mid(prefix.size()));
    return raw;
}

} // namespace

UserData UserData::read(const LocalCacheDb& db, const QString& prefix) {
    UserData data;
    for (const WatchHistoryEntry& entry : db.loadFavoriteEntries()) {
        if (entry.itemKey.startsWith(prefix))
            data.favorites.append(entry);
    }
    // The window of recent rows spans every profile; this profile keeps its share.
    for (const WatchHistoryEntry& entry : db.loadHistoryEntries()) {
        // The limit counts this profile's rows, not the rows looked at, so rows of other profiles
        // do not use it up.
        if (data.history.size() == UserLibrary::historyLimit)
            break;
        if (entry.itemKey.startsWith(prefix))
            data.history.append(entry);
    }
    data.positions = db.loadSavedPositions(prefix);
    return data;
}

UserLibrary::UserLibrary(QObject* parent)
    : QObject(parent), _favoritesModel(new WatchEntryListModel(this)),
      _historyModel(new WatchEntryListModel(this)) {
    _favoritesModel->setObjectName(QStringLiteral("favorites"));
    _historyModel->setObjectName(QStringLiteral("history"));
}

void UserLibrary::replace(const QString& prefix, UserData data) {
    QSet<QString> keys;
    for (const WatchHistoryEntry& entry : data.favorites)
        keys.insert(entry.itemKey);
    _positions = std::move(data.positions);
    QList<WatchHistoryEntry> recorded;
    // Queued progress of this prefix overrides the position just read and stays queued for
    // announceProgress; entries of any other prefix are dropped here.
    for (const WatchHistoryEntry& entry : std::as_const(_recorded)) {
        if (entry.itemKey.startsWith(prefix)) {
            recorded.append(entry);
            _positions.insert(entry.itemKey, entry.positionSec);
        }
    }
    _recorded = recorded;
    // The keys go first because this call sets _prefix, which both list setters compare with their
    // model's prefix and hand on to it.
    setFavoriteKeys(std::move(keys), prefix);
    setFavoritesList(std::move(data.favorites));
    setHistoryList(std::move(data.history));
}

void UserLibrary::setFavorite(const WatchHistoryEntry& entry, bool favorite) {
    QSet<QString> keys = _favoriteKeys;
    QList<WatchHistoryEntry> favorites = _favorites;
    // Removed in both cases, so marking an existing favourite again moves it to the top instead of
    // listing it twice.
    favorites.removeIf([&entry](const WatchHistoryEntry& shown) { return shown.itemKey == entry.itemKey; });
    if (favorite) {
        keys.insert(entry.itemKey);
        favorites.prepend(entry);
    } else {
        keys.remove(entry.itemKey);
    }
    setFavoriteKeys(std::move(keys), _prefix);
    setFavoritesList(std::move(favorites));
}

void UserLibrary::recordProgress(const WatchHistoryEntry& entry) {
    _positions.insert(entry.itemKey, entry.positionSec);
    // One queued entry per key: the newest replaces the older one and goes to the end, which keeps
    // the queue oldest first.
    _recorded.removeIf([&entry](const WatchHistoryEntry& seen) { return seen.itemKey == entry.itemKey; });
    _recorded.append(entry);
}

void UserLibrary::announceProgress() {
    QList<WatchHistoryEntry> history = _history;
    // Prepending from oldest to newest leaves the newest on top: a queue of A, B gives B, A, then
    // the older history without its own A and B.
    for (const WatchHistoryEntry& entry : std::as_const(_recorded)) {
        history.removeIf([&entry](const WatchHistoryEntry& shown) { return shown.itemKey == entry.itemKey; });
        history.prepend(entry);
    }
    _recorded.clear();
    if (history.size() > historyLimit)
        history.resize(historyLimit);
    setHistoryList(std::move(history));
}

void UserLibrary::flush() {
    if (std::exchange(_favoritesPending, false))
        emit favoritesChanged();
    if (std::exchange(_historyPending, false))
        emit historyChanged();
}

void UserLibrary::setFavoriteKeys(QSet<QString> keys, const QString& prefix) {
    // The prefix counts too: switching between two profiles without favourites still has to store
    // the new one.
    if (keys == _favoriteKeys && prefix == _prefix)
        return;
    // Marks compare by raw key: after a profile switch only the keys the two
    // profiles do not share change a heart.
    const QSet<QString> before = rawKeys(_favoriteKeys, _prefix);
    const QSet<QString> after = rawKeys(keys, prefix);
    _favoriteKeys = std::move(keys);
    _prefix = prefix;
    _favoritesPending = true;
    // The keys on one side only: {a, b} before and {b, c} after give {a, c}.
    QSet<QString> changed = before - after;
    changed.unite(after - before);
    // The new keys and prefix are already stored, so a slot that asks isFavorite gets the new
    // answer; the favourites list itself is updated after this call.
    if (!changed.isEmpty())
        emit favoriteMarksChanged(changed);
}

void UserLibrary::setFavoritesList(QList<WatchHistoryEntry> favorites) {
    // The model's prefix is compared as well, since two equal lists, such as two empty ones, may
    // belong to different profiles.
    if (favorites == _favorites && _favoritesModel->prefix() == _prefix)
        return;
    _favorites = std::move(favorites);
    _favoritesModel->setEntries(_favorites, _prefix);
    _favoritesPending = true;
}

void UserLibrary::setHistoryList(QList<WatchHistoryEntry> history) {
    if (history == _history && _historyModel->prefix() == _prefix)
        return;
    _history = std::move(history);
    _historyModel->setEntries(_history, _prefix);
    _historyPending = true;
}

} // namespace kivo
