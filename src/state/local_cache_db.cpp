/*
 * Keeps profiles, favourites and watch history in three SQLite tables, reached through one
 * connection that init opens and the destructor closes. Each operation checks that connection,
 * then prepares a short-lived Statement, binds its values in the order of the question marks, and
 * steps or runs it. Rows are turned into Qt values before the statement is finalised, so results
 * hold nothing of SQLite's. SQLite failures travel as DatabaseError with the connection's message.
 * Lists come back newest first, which rests on the millisecond times written with each row.
 */
#include "state/local_cache_db.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <sqlite3.h>

namespace kivo {

namespace {

// Run at every init. A table that is already there is left as it is, so editing a column here does
// not change existing files.
constexpr const char* createStatements[] = {
    "CREATE TABLE IF NOT EXISTS profiles ( id TEXT PRIMARY KEY, payload TEXT NOT NULL, created_at INTEGER "
    "NOT NULL "
    ");",
    "CREATE TABLE IF NOT EXISTS favorites ( item_key TEXT PRIMARY KEY, kind TEXT NOT NULL, title TEXT NOT "
    "NULL, "
    "poster_url TEXT NOT NULL, stream_url TEXT NOT NULL, created_at INTEGER NOT NULL );",
    "CREATE TABLE IF NOT EXISTS watch_history ( item_key TEXT PRIMARY KEY, title TEXT NOT NULL, poster_url "
    "TEXT NOT "
    "NULL, stream_url TEXT NOT NULL, is_live INTEGER NOT NULL, position_sec INTEGER NOT NULL, updated_at "
    "INTEGER NOT "
    "NULL );",
};

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// SQLite keeps only the latest error of a connection: call this before anything else is done with
// it.
QString errorOf(sqlite3* db, const char* context) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(context), QString::fromUtf8(sqlite3_errmsg(db)));
}

// One prepared statement with its values bound in order; finalised on scope exit.
class Statement {
public:
    // A constructor that throws gets no destructor call, but nothing leaks: SQLite leaves the
    // statement null when preparing fails.
    Statement(sqlite3* db, const char* sql) : _db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(errorOf(db, "prepare"));
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because utf8 is
        // gone when bind returns, before the statement is stepped.
        check(sqlite3_bind_text(_stmt, ++_next, utf8.constData(), static_cast<int>(utf8.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(qint64 number) {
        check(sqlite3_bind_int64(_stmt, ++_next, number));
        return *this;
    }

    // True while a row is available; false once the statement is done.
    bool step() {
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // Whatever is neither a row nor the end is a failure, including a lock still held by
        // another process when the busy timeout runs out.
        throw DatabaseError(errorOf(_db, "step"));
    }
    // For statements whose rows don't matter: steps to the end, since a write takes effect only by
    // being stepped.
    void run() {
        while (step()) {
        }
    }

    QString text(int column) const {
        // The text is asked for before its byte count, so that the count is that of the UTF-8
        // form. SQLite's pointer lasts only until the next step, hence the copy into a QString.
        // NULL gives a null string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(_stmt, column)) : QString();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(_stmt, column); }
    int columnIndex(const char* name) const {
        for (int i = 0; i < sqlite3_column_count(_stmt); ++i) {
            if (qstrcmp(sqlite3_column_name(_stmt, i), name) == 0)
                return i;
        }
        throw DatabaseError(QStringLiteral("missing column %1").arg(QString::fromLatin1(name)));
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK)
            throw DatabaseError(errorOf(_db, "bind"));
    }

    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
    // Number of the last bound parameter. SQLite counts parameters from 1, so bind raises it
    // before use: the first value goes to 1, the second to 2.
    int _next = 0;
};

// For SQL without values to bind. SQLite allocates the message, so it is copied into the
// description and freed before the throw.
void execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString description = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw DatabaseError(description);
    }
}

// The file holds account passwords: readable by its owner only. Created with that
// mode so it is never briefly world-readable; an older file is tightened too.
// SQLite gives its -wal and -shm files the mode of the database file.
void restrictToOwner(const QString& path) {
    QFile file(path);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // NewOnly makes the open fail when the file exists, so a filled database is never truncated.
    // The empty file made here is one SQLite accepts as a new database.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        file.close();
    for (const QString& companion : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(companion))
            QFile::setPermissions(companion, ownerOnly);
    }
}

} // namespace

LocalCacheDb::~LocalCacheDb() {
    if (_db)
        sqlite3_close(_db);
}

QString LocalCacheDb::databasePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QString::fromLatin1(fileName));
}

