#include "state/local_cache_db.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUrl>
#include <sqlite3.h>
#include <string_view>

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

// SQLite's result in words for people, with what the caller makes of it: its own texts
// ("disk I/O error", "database is locked") mean nothing to them.
DatabaseError errorOf(int rc) {
    using Cause = DatabaseError::Cause;
    switch (rc & 0xFF) {
    case SQLITE_FULL:
        return DatabaseError(QCoreApplication::translate("kivo::LocalCacheDb", "the disk is full"),
                             Cause::full);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError(QCoreApplication::translate(
                                 "kivo::LocalCacheDb", "another program kept the database busy for too long"),
                             Cause::busy);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DatabaseError(
            QCoreApplication::translate("kivo::LocalCacheDb",
                                        "the database may only be read, so changes cannot be saved"),
            Cause::readOnly);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DatabaseError(
            QCoreApplication::translate("kivo::LocalCacheDb", "the database file is damaged"),
            Cause::damaged);
    case SQLITE_IOERR:
        return DatabaseError(
            QCoreApplication::translate("kivo::LocalCacheDb", "the disk could not be read or written"),
            Cause::disk);
    case SQLITE_CANTOPEN:
        return DatabaseError(
            QCoreApplication::translate("kivo::LocalCacheDb", "the database file could not be opened"),
            Cause::disk);
    case SQLITE_NOMEM:
        return DatabaseError(
            QCoreApplication::translate("kivo::LocalCacheDb", "there was not enough memory"));
    default:
        return DatabaseError(
            QCoreApplication::translate("kivo::LocalCacheDb", "the database failed (error %1)").arg(rc));
    }
}

DatabaseError errorOf(sqlite3* db) {
    return errorOf(db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

// One prepared statement with its values bound in order; finalised on scope exit.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : _db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw errorOf(db);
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
        throw errorOf(_db);
    }
    void run() {
        while (step()) {
        }
    }

    QString text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(_stmt, column)) : QString();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(_stmt, column); }
    int columnIndex(const char* name) const {
        for (int i = 0; i < sqlite3_column_count(_stmt); ++i) {
            if (qstrcmp(sqlite3_column_name(_stmt, i), name) == 0)
                return i;
        }
        throw DatabaseError(QCoreApplication::translate("kivo::LocalCacheDb", "the database file is damaged"),
                            DatabaseError::Cause::damaged);
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK)
            throw errorOf(_db);
    }

    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
    // Number of the last bound parameter. SQLite counts parameters from 1, so bind raises it
    // before use: the first value goes to 1, the second to 2.
    int _next = 0;
};

void execute(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw errorOf(db);
}

