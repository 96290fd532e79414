#pragma once

#include "base/property_signal.h"
#include "data/iptv_models.h"
#include "data/item_keys.h"
#include "state/models/watch_entry_list_model.h"

#include <QHash>
#include <QObject>
#include <QProperty>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

class DatabaseWriter;
class LocalCacheDb;
class ProfileState;

// What the database holds of one profile's favourites and watch history.
struct UserData {
    QList<WatchHistoryEntry> favorites; // newest first
    QList<WatchHistoryEntry> history;   // most recent first, at most UserLibrary::historyLimit
    QHash<QString, qint64> positions;   // scoped key -> whole seconds

    // Reads one profile's rows (keys starting with prefix); runs on the database thread.
    static UserData read(const LocalCacheDb& db, const QString& prefix);
};

// One thing a favourite or a saved position is kept for: its key and what a row
// shows of it when the catalogue no longer lists it.
struct LibraryItem {
    ItemKey key;
    QString title;
    QString posterUrl;
    QString streamUrl;
};

// The active profile's favourites, watch history and saved positions, kept in memory
// so that screens read them at once; the database catches up on its own thread.
// Stored keys are scoped ("<profile id>::<raw key>") by the profile part's active
// profile. The operations (toggleFavorite, saveProgress) change the lists and models
// at once and end with changed(); favoriteMarksChanged fires at once too (for the
// catalogue models' hearts).
class UserLibrary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of AppState.")
    Q_PROPERTY(WatchEntryListModel* favorites READ favoritesModel CONSTANT)
    Q_PROPERTY(WatchEntryListModel* history READ historyModel CONSTANT)
public:
    static constexpr qsizetype historyLimit = 40;
    // Whether saving a position shows in the history now or with a later save.
    enum class Announce { later, now };

    UserLibrary(const ProfileState* profiles, DatabaseWriter* database, QObject* parent = nullptr);

    // The operations change nothing until the state is ready (the database open, the
    // active profile's rows read).
    void acceptChanges() { _acceptsChanges = true; }

    // The active profile's key prefix ("<id>::", "none::" without a profile).
    QString scopePrefix() const;
    // The prefix of the rows in the lists (the active profile's once they are read).
    const QString& prefix() const { return _prefix; }
    // The raw key of one of the lists' entries.
    QString rawKeyOf(const WatchHistoryEntry& entry) const;

    const QSet<QString>& favoriteKeys() const { return _favoriteKeys; }
    const QList<WatchHistoryEntry>& favorites() const { return _favorites; }
    const QList<WatchHistoryEntry>& history() const { return _history; }
    Q_INVOKABLE bool isFavorite(const QString& rawKey) const;
    bool isFavorite(const ItemKey& key) const { return isFavorite(key.text()); }
    std::chrono::seconds savedPosition(const ItemKey& key) const;

    // Adds the item as the newest favourite of the active profile, or removes it; the
    // result is whether it is a favourite now.
    bool toggleFavorite(const LibraryItem& item);
    // Saves where the item was left (whole seconds); the history shows it now or
    // with the next save that announces.
    void saveProgress(const LibraryItem& item, std::chrono::milliseconds position, Announce announce);

    // Reads the active profile's rows (after every write queued before); none when the
    // database could not read them. install puts what was read in place when the
    // active profile is still the one read for.
    QCoro::Task<std::optional<UserData>> read(QString prefix);
    void install(const QString& prefix, UserData data);

    WatchEntryListModel* favoritesModel() const { return _favoritesModel; }
    WatchEntryListModel* historyModel() const { return _historyModel; }
    QBindable<quint64> bindableFavoritesRevision() { return &_favoritesRevision; }
    QBindable<quint64> bindableHistoryRevision() { return &_historyRevision; }

signals:
    // At the end of each of this part's operations, after the signals of what changed.
    void changed();
    void favoritesChanged();
    void historyChanged();
    // At once: the raw keys whose favourite mark changed.
    void favoriteMarksChanged(const QSet<QString>& rawKeys);

private:
    // The position counts at once; the history shows it from the next announceProgress.
    void recordProgress(const WatchHistoryEntry& entry);
    // The recorded progress moves to the top of the history, most recent first.
    void announceProgress();
    void setFavoriteKeys(QSet<QString> keys, const QString& prefix);
    void setFavoritesList(QList<WatchHistoryEntry> favorites);
    void setHistoryList(QList<WatchHistoryEntry> history);

    const ProfileState* _profiles;
    DatabaseWriter* _database;
    bool _acceptsChanges = false;
    QString _prefix; // of the rows installed
    QSet<QString> _favoriteKeys;
    QList<WatchHistoryEntry> _favorites;
    QList<WatchHistoryEntry> _history;
    QHash<QString, qint64> _positions;
    QList<WatchHistoryEntry> _recorded; // saved since the last announcement, oldest first
    // Move on whenever the list (or the profile it belongs to) changes.
    Q_OBJECT_BINDABLE_PROPERTY(UserLibrary, quint64, _favoritesRevision)
    QPropertyNotifier _favoritesRevisionSignal =
        signalOnChange(_favoritesRevision, this, &UserLibrary::favoritesChanged);
    Q_OBJECT_BINDABLE_PROPERTY(UserLibrary, quint64, _historyRevision)
    QPropertyNotifier _historyRevisionSignal =
        signalOnChange(_historyRevision, this, &UserLibrary::historyChanged);
    WatchEntryListModel* _favoritesModel; // children
    WatchEntryListModel* _historyModel;
};

} // namespace kivo