void LocalCacheDb::init() {
    if (_db)
        return;
    const QString path = databasePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw DatabaseError(QStringLiteral("cannot create the folder of %1").arg(path));
    // Must come before the open, which would otherwise create the file itself with SQLite's
    // default mode.
    restrictToOwner(path);

    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so callers must keep to one
    // thread at a time.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the error text and has to be
        // closed. It is null only when SQLite had no memory for it; closing null does nothing.
        const QString description = db ? errorOf(db, "open") : QStringLiteral("open: out of memory");
        sqlite3_close(db);
        throw DatabaseError(description);
    }
    try {
        // kivo-cli and the player may use the file at the same time: wait for the
        // other's write instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        // A write-ahead log keeps every committed statement when the process dies
        // mid-write, and lets a reader work while the other process writes.
        execute(db, "PRAGMA journal_mode=WAL;");
        // With a write-ahead log, FULL syncs the log at each commit, so a committed write also
        // outlasts a power cut, at the price of one sync per write.
        execute(db, "PRAGMA synchronous=FULL;");
        for (const char* statement : createStatements)
            execute(db, statement);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    _db = db;
}

QList<IptvProfile> LocalCacheDb::loadProfiles() const {
    QList<IptvProfile> profiles;
    if (!_db)
        return profiles;
    Statement query(_db, "SELECT payload FROM profiles ORDER BY created_at DESC;");
    while (query.step()) {
        const QJsonDocument document = QJsonDocument::fromJson(query.text(0).toUtf8());
        // A payload that is not a JSON object costs only its own profile: the row is passed over
        // and stays in the table.
        if (!document.isObject())
            continue;
        profiles.append(IptvProfile::fromJson(document.object()));
    }
    return profiles;
}

