/*
 * Holds the active profile's favourites, watch history and playback positions in memory and queues
 * each change for the database without waiting for it. read fetches a profile's rows as a database
 * job, and install puts them in place if that profile is still active. Keys carry the profile's
 * prefix throughout; only the comparison of favourite marks strips it. Progress gathers in
 * _recorded until announceProgress moves it into the history. The setters at the end skip
 * unchanged data, and setFavoriteKeys must run before the list setters because it updates the
 * _prefix they use.
 */
#include "state/user_library.h"

#include "base/property_update_group.h"
#include "state/database_writer.h"
#include "state/local_cache_db.h"
#include "state/profile_state.h"
#include "state/queued_write.h"

#include <QPointer>

namespace kivo {

namespace {

// With the prefix "p1::", the key "p1::movie:7" becomes "movie:7", which can be compared across
// profiles.
QSet<QString> rawKeys(const QSet<QString>& keys, const QString& prefix) {
    QSet<QString> raw;
    for (const QString& key : keys)
        raw.insert(itemkeys::unscoped(key, prefix));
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
        // Tested before the append, so the list never exceeds historyLimit; the first matching
        // rows in load order are the ones kept.
        if (data.history.size() == UserLibrary::historyLimit)
            break;
        if (entry.itemKey.startsWith(prefix))
            data.history.append(entry);
    }
    data.positions = db.loadSavedPositions(prefix);
    return data;
}

UserLibrary::UserLibrary(const ProfileState* profiles, DatabaseWriter* database, QObject* parent)
    : QObject(parent), _profiles(profiles), _database(database),
      _favoritesModel(new WatchEntryListModel(this)), _historyModel(new WatchEntryListModel(this)) {
    _favoritesModel->setObjectName(QStringLiteral("favorites"));
    _historyModel->setObjectName(QStringLiteral("history"));
}

QString UserLibrary::scopePrefix() const {
    return itemkeys::scopePrefix(_profiles->activeId());
}

QString UserLibrary::rawKeyOf(const WatchHistoryEntry& entry) const {
    return itemkeys::unscoped(entry.itemKey, scopePrefix());
}

bool UserLibrary::isFavorite(const QString& rawKey) const {
    // Uses the prefix of the profile active now, not _prefix, so after a switch the previous
    // profile's marks no longer match even before install runs.
    return _favoriteKeys.contains(scopePrefix() + rawKey);
}

std::chrono::seconds UserLibrary::savedPosition(const ItemKey& key) const {
    // A key with no saved position gives 0 seconds.
    return std::chrono::seconds(_positions.value(scopePrefix() + key.text(), 0));
}

bool UserLibrary::toggleFavorite(const LibraryItem& item) {
    if (!_acceptsChanges)
        return isFavorite(item.key); // nothing is open yet: unchanged
    const QString key = scopePrefix() + item.key.text();
    const bool favorite = !_favoriteKeys.contains(key);
    {
        // The inner block ends the group before changed() is emitted, so the property signals come
        // first.
        const PropertyUpdateGroup announceTogether;
        QSet<QString> keys = _favoriteKeys;
        QList<WatchHistoryEntry> favorites = _favorites;
        // Removing the key first keeps it from appearing twice when it is put back at the front.
        favorites.removeIf([&key](const WatchHistoryEntry& shown) { return shown.itemKey == key; });
        if (favorite) {
            keys.insert(key);
            favorites.prepend(WatchHistoryEntry{.itemKey = key,
                                                .title = item.title,
                                                .posterUrl = item.posterUrl,
                                                .streamUrl = item.streamUrl,
                                                .isLive = item.key.kind() == ItemKey::Kind::live});
        } else {
            keys.remove(key);
        }
        setFavoriteKeys(std::move(keys), _prefix);
        setFavoritesList(std::move(favorites));
    }
    // The job runs later, so it captures copies of everything it needs, not references to the
    // caller's item.
    forget(_database->run([key, favorite, kind = item.key.contentKind(), item](LocalCacheDb& db) {
        db.setFavorite(key, favorite, kind, item.posterUrl, item.streamUrl, item.title);
    }));
    emit changed();
    return favorite;
}

void UserLibrary::saveProgress(const LibraryItem& item, std::chrono::milliseconds position,
                               Announce announce) {
    if (!_acceptsChanges)
        return;
    const QString key = scopePrefix() + item.key.text();
    // Drops the fraction of a second: 61999 ms is saved as 61.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(position).count();
    recordProgress(WatchHistoryEntry{.itemKey = key,
                                     .title = item.title,
                                     .posterUrl = item.posterUrl,
                                     .streamUrl = item.streamUrl,
                                     .positionSec = seconds});
    forget(_database->run([key, seconds, item](LocalCacheDb& db) {
        db.saveWatchProgress(key, seconds, item.posterUrl, item.streamUrl, item.title);
    }));
    // Without Announce::now the entry waits in _recorded: savedPosition already returns the new
    // value, but the history list stays as it was.
    if (announce == Announce::now) {
        {
            const PropertyUpdateGroup announceTogether;
            announceProgress();
        }
        emit changed();
    }
}

// The prefix is taken by value because the coroutine outlives the call's arguments while it is
// suspended.
QCoro::Task<std::optional<UserData>> UserLibrary::read(QString prefix) {
    try {
        whenDone reading(_database->run([prefix](LocalCacheDb& db) { return UserData::read(db, prefix); }));
        co_return co_await reading;
    } catch (const DatabaseError&) {
        // Keep the lists we had; the next change reloads them.
    }
    co_return std::nullopt;
}

void UserLibrary::install(const QString& prefix, UserData data) {
    // A switch while reading: the newer read installs its own profile's rows.
    if (prefix != scopePrefix())
        return;
    const PropertyUpdateGroup announceTogether;
    QSet<QString> keys;
    for (const WatchHistoryEntry& entry : data.favorites)
        keys.insert(entry.itemKey);
    // Replaces the whole map, so the recorded positions have to be laid over it afterwards, not
    // before.
    _positions = std::move(data.positions);
    // Progress recorded under the same prefix but not yet announced stays on top of
    // what was read (it may be newer than the read).
    QList<WatchHistoryEntry> recorded;
    for (const WatchHistoryEntry& entry : std::as_const(_recorded)) {
        if (entry.itemKey.startsWith(prefix)) {
            recorded.append(entry);
            _positions.insert(entry.itemKey, entry.positionSec);
        }
    }
    // Entries of other profiles drop out here; saveProgress has already queued its own for the
    // database.
    _recorded = recorded;
    // Goes first because it sets _prefix, which both list setters compare with and pass to their
    // models.
    setFavoriteKeys(std::move(keys), prefix);
    setFavoritesList(std::move(data.favorites));
    setHistoryList(std::move(data.history));
}

void UserLibrary::recordProgress(const WatchHistoryEntry& entry) {
    _positions.insert(entry.itemKey, entry.positionSec);
    // Each key stays in the list once, at the place of its latest report, and announceProgress
    // relies on that order.
    _recorded.removeIf([&entry](const WatchHistoryEntry& seen) { return seen.itemKey == entry.itemKey; });
    _recorded.append(entry);
}

void UserLibrary::announceProgress() {
    QList<WatchHistoryEntry> history = _history;
    // Each entry goes to the front in turn, so the last one recorded ends on top: history A, B
    // with B, C recorded becomes C, B, A.
    for (const WatchHistoryEntry& entry : std::as_const(_recorded)) {
        history.removeIf([&entry](const WatchHistoryEntry& shown) { return shown.itemKey == entry.itemKey; });
        history.prepend(entry);
    }
    _recorded.clear();
    // Cuts from the end, where the entries untouched for longest have moved.
    if (history.size() > historyLimit)
        history.resize(historyLimit);
    setHistoryList(std::move(history));
}

void UserLibrary::setFavoriteKeys(QSet<QString> keys, const QString& prefix) {
    if (keys == _favoriteKeys && prefix == _prefix)
        return;
    // Marks compare by raw key: after a profile switch only the keys the two
    // profiles do not share change a heart.
    const QSet<QString> before = rawKeys(_favoriteKeys, _prefix);
    const QSet<QString> after = rawKeys(keys, prefix);
    _favoriteKeys = std::move(keys);
    _prefix = prefix;
    // Counts up even when no raw key differs, since the full keys or the prefix have changed.
    _favoritesRevision = _favoritesRevision + 1;
    // Keys found on one side only: from movie:7, movie:8 to movie:8, movie:9 this gives movie:7
    // and movie:9. The new keys are already in place when the signal fires, so a receiver can ask
    // isFavorite.
    QSet<QString> changed = before - after;
    changed.unite(after - before);
    if (!changed.isEmpty())
        emit favoriteMarksChanged(changed);
}

void UserLibrary::setFavoritesList(QList<WatchHistoryEntry> favorites) {
    // Equal lists are not enough to skip: two profiles without favourites both have empty lists,
    // yet the model still needs the new prefix.
    if (favorites == _favorites && _favoritesModel->prefix() == _prefix)
        return;
    _favorites = std::move(favorites);
    _favoritesModel->setEntries(_favorites, _prefix);
    _favoritesRevision = _favoritesRevision + 1;
}

void UserLibrary::setHistoryList(QList<WatchHistoryEntry> history) {
    // The prefix is compared for the same reason as in setFavoritesList.
    if (history == _history && _historyModel->prefix() == _prefix)
        return;
    _history = std::move(history);
    _historyModel->setEntries(_history, _prefix);
    _historyRevision = _historyRevision + 1;
}

} // namespace kivo
