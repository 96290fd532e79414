#pragma once

#include "base/clock.h"
#include "data/iptv_models.h"
#include "net/described_error.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <exception>

struct sqlite3;

namespace kivo {

// A database failure: the file could not be opened, a table not created, or a
// statement failed (disk full, file locked too long, damaged file). The description
// says it in words for people ("the disk is full"), never SQLite's own text.
class DatabaseError : public DescribedError {
public:
    enum class Cause { full, busy, readOnly, damaged, disk, other };
    explicit DatabaseError(QString description, Cause cause = Cause::other)
        : DescribedError(std::move(description)), _cause(cause) {}
    Cause cause() const { return _cause; }

private:
    Cause _cause;
};

// The saved profiles, favourites and watch history, in one SQLite file in the
// per-user application-support folder. Item keys arrive already scoped by the
// caller and are stored as given.
//
// Every operation but init is synchronous and, before init, does nothing and
// returns its empty result. Statement failures throw DatabaseError.
//
// One instance is one connection, used by one thread at a time. The application
// reaches the file only through its database thread (state/database_writer.h);
// kivo-cli and the player may hold the file at the same time.
class LocalCacheDb {
public:
    static constexpr const char* fileName = "kivo_player_v1.sqlite";
    static constexpr int historyLimit = 200;

    // Save times (the newest-first orders) come from `clock`'s wall time; it is read on
    // the connection's thread.
    explicit LocalCacheDb(const Clock& clock = Clock::system()) : _clock(&clock) {}
    ~LocalCacheDb();
    LocalCacheDb(const LocalCacheDb&) = delete;
    LocalCacheDb& operator=(const LocalCacheDb&) = delete;

    // The application-support folder joined with fileName.
    static QString databasePath();

    // Opens (creating when needed) the file and its tables. Does nothing when
    // already open; throws DatabaseError when the file cannot be opened or a
    // table cannot be created.
    //
    // A file that may only be read (its owner's write permission taken away, or a folder
    // where nothing may be written) is opened for reading: every read works, and every
    // change fails with a DatabaseError of Cause::readOnly. The file's mode is never
    // changed to allow writing.
    void init();
    bool isOpen() const { return _db != nullptr; }
    bool isReadOnly() const { return _readOnly; }
    // Bounds the file to this many pages of SQLite's (a disk that fills up, in tests).
    void limitPages(int pages);

    QList<IptvProfile> loadProfiles() const;
    // Stores a new profile under an id no other profile has, also across processes:
    // its own id when free, else the next free number after it (a millisecond id
    // taken in the same millisecond becomes the following one). Never replaces a
    // row. Returns the profile as stored. Before init: the profile unchanged.
    IptvProfile addProfile(IptvProfile profile);
    // Rewrites the row of this profile's id (an edit of the same profile), moving
    // it to the top of loadProfiles. New profiles go through addProfile.
    void saveProfile(const IptvProfile& profile);
    // Removes the row for good: its password is overwritten in the file and in the
    // write-ahead log, not only unlinked from the table.
    void deleteProfile(const QString& id);

    QSet<QString> loadFavoriteKeys() const;
    QList<WatchHistoryEntry> loadFavoriteEntries() const;
    bool toggleFavorite(const QString& key, StreamContentKind kind, const QString& posterUrl,
                        const QString& streamUrl, const QString& title);
    // Makes the key a favourite or not, whatever it was: the caller has decided.
    // An existing favourite keeps its row (and its place in the order).
    void setFavorite(const QString& key, bool favorite, StreamContentKind kind, const QString& posterUrl,
                     const QString& streamUrl, const QString& title);

    QList<WatchHistoryEntry> loadHistoryEntries() const;
    void saveWatchProgress(const QString& key, qint64 seconds, const QString& posterUrl,
                           const QString& streamUrl, const QString& title);
    qint64 getSavedPositionSeconds(const QString& key) const;
    // Every stored watch position whose key starts with the prefix (one profile's).
    QHash<QString, qint64> loadSavedPositions(const QString& keyPrefix) const;

private:
    void requireWritable() const;

    qint64 nowMs() const { return _clock->wallTime().toMSecsSinceEpoch(); }

    const Clock* _clock;
    sqlite3* _db = nullptr;
    bool _readOnly = false;
};

} // namespace kivo