IptvProfile LocalCacheDb::addProfile(IptvProfile profile) {
    if (!_db)
        return profile;
    // BEGIN IMMEDIATE takes the write lock before the look-up, so another process
    // cannot take the same id between the look-up and the insert.
    execute(_db, "BEGIN IMMEDIATE;");
    try {
        const auto taken = [this](const QString& id) {
            return Statement(_db, "SELECT 1 FROM profiles WHERE id = ?;").bind(id).step();
        };
        // With 1000 and 1001 taken, 1000 becomes 1001, then 1002, which is stored. An id that is
        // not a number is replaced by the current time, and counting goes on from there if that is
        // taken too.
        while (taken(profile.id)) {
            bool numeric = false;
            const qint64 number = profile.id.toLongLong(&numeric);
            profile.id = QString::number(numeric ? number + 1 : nowMs());
        }
        // The payload is written out after the loop, so it is made from the profile with its final
        // id.
        Statement(_db, "INSERT INTO profiles (id, payload, created_at) VALUES (?, ?, ?);")
            .bind(profile.id)
            .bind(QString::fromUtf8(profile.toJsonText()))
            .bind(nowMs())
            .run();
        execute(_db, "COMMIT;");
    } catch (...) {
        // Called directly instead of through execute, because a failing rollback would throw and
        // hide the first error.
        sqlite3_exec(_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
    return profile;
}

void LocalCacheDb::saveProfile(const IptvProfile& profile) {
    if (!_db)
        return;
    // REPLACE drops the old row and inserts a new one with the current time, which is what moves
    // the profile to the top. An id not yet stored is simply added.
    Statement(_db, "INSERT OR REPLACE INTO profiles (id, payload, created_at) VALUES (?, ?, ?);")
        .bind(profile.id)
        .bind(QString::fromUtf8(profile.toJsonText()))
        .bind(nowMs())
        .run();
}

void LocalCacheDb::deleteProfile(const QString& id) {
    if (!_db)
        return;
    // Touches the profile's row alone; favourites and history are left in place. An unknown id is
    // no error.
    Statement(_db, "DELETE FROM profiles WHERE id = ?;").bind(id).run();
}

QSet<QString> LocalCacheDb::loadFavoriteKeys() const {
    QSet<QString> keys;
    if (!_db)
        return keys;
    Statement query(_db, "SELECT item_key FROM favorites;");
    while (query.step())
        keys.insert(query.text(0));
    return keys;
}

QList<WatchHistoryEntry> LocalCacheDb::loadFavoriteEntries() const {
    QList<WatchHistoryEntry> entries;
    if (!_db)
        return entries;
    Statement query(
        _db, "SELECT item_key, kind, title, poster_url, stream_url, created_at FROM favorites ORDER BY "
             "created_at DESC;");
    while (query.step()) {
        // Favourites share the history's entry type. They store no position, so it is 0, and the
        // kind is reduced to live or not by comparing the name that setFavorite stored.
        entries.append(WatchHistoryEntry{.itemKey = query.text(0),
                                         .title = query.text(2),
                                         .posterUrl = query.text(3),
                                         .streamUrl = query.text(4),
                                         .isLive = query.text(1) == QLatin1String("live"),
                                         .positionSec = 0});
    }
    return entries;
}

bool LocalCacheDb::toggleFavorite(const QString& key, StreamContentKind kind, const QString& posterUrl,
                                  const QString& streamUrl, const QString& title) {
    if (!_db)
        return false;
    // No row means not a favourite yet, so the new state is true. The look-up statement is
    // finalised at the end of this expression, before setFavorite writes.
    const bool favorite =
        !Statement(_db, "SELECT item_key FROM favorites WHERE item_key = ?;").bind(key).step();
    setFavorite(key, favorite, kind, posterUrl, streamUrl, title);
    return favorite;
}

void LocalCacheDb::setFavorite(const QString& key, bool favorite, StreamContentKind kind,
                               const QString& posterUrl, const QString& streamUrl, const QString& title) {
    if (!_db)
        return;
    if (!favorite) {
        Statement(_db, "DELETE FROM favorites WHERE item_key = ?;").bind(key).run();
        return;
    }
    // IGNORE leaves an existing row untouched: its title, addresses and time stay as first stored,
    // even when the new values differ.
    Statement(_db,
              "INSERT OR IGNORE INTO favorites (item_key, kind, title, poster_url, stream_url, created_at) "
              "VALUES (?, ?, ?, ?, ?, ?);")
        .bind(key)
        .bind(streamContentKindName(kind))
        .bind(title)
        .bind(posterUrl)
        .bind(streamUrl)
        .bind(nowMs())
        .run();
}

QList<WatchHistoryEntry> LocalCacheDb::loadHistoryEntries() const {
    QList<WatchHistoryEntry> entries;
    if (!_db)
        return entries;
    Statement query(_db, "SELECT * FROM watch_history ORDER BY updated_at DESC LIMIT ?;");
    query.bind(qint64{historyLimit});
    bool first = true;
    int key = 0, title = 0, poster = 0, stream = 0, live = 0, position = 0;
    while (query.step()) {
        // SELECT * gives the columns in the table's own order, so they are found by name, once, on
        // the first row. An empty history never looks them up.
        if (first) {
            key = query.columnIndex("item_key");
            title = query.columnIndex("title");
            poster = query.columnIndex("poster_url");
            stream = query.columnIndex("stream_url");
            live = query.columnIndex("is_live");
            position = query.columnIndex("position_sec");
            first = false;
        }
        entries.append(WatchHistoryEntry{.itemKey = query.text(key),
                                         .title = query.text(title),
                                         .posterUrl = query.text(poster),
                                         .streamUrl = query.text(stream),
                                         .isLive = query.integer(live) == 1,
                                         .positionSec = query.integer(position)});
    }
    return entries;
}

void LocalCacheDb::saveWatchProgress(const QString& key, qint64 seconds, const QString& posterUrl,
                                     const QString& streamUrl, const QString& title) {
    if (!_db)
        return;
    // The newest save always sorts first, even when two fall in the same millisecond.
    Statement(_db, "INSERT OR REPLACE INTO watch_history (item_key, title, poster_url, stream_url, is_live, "
                   "position_sec, updated_at) VALUES (?, ?, ?, ?, ?, ?, "
                   "MAX(?, COALESCE((SELECT MAX(updated_at) FROM watch_history), 0) + 1));")
        .bind(key)
        .bind(title)
        .bind(posterUrl)
        .bind(streamUrl)
        .bind(qint64{0})
        .bind(seconds)
        .bind(nowMs())
        .run();
}

qint64 LocalCacheDb::getSavedPositionSeconds(const QString& key) const {
    if (!_db)
        return 0;
    Statement query(_db, "SELECT position_sec FROM watch_history WHERE item_key = ?;");
    query.bind(key);
    // 0 stands both for a key without a row and for a saved position of 0.
    return query.step() ? query.integer(0) : 0;
}

QHash<QString, qint64> LocalCacheDb::loadSavedPositions(const QString& keyPrefix) const {
    QHash<QString, qint64> positions;
    if (!_db)
        return positions;
    // substr rather than LIKE: a profile id may hold '%' or '_'.
    Statement query(_db,
                    "SELECT item_key, position_sec FROM watch_history WHERE substr(item_key, 1, ?) = ?;");
    // An emoji is two units in a QString but one character to SQLite. Counting units would make
    // substr take one character too many, and no key longer than the prefix would match.
    query.bind(qint64{keyPrefix.toUcs4().size()}).bind(keyPrefix); // SQLite counts characters
    while (query.step())
        positions.insert(query.text(0), query.integer(1));
    return positions;
}

} // namespace kivo