// The file holds account passwords: readable by its owner only. Created with that
// mode so it is never briefly world-readable; an older file loses what others may do
// with it, but never gains a permission: a file its owner made read-only stays so.
// SQLite gives its -wal and -shm files the mode of the database file.
void restrictToOwner(const QString& path, bool create) {
    QFile file(path);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (create && file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        file.close();
    const auto owners = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    for (const QString& companion : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        const QFileInfo info(companion);
        if (info.exists() && (info.permissions() & ~owners))
            QFile::setPermissions(companion, info.permissions() & owners);
    }
}

bool readOnlyFailure(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
           primary == SQLITE_AUTH || (rc == SQLITE_IOERR_ACCESS);
}

sqlite3* openFile(const QByteArray& name, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const DatabaseError failure = errorOf(rc);
        sqlite3_close(db);
        throw failure;
    }
    // kivo-cli and the player may use the file at the same time: wait for the
    // other's write instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// The tables, on a connection that may write.
void prepareForWriting(sqlite3* db) {
    // A write-ahead log keeps every committed statement when the process dies
    // mid-write, and lets a reader work while the other process writes.
    execute(db, "PRAGMA journal_mode=WAL;");
    execute(db, "PRAGMA synchronous=FULL;");
    // A removed row's bytes (an account's password) are overwritten, not left in free pages.
    execute(db, "PRAGMA secure_delete=ON;");
    for (const char* statement : createStatements)
        execute(db, statement);
}

// Opens the file for reading only. A file in a folder where nothing may be written
// cannot get the side files SQLite shares between readers: it is then read as a file
// that nobody changes meanwhile. A file that is not there reads as empty tables.
sqlite3* openForReading(const QString& path) {
    if (!QFileInfo::exists(path)) {
        sqlite3* db = openFile("file::memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI);
        for (const char* statement : createStatements)
            execute(db, statement);
        return db;
    }
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    for (const char* mode : {"?mode=ro", "?mode=ro&immutable=1"}) {
        sqlite3* db = openFile(uri + mode, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK) {
            // Tables a file made by an older build lacks read as empty ones.
            for (const char* statement : createStatements) {
                constexpr std::string_view plain = "CREATE TABLE IF NOT EXISTS ";
                QByteArray temporary(statement);
                const qsizetype nameAt = qsizetype(plain.size());
                const QByteArray table = temporary.mid(nameAt, temporary.indexOf(' ', nameAt) - nameAt);
                temporary.replace("CREATE TABLE", "CREATE TEMP TABLE");
                const QByteArray exists =
                    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '" + table + "';";
                bool found = false;
                sqlite3_exec(
                    db, exists.constData(),
                    [](void* flag, int, char**, char**) {
                        *static_cast<bool*>(flag) = true;
                        return 0;
                    },
                    &found, nullptr);
                if (!found)
                    execute(db, temporary.constData());
            }
            return db;
        }
        const DatabaseError failure = errorOf(db);
        sqlite3_close(db);
        if (std::string_view(mode).find("immutable") != std::string_view::npos)
            throw failure;
    }
    throw DatabaseError(
        QCoreApplication::translate("kivo::LocalCacheDb", "the database file could not be opened"),
        DatabaseError::Cause::disk);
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
    const QFileInfo existing(path);
    // Its owner took away the right to write it: respected, as a read-only file.
    const bool keptReadOnly = existing.exists() && !(existing.permissions() & QFileDevice::WriteOwner);
    const bool folderReady = QDir().mkpath(existing.absolutePath());
    restrictToOwner(path, folderReady && !keptReadOnly);
    if (!keptReadOnly && folderReady) {
        sqlite3* db = nullptr;
        try {
            db = openFile(QFile::encodeName(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            prepareForWriting(db);
            _db = db;
            return;
        } catch (const DatabaseError&) {
            const int rc = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
            sqlite3_close(db);
            // A folder or file that may not be written is still read below; anything
            // else (a damaged file, a full disk while creating it) is a failure.
            if (!readOnlyFailure(rc))
                throw;
        }
    }
    _db = openForReading(path);
    _readOnly = true;
}

void LocalCacheDb::limitPages(int pages) {
    if (!_db)
        return;
    const QByteArray pragma = "PRAGMA max_page_count = " + QByteArray::number(pages) + ";";
    execute(_db, pragma.constData());
}

void LocalCacheDb::requireWritable() const {
    if (_readOnly)
        throw errorOf(SQLITE_READONLY);
}

QList<IptvProfile> LocalCacheDb::loadProfiles() const {
    QList<IptvProfile> profiles;
    if (!_db)
        return profiles;
    Statement query(_db, "SELECT payload FROM profiles ORDER BY created_at DESC, rowid DESC;");
    while (query.step()) {
        const QJsonDocument document = QJsonDocument::fromJson(query.text(0).toUtf8());
        if (!document.isObject())
            continue;
        profiles.append(IptvProfile::fromJson(document.object()));
    }
    return profiles;
}

IptvProfile LocalCacheDb::addProfile(IptvProfile profile) {
    if (!_db)
        return profile;
    requireWritable();
    // BEGIN IMMEDIATE takes the write lock before the look-up, so another process
    // cannot take the same id between the look-up and the insert.
    execute(_db, "BEGIN IMMEDIATE;");
    try {
        const auto taken = [this](const QString& id) {
            return Statement(_db, "SELECT 1 FROM profiles WHERE id = ?;").bind(id).step();
        };
        while (taken(profile.id)) {
            bool numeric = false;
            const qint64 number = profile.id.toLongLong(&numeric);
            profile.id = QString::number(numeric ? number + 1 : nowMs());
        }
        Statement(_db, "INSERT INTO profiles (id, payload, created_at) VALUES (?, ?, ?);")
            .bind(profile.id)
            .bind(QString::fromUtf8(profile.toJsonText()))
            .bind(nowMs())
            .run();
        execute(_db, "COMMIT;");
    } catch (...) {
        sqlite3_exec(_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
    return profile;
}

void LocalCacheDb::saveProfile(const IptvProfile& profile) {
    if (!_db)
        return;
    requireWritable();
    Statement(_db, "INSERT OR REPLACE INTO profiles (id, payload, created_at) VALUES (?, ?, ?);")
        .bind(profile.id)
        .bind(QString::fromUtf8(profile.toJsonText()))
        .bind(nowMs())
        .run();
}

void LocalCacheDb::deleteProfile(const QString& id) {
    if (!_db)
        return;
    requireWritable();
    Statement(_db, "DELETE FROM profiles WHERE id = ?;").bind(id).run();
    // The row's earlier pages, password and all, are still in the write-ahead log until
    // it is copied into the file (where secure_delete has overwritten the row) and
    // emptied. Another program's open read holds part of it back: best effort, and the
    // next removal or the last connection's close empties it.
    sqlite3_exec(_db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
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
             "created_at DESC, rowid DESC;");
    while (query.step()) {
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
    requireWritable();
    if (!favorite) {
        Statement(_db, "DELETE FROM favorites WHERE item_key = ?;").bind(key).run();
        return;
    }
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
    Statement query(_db, "SELECT * FROM watch_history ORDER BY updated_at DESC, rowid DESC LIMIT ?;");
    query.bind(qint64{historyLimit});
    bool first = true;
    int key = 0, title = 0, poster = 0, stream = 0, live = 0, position = 0;
    while (query.step()) {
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
    requireWritable();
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
