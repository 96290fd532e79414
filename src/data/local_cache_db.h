#pragma once

#include "net/described_error.h"

#include "data/iptv_models.h"

#include <QList>
#include <QSet>
#include <QString>
#include <exception>

struct sqlite3;

namespace kivo {

// A database failure: the file could not be opened, a table not created, or a
// statement failed (disk full, file locked too long, damaged file).
class DatabaseError : public DescribedError {
public:
    using DescribedError::DescribedError;
};

// The saved profiles, favourites and watch history, in one SQLite file in the
// per-user application-support folder. Item keys arrive already scoped by the
// caller and are stored as given.
//
// Every operation but init is synchronous and, before init, does nothing and
// returns its empty result. Statement failures throw DatabaseError.
class LocalCacheDb {
public:
    static constexpr const char* fileName = "kivo_player_v1.sqlite";
    static constexpr int historyLimit = 200;

    LocalCacheDb() = default;
    ~LocalCacheDb();
    LocalCacheDb(const LocalCacheDb&) = delete;
    LocalCacheDb& operator=(const LocalCacheDb&) = delete;

    // The application-support folder joined with fileName.
    static QString databasePath();

    // Opens (creating when needed) the file and its tables. Does nothing when
    // already open; throws DatabaseError when the file cannot be opened or a
    // table cannot be created.
    void init();
    bool isOpen() const { return _db != nullptr; }

    QList<IptvProfile> loadProfiles() const;
    void saveProfile(const IptvProfile& profile);
    void deleteProfile(const QString& id);

    QSet<QString> loadFavoriteKeys() const;
    QList<WatchHistoryEntry> loadFavoriteEntries() const;
    bool toggleFavorite(const QString& key, StreamContentKind kind, const QString& posterUrl,
                        const QString& streamUrl, const QString& title);

    QList<WatchHistoryEntry> loadHistoryEntries() const;
    void saveWatchProgress(const QString& key, qint64 seconds, const QString& posterUrl,
                           const QString& streamUrl, const QString& title);
    qint64 getSavedPositionSeconds(const QString& key) const;

private:
    sqlite3* _db = nullptr;
};

} // namespace kivo
