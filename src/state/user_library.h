#pragma once

#include "data/iptv_models.h"
#include "state/models/watch_entry_list_model.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace kivo {

class LocalCacheDb;

// What the database holds of one profile's favourites and watch history.
struct UserData {
    QList<WatchHistoryEntry> favorites; // newest first
    QList<WatchHistoryEntry> history;   // most recent first, at most UserLibrary::historyLimit
    QHash<QString, qint64> positions;   // scoped key -> whole seconds

    // Reads one profile's rows (keys starting with prefix); runs on the database thread.
    static UserData read(const LocalCacheDb& db, const QString& prefix);
};

// The active profile's favourites, watch history and saved positions, kept in memory
// so that screens read them at once; the database catches up on its own thread.
// Keys are scoped ("<profile id>::<raw key>"). Changed only by AppState's operations;
// favoritesChanged and historyChanged fire when AppState notifies, the models change
// at once, and so does favoriteMarksChanged (for the catalogue models' hearts).
class UserLibrary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of AppState.")
    Q_PROPERTY(WatchEntryListModel* favorites READ favoritesModel CONSTANT)
    Q_PROPERTY(WatchEntryListModel* history READ historyModel CONSTANT)
public:
    static constexpr qsizetype historyLimit = 40;

    explicit UserLibrary(QObject* parent = nullptr);

    const QString& prefix() const { return _prefix; }
    const QSet<QString>& favoriteKeys() const { return _favoriteKeys; }
    const QList<WatchHistoryEntry>& favorites() const { return _favorites; }
    const QList<WatchHistoryEntry>& history() const { return _history; }
    bool isFavorite(const QString& scopedKey) const { return _favoriteKeys.contains(scopedKey); }
    qint64 positionOf(const QString& scopedKey) const { return _positions.value(scopedKey, 0); }

    // Everything read back for the profile of this prefix. Progress recorded under
    // the same prefix but not yet announced stays on top of it (it may be newer
    // than the read).
    void replace(const QString& prefix, UserData data);
    // Adds the entry as the newest favourite, or removes it.
    void setFavorite(const WatchHistoryEntry& entry, bool favorite);
    // The position counts at once; the history shows it from the next announceProgress.
    void recordProgress(const WatchHistoryEntry& entry);
    // The recorded progress moves to the top of the history, most recent first.
    void announceProgress();
    // Emits the signals of the changes made since the last call.
    void flush();

    WatchEntryListModel* favoritesModel() const { return _favoritesModel; }
    WatchEntryListModel* historyModel() const { return _historyModel; }

signals:
    void favoritesChanged();
    void historyChanged();
    // At once: the raw keys whose favourite mark changed.
    void favoriteMarksChanged(const QSet<QString>& rawKeys);

private:
    void setFavoriteKeys(QSet<QString> keys, const QString& prefix);
    void setFavoritesList(QList<WatchHistoryEntry> favorites);
    void setHistoryList(QList<WatchHistoryEntry> history);

    QString _prefix;
    QSet<QString> _favoriteKeys;
    QList<WatchHistoryEntry> _favorites;
    QList<WatchHistoryEntry> _history;
    QHash<QString, qint64> _positions;
    QList<WatchHistoryEntry> _recorded; // saved since the last announcement, oldest first
    bool _favoritesPending = false;
    bool _historyPending = false;
    WatchEntryListModel* _favoritesModel; // children
    WatchEntryListModel* _historyModel;
};

} // namespace kivo
