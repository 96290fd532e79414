/*
 * Runs the local database class against real SQLite files, each test in its own temporary folders.
 * LocalCacheDb does the work under test, while RawDb opens the same file through a second
 * connection to plant rows and to read what was stored. Tests about order pass a hand-moved clock
 * to LocalCacheDb, so the times are chosen and not measured. For tests that need another process,
 * the program starts itself again with a "--" argument, and main sends that run to one of the
 * child functions instead of the test class. Child and parent reach the same file through the
 * inherited XDG variables and the same organization and application names.
 */
#include "state/database_writer.h"
#include "state/local_cache_db.h"
#include "support/manual_clock.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

// A raw connection to the same file, for fixtures the class cannot make (rows with
// chosen times, broken payloads) and for checking what reached the disk.
class RawDb {
public:
    // The flags leave out SQLITE_OPEN_CREATE, so a missing file ends the run instead of becoming a
    // new empty database. LocalCacheDb::init must therefore have made the file first.
    explicit RawDb(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        // Waits up to 5 seconds for a lock held by another connection, because most tests keep
        // their LocalCacheDb open while this one is used.
        sqlite3_busy_timeout(_db, 5000);
    }
    ~RawDb() { sqlite3_close(_db); }

    // Runs one or more statements whose rows are not wanted. A failing fixture aborts the whole
    // program through qFatal, since the checks after it would mean nothing.
    void exec(const QString& sql) {
        char* message = nullptr;
        if (sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocated the message, so the text is copied before sqlite3_free gives it
            // back.
            const QString text = QString::fromUtf8(message);
            sqlite3_free(message);
            qFatal("%s: %s", qPrintable(sql), qPrintable(text));
        }
    }
    // Returns the first column of every row as text, in the order of the query. Numbers arrive as
    // their decimal text, so a count of 200 is compared with "200".
    QStringList column(const QString& sql) {
        QStringList values;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(_db));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        return values;
    }

private:
    // Owned by this object: opened in the constructor and closed in the destructor.
    sqlite3* _db = nullptr;
};

// Builds a filled-in account that differs only by id and name. Equal arguments give equal
// profiles, so a test can build its expected value with the same call it used for saving.
IptvProfile profile(const QString& id, const QString& name = QStringLiteral("Account")) {
    return IptvProfile{.id = id,
                       .name = name,
                       .serverUrl = "http://tv.example:8080",
                       .username = "alice",
                       .password = "s3cret"};
}

// Child mode: writes in a loop and reports each finished write on standard output.
// Write i is a progress save of "k<i>", a favourite "f<i>" or a profile "p<i>".
int writeBurst(qint64 first) {
    LocalCacheDb db;
    db.init();
    // The limit is far above the few hundred writes the parent waits for, so the child is still
    // writing when it is killed.
    for (qint64 i = first; i < first + 100000; ++i) {
        const QString n = QString::number(i);
        // The remainder picks the table: write 9 stores progress "k9", write 10 the favourite
        // "f10" and write 11 the profile "p11". The parent uses the same rule to look each one up.
        switch (i % 3) {
        case 0:
            db.saveWatchProgress("k" + n, i, "poster", "stream", "title " + n);
            break;
        case 1:
            // Adds the favourite only while the key is absent; a second toggle of the same index
            // would remove it. Each index must therefore be written once over all bursts.
            db.toggleFavorite("f" + n, StreamContentKind::movie, "poster", "stream", "title " + n);
            break;
        case 2:
            db.saveProfile(profile("p" + n));
            break;
        }
        std::printf("%lld\n", static_cast<long long>(i));
        // Standard output is a pipe here and would be buffered. Flushing after each line lets the
        // parent see a write as soon as it has finished.
        std::fflush(stdout);
    }
    return 0;
}

// Child mode: the same burst through the database thread, as the application writes.
// A write is reported once the thread reports it done; a window of writes is kept
// queued so that the kill lands while some are still waiting.
int writeBurstQueued(qint64 first) {
    DatabaseWriter writer;
    // Waits until the open has finished before the first write is queued.
    writer.open().waitForFinished();
    QList<QFuture<void>> queued;
    qint64 next = first;
    for (qint64 reported = first; reported < first + 100000; ++reported) {
        // Tops the queue up to eight writes. With first = 0 it holds 0 to 7, and once 0 is
        // reported, write 8 joins.
        while (next < reported + 8) {
            const QString n = QString::number(next);
            const qint64 i = next++;
            // The index and its text are captured by value because the function runs later on the
            // database thread, when this loop's variables are gone.
            queued.append(writer.run([i, n](LocalCacheDb& db) {
                switch (i % 3) {
                case 0:
                    db.saveWatchProgress("k" + n, i, "poster", "stream", "title " + n);
                    break;
                case 1:
                    // Sets the favourite instead of toggling it. Several writes past the last
                    // reported one may have landed before a kill, so the next burst can repeat an
                    // index, and setting it again keeps the row.
                    db.setFavorite("f" + n, true, StreamContentKind::movie, "poster", "stream", "title " + n);
                    break;
                case 2:
                    db.addProfile(profile("p" + n));
                    break;
                }
            }));
        }
        // Waits on the oldest write first, so the indices are printed in ascending order without
        // gaps, as the parent expects.
        queued.takeFirst().waitForFinished();
        std::printf("%lld\n", static_cast<long long>(reported));
        std::fflush(stdout);
    }
    return 0;
}

// Child mode: adds profiles that all ask for the same id, as kivo-cli runs started in
// the same millisecond do.
int addProfiles(int count, const QString& id) {
    LocalCacheDb db;
    db.init();
    // The process id and the counter make each name unique over both children. The parent can then
    // tell by the names whether one profile has replaced another.
    for (int i = 0; i < count; ++i)
        db.addProfile(
            profile(id, QStringLiteral("child %1 #%2").arg(QCoreApplication::applicationPid()).arg(i)));
    return 0;
}

} // namespace

// Qt Test finds the private slots by itself: initTestCase runs once at the start, init runs before
// every test and before every row of a data-driven one, and a slot ending in _data supplies those
// rows. The object keeps only the current temporary folder, so no test relies on rows left by
// another.
class TestLocalCacheDb : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _home;

private slots:
    void initTestCase() {
        // Both names become folders in the database path. The child branch of main sets the same
        // two, or a child would open a different file.
        QCoreApplication::setOrganizationName(QStringLiteral("Kivo"));
        QCoreApplication::setApplicationName(QStringLiteral("Kivo Player"));
    }

    // Every test gets its own per-user folders.
    void init() {
        // Assigning the new folder destroys the previous one and deletes its files. The variables
        // set below are also inherited by child processes, which is how they find this test's
        // database.
        _home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", _home->filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", _home->filePath("config").toUtf8());
    }

    void fileLivesInTheApplicationSupportFolder() {
        QCOMPARE(LocalCacheDb::databasePath(),
                 _home->filePath("data/Kivo/Kivo Player/kivo_player_v1.sqlite"));
    }

    // Before init, changes do nothing, loads come back empty and a saved position reads as 0. None
    // of the calls may create the file on the side.
    void everyOperationIsEmptyBeforeInit() {
        LocalCacheDb db;
        db.saveProfile(profile("1"));
        db.deleteProfile("1");
        db.saveWatchProgress("k", 10, "", "", "");
        QCOMPARE(db.toggleFavorite("k", StreamContentKind::live, "", "", ""), false);
        QVERIFY(db.loadProfiles().isEmpty());
        QVERIFY(db.loadFavoriteKeys().isEmpty());
        QVERIFY(db.loadFavoriteEntries().isEmpty());
        QVERIFY(db.loadHistoryEntries().isEmpty());
        QCOMPARE(db.getSavedPositionSeconds("k"), 0);
        QVERIFY(!QFile::exists(LocalCacheDb::databasePath()));
    }

    void freshInstallCreatesTheTablesOwnerOnly() {
        LocalCacheDb db;
        db.init();
        db.init(); // a second call keeps the open connection
        QVERIFY(db.loadProfiles().isEmpty());
        db.saveProfile(profile("1"));
        const QString path = LocalCacheDb::databasePath();
        RawDb raw(path);
        // The list is sorted by name, so it does not depend on the order in which the tables were
        // created.
        QCOMPARE(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"),
                 QStringList({"favorites", "profiles", "watch_history"}));
        // The column order matters as well: the history test inserts its rows by position, without
        // naming the columns.
        QCOMPARE(raw.column("SELECT name FROM pragma_table_info('watch_history');"),
                 QStringList({"item_key", "title", "poster_url", "stream_url", "is_live", "position_sec",
                              "updated_at"}));
        // The file holds passwords: no one but its owner may read it, nor its journal.
        for (const QString& file : {path, path + "-wal", path + "-shm"}) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            // Qt reports the current user's rights next to the owner's, so the User bits are
            // masked out. What remains must be exactly read and write for the owner, with no bit
            // for group or others.
            QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    void anOlderFileIsTightenedToOwnerOnly() {
        const QString path = LocalCacheDb::databasePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // An empty file counts as an empty database for SQLite, so init can open it and the test
        // is only about its permissions.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QFile::setPermissions(path,
                              QFile::permissions(path) | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        LocalCacheDb db;
        db.init();
        QVERIFY(!(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    }

    void aFileThatIsNotADatabaseFailsInit() {
        const QString path = LocalCacheDb::databasePath();
        // QFile does not create missing folders, so the path is made before the file is planted.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        LocalCacheDb db;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.init());
        // After a failed init the object behaves as one never opened: it reports closed and its
        // loads are empty instead of throwing.
        QVERIFY(!db.isOpen());
        QVERIFY(db.loadProfiles().isEmpty());
    }

    // Failures are said in words people read, never SQLite's own texts.
    void failuresAreSaidInWords() {
        const QString path = LocalCacheDb::databasePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            // The block closes the file, which flushes the bytes to disk before init reads them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        // Uses try and catch because the wording and the cause are compared, not just the
        // exception type. QFAIL leaves the test if nothing was thrown.
        try {
            LocalCacheDb db;
            db.init();
            QFAIL("a file that is not a database was opened");
        } catch (const DatabaseError& failure) {
            QCOMPARE(failure.description(), QString("the database file is damaged"));
            QCOMPARE(failure.cause(), DatabaseError::Cause::damaged);
        }
        // With the damaged file gone, the next init starts from a new database at the same path.
        QVERIFY(QFile::remove(path));

        // A disk that fills up: the file may not grow by a page more.
        LocalCacheDb db;
        db.init();
        // Sets the limit to the number of pages the file has now, read through a short-lived
        // second connection. The 20000-letter name below then needs pages that may not be added.
        db.limitPages(RawDb(path).column("PRAGMA page_count;").value(0).toInt());
        try {
            db.addProfile(profile("1", QString(20000, u'n')));
            QFAIL("the full file took a new profile");
        } catch (const DatabaseError& failure) {
            QCOMPARE(failure.description(), QString("the disk is full"));
            QCOMPARE(failure.cause(), DatabaseError::Cause::full);
        }
        // The refused profile has left no row behind, and the connection can still be read after
        // the failure.
        QVERIFY(db.loadProfiles().isEmpty());
    }

    // A file its owner made read-only is read, and never made writable: every change says
    // it cannot be saved. By the file's mode, so that it holds for root as well (whom no
    // mode stops from writing).
    void aReadOnlyFileIsReadAndLeftAsItIs() {
        const QString path = LocalCacheDb::databasePath();
        {
            // The block closes the connection, which moves the logged changes into the main file.
            // The next init then opens the file afresh under its new mode.
            LocalCacheDb db;
            db.init();
            db.addProfile(profile("1"));
        }
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser;
        QVERIFY(QFile::setPermissions(path, readOnly));
        // Keeps the file's bytes from before the read-only opening, to compare them at the end.
        const QByteArray before = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        LocalCacheDb db;
        db.init();
        QVERIFY(db.isReadOnly());
        QCOMPARE(db.loadProfiles().size(), 1);
        QCOMPARE(db.loadProfiles().first().id, QString("1"));
        try {
            db.addProfile(profile("2"));
            QFAIL("a read-only file took a new profile");
        } catch (const DatabaseError& failure) {
            QCOMPARE(failure.cause(), DatabaseError::Cause::readOnly);
            QCOMPARE(failure.description(),
                     QString("the database may only be read, so changes cannot be saved"));
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.saveWatchProgress("k", 1, "", "", ""));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.deleteProfile("1"));
        // The refused changes must not have given the owner write permission back.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing all the bytes also catches a change that would not show in the profiles, such
        // as one to the database header.
        QCOMPARE(file.readAll(), before);
    }

    // A folder where nothing may be written (no side files can be made next to the file)
    // still lets the profiles be read.
    void aFolderThatMayNotBeWrittenIsRead() {
        if (::geteuid() == 0)
            QSKIP("root may write into any folder whatever its mode; aReadOnlyFileIsReadAndLeftAsItIs covers "
                  "the read-only opening for root");
        const QString path = LocalCacheDb::databasePath();
        {
            LocalCacheDb db;
            db.init();
            db.addProfile(profile("1"));
        } // the last connection's close removes the side files
        const QString folder = QFileInfo(path).absolutePath();
        // Read and execute let the owner list and enter the folder, but no file can be created in
        // it or removed from it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        LocalCacheDb db;
        db.init();
        QVERIFY(db.isReadOnly());
        QCOMPARE(db.loadProfiles().size(), 1);
        QVERIFY(db.loadFavoriteKeys().isEmpty());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.addProfile(profile("2")));
        // Write permission is restored so that the temporary folder can be deleted together with
        // its files.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A removed account's password is in neither the file nor its write-ahead log.
    void aRemovedPasswordLeavesNoTrace() {
        // A text this distinctive cannot turn up in the file by chance, so a match can only come
        // from the stored password.
        const QByteArray canary = "Canary-Passw0rd-7f3e";
        const QString path = LocalCacheDb::databasePath();
        LocalCacheDb db;
        db.init();
        IptvProfile account = profile("1");
        account.password = QString::fromLatin1(canary);
        db.addProfile(account);
        db.saveProfile(account); // a second version of the row
        db.addProfile(profile("2"));
        db.deleteProfile("1");
        QCOMPARE(db.loadProfiles().size(), 1);
        // The files are read while db is still open, so the log is searched before a close could
        // remove it.
        for (const QString& file : {path, path + "-wal"}) {
            QFile on(file);
            if (!on.open(QIODevice::ReadOnly))
                continue; // no log left at all
            QVERIFY2(!on.readAll().contains(canary), qPrintable(file));
        }
    }

    void profilesNewestSaveFirstAndRoundTrip() {
        // Times come from this clock and move only through advance. Each save thus gets a known
        // time, one millisecond after the one before.
        test::ManualClock clock;
        LocalCacheDb db(clock);
        db.init();
        IptvProfile m3u{.id = "2",
                        .name = "Playlist",
                        .type = PlaylistProfileType::m3u,
                        .m3uUrl = "/tmp/a b.m3u",
                        .epgUrl = "http://e/g.xml"};
        db.saveProfile(profile("1", "First"));
        clock.advance(1ms);
        db.saveProfile(m3u);
        QCOMPARE(db.loadProfiles(), QList<IptvProfile>({m3u, profile("1", "First")}));
        clock.advance(1ms);
        db.saveProfile(profile("1", "Renamed")); // replaces and moves to the top
        QCOMPARE(db.loadProfiles(), QList<IptvProfile>({profile("1", "Renamed"), m3u}));
        RawDb raw(LocalCacheDb::databasePath());
        // Reads the stored payload directly, to show that the row holds exactly the text
        // toJsonText gives.
        QCOMPARE(raw.column("SELECT payload FROM profiles WHERE id = '2';").value(0),
                 QString::fromUtf8(m3u.toJsonText()));
        db.deleteProfile("1");
        QCOMPARE(db.loadProfiles(), QList<IptvProfile>({m3u}));
    }

    // Saves in the same millisecond (a fast machine, a clock that stood still) still
    // list the one saved last first.
    void savesInOneMillisecondListTheLastFirst() {
        // This clock is never advanced, so every row is saved at the same reading and the time
        // alone cannot order them.
        test::ManualClock clock;
        LocalCacheDb db(clock);
        db.init();
        // Saving 1, 2, 3 and then 2 again must list 2, 3, 1: the repeated save moves its row to
        // the top and the others keep their order.
        db.saveProfile(profile("1", "First"));
        db.saveProfile(profile("2", "Second"));
        db.saveProfile(profile("3", "Third"));
        db.saveProfile(profile("2", "Second again"));
        QCOMPARE(db.loadProfiles(), QList<IptvProfile>({profile("2", "Second again"), profile("3", "Third"),
                                                        profile("1", "First")}));
        for (const char* key : {"A::live:1", "A::live:2", "A::live:3"})
            QVERIFY(db.toggleFavorite(key, StreamContentKind::live, "", "", "Channel"));
        QStringList favorites;
        for (const WatchHistoryEntry& entry : db.loadFavoriteEntries())
            favorites.append(entry.itemKey);
        QCOMPARE(favorites, QStringList({"A::live:3", "A::live:2", "A::live:1"}));
        // The first key is saved again at the end, so the history must read 1, 3, 2 with a single
        // row for it.
        for (const char* key : {"A::movie:1", "A::movie:2", "A::movie:3", "A::movie:1"})
            db.saveWatchProgress(key, 10, "", "", "Film");
        QStringList history;
        for (const WatchHistoryEntry& entry : db.loadHistoryEntries())
            history.append(entry.itemKey);
        QCOMPARE(history, QStringList({"A::movie:1", "A::movie:3", "A::movie:2"}));
    }

    void undecodableProfileRowsAreSkipped() {
        LocalCacheDb db;
        db.init();
        db.saveProfile(profile("good"));
        RawDb raw(LocalCacheDb::databasePath());
        // The three rows are text that is not JSON, JSON that is not an object, and an object with
        // only a numeric id. The first two are skipped, while the third loads with defaults.
        raw.exec("INSERT INTO profiles VALUES ('broken', '{not json', 1);");
        raw.exec("INSERT INTO profiles VALUES ('list', '[1, 2]', 2);");
        raw.exec("INSERT INTO profiles VALUES ('sparse', '{\"id\": 7}', 3);");
        const QList<IptvProfile> loaded = db.loadProfiles();
        QCOMPARE(loaded.size(), 2);
        // "good" was saved at the real current time, far later than the planted time 3, so it
        // comes first.
        QCOMPARE(loaded.at(0).id, QString("good"));
        // The id comes from the payload, where the number 7 is read as text, and not from the
        // row's own id "sparse". The missing name becomes "IPTV".
        QCOMPARE(loaded.at(1).id, QString("7"));
        QCOMPARE(loaded.at(1).name, QString("IPTV"));
    }

    void toggleFavoriteAddsThenRemoves() {
        test::ManualClock clock;
        LocalCacheDb db(clock);
        db.init();
        // The return value is the state after the call: true once the key has been added, false
        // once it has been removed.
        QCOMPARE(db.toggleFavorite("A::live:1", StreamContentKind::live, "logo", "url", "One"), true);
        clock.advance(1ms);
        QCOMPARE(db.toggleFavorite("B::live:1", StreamContentKind::live, "", "", "One elsewhere"), true);
        clock.advance(1ms);
        QCOMPARE(db.toggleFavorite("A::movie:9", StreamContentKind::movie, "poster", "m", "Nine"), true);
        QCOMPARE(db.loadFavoriteKeys(), QSet<QString>({"A::live:1", "B::live:1", "A::movie:9"}));
        const QList<WatchHistoryEntry> entries = db.loadFavoriteEntries();
        QCOMPARE(entries.size(), 3);
        // Newest comes first, so the last one added is at index 0. Favourites are returned as
        // history entries whose position is 0.
        QCOMPARE(entries.at(0), (WatchHistoryEntry{"A::movie:9", "Nine", "poster", "m", false, 0}));
        QCOMPARE(entries.at(2), (WatchHistoryEntry{"A::live:1", "One", "logo", "url", true, 0}));
        QCOMPARE(db.toggleFavorite("A::live:1", StreamContentKind::live, "logo", "url", "One"), false);
        QCOMPARE(db.loadFavoriteKeys(), QSet<QString>({"B::live:1", "A::movie:9"}));
        RawDb raw(LocalCacheDb::databasePath());
        QCOMPARE(raw.column("SELECT kind FROM favorites ORDER BY created_at;"),
                 QStringList({"live", "movie"}));
    }

    void valuesAreBoundNeverSpliced() {
        LocalCacheDb db;
        db.init();
        // Spliced into a statement, this key would end the string literal and drop the table.
        // Bound as a value, it is stored and found again unchanged.
        const QString hostile = "x'); DROP TABLE favorites; --";
        QVERIFY(db.toggleFavorite(hostile, StreamContentKind::series, "p'\"", "s", "Tom's \"show\""));
        db.saveWatchProgress(hostile, 5, "", "", "O'Brien");
        QVERIFY(db.loadFavoriteKeys().contains(hostile));
        QCOMPARE(db.loadFavoriteEntries().at(0).title, QString("Tom's \"show\""));
        QCOMPARE(db.getSavedPositionSeconds(hostile), 5);
    }

    void progressKeepsOneRowPerKey() {
        test::ManualClock clock;
        LocalCacheDb db(clock);
        db.init();
        db.saveWatchProgress("A::movie:1", 10, "p", "s", "One");
        clock.advance(1ms);
        db.saveWatchProgress("A::movie:2", 20, "p", "s", "Two");
        clock.advance(1ms);
        db.saveWatchProgress("A::movie:1", 95, "p2", "s2", "One again");
        const QList<WatchHistoryEntry> history = db.loadHistoryEntries();
        QCOMPARE(history.size(), 2);
        // The later save replaces the title, both addresses and the position, and moves the row to
        // the top.
        QCOMPARE(history.at(0), (WatchHistoryEntry{"A::movie:1", "One again", "p2", "s2", false, 95}));
        QCOMPARE(db.getSavedPositionSeconds("A::movie:1"), 95);
        QCOMPARE(db.getSavedPositionSeconds("A::movie:404"), 0);
    }

    void historyReturnsThe200MostRecentlyUpdated() {
        LocalCacheDb db;
        db.init();
        RawDb raw(LocalCacheDb::databasePath());
        // One transaction holds all 250 inserts, so they are committed once instead of one by one.
        raw.exec("BEGIN;");
        for (int i = 0; i < 250; ++i) {
            // 37 and 250 share no factor, so the rows get 250 different times from 1000 to 1249
            // and no ties. Row 1 gets 1037 and row 10 gets 1120, as 370 % 250 is 120. The 200
            // newest are those from 1050 upward.
            raw.exec(QStringLiteral("INSERT INTO watch_history VALUES ('k%1', 't', '', '', %2, %1, %3);")
                         .arg(i)
                         .arg(i == 7 ? 1 : 0)
                         .arg(1000 + (i * 37) % 250)); // updated_at order differs from insertion order
        }
        raw.exec("COMMIT;");
        const QList<WatchHistoryEntry> history = db.loadHistoryEntries();
        QCOMPARE(history.size(), 200);
        QStringList expected =
            raw.column("SELECT item_key FROM watch_history ORDER BY updated_at DESC LIMIT 200;");
        QStringList keys;
        for (const auto& entry : history)
            keys.append(entry.itemKey);
        QCOMPARE(keys, expected);
        for (const auto& entry : history)
            QCOMPARE(entry.isLive, entry.itemKey == "k7");
    }

    // Two connections to the file (the player and kivo-cli) add profiles asking for
    // the same millisecond id: both are kept, the second under the next free number.
    void addedProfilesNeverReplaceAnother() {
        LocalCacheDb player;
        player.init();
        LocalCacheDb tool;
        tool.init();
        // addProfile returns the profile as stored, so the caller learns the id it was really
        // given.
        const IptvProfile first = player.addProfile(profile("1700000000000", "First"));
        const IptvProfile second = tool.addProfile(profile("1700000000000", "Second"));
        QCOMPARE(first.id, QString("1700000000000"));
        QCOMPARE(second.id, QString("1700000000001"));
        QCOMPARE(second.name, QString("Second"));
        // This asks for the id ending in 001, which the second profile was given above, and so
        // ends up under 002.
        player.addProfile(profile("1700000000001", "Third")); // the next one is taken too
        QStringList names;
        for (const IptvProfile& stored : tool.loadProfiles())
            names.append(stored.id + " " + stored.name);
        names.sort();
        QCOMPARE(names, QStringList({"1700000000000 First", "1700000000001 Second", "1700000000002 Third"}));
        // A taken id that is not a number gives way to a millisecond one.
        const IptvProfile named = tool.addProfile(profile("1700000000000"));
        QVERIFY(named.id != "1700000000000");
        tool.addProfile(profile("home"));
        const IptvProfile another = player.addProfile(profile("home"));
        bool numeric = false;
        another.id.toLongLong(&numeric);
        QVERIFY2(numeric, qPrintable(another.id));
        // Six adds, six rows: the three listed above, the unnamed repeat of a taken id, and the
        // two that asked for "home".
        QCOMPARE(player.loadProfiles().size(), 6);
    }

    // Two processes adding profiles at once, every one asking for the same id: every
    // profile is stored under its own id.
    void parallelProcessesAddDistinctProfiles() {
        {
            LocalCacheDb db;
            db.init(); // the file exists before both start
        }
        constexpr int perProcess = 100;
        QProcess a, b;
        // Both children are started before either is waited for, so that their writes can overlap.
        for (QProcess* child : {&a, &b}) {
            child->setProcessChannelMode(QProcess::ForwardedChannels);
            child->start(QCoreApplication::applicationFilePath(),
                         {"--add-profiles", QString::number(perProcess), "1700000000000"});
        }
        for (QProcess* child : {&a, &b}) {
            QVERIFY(child->waitForFinished(120000));
            QCOMPARE(child->exitCode(), 0);
        }
        RawDb raw(LocalCacheDb::databasePath());
        QCOMPARE(raw.column("SELECT COUNT(*) FROM profiles;"),
                 QStringList({QString::number(2 * perProcess)}));
        // Every child profile has a name of its own, so 200 different names mean that none was
        // overwritten or stored twice.
        QCOMPARE(raw.column("SELECT COUNT(DISTINCT json_extract(payload, '$.name')) FROM profiles;"),
                 QStringList({QString::number(2 * perProcess)}));
        // The payload carries the id it is stored under.
        QCOMPARE(raw.column("SELECT COUNT(*) FROM profiles WHERE json_extract(payload, '$.id') = id;"),
                 QStringList({QString::number(2 * perProcess)}));
    }

    void setFavoriteAndSavedPositions() {
        test::ManualClock clock;
        LocalCacheDb db(clock);
        db.init();
        db.setFavorite("A::movie:1", true, StreamContentKind::movie, "p", "s", "One");
        clock.advance(1ms);
        db.setFavorite("A::live:2", true, StreamContentKind::live, "", "", "Two");
        // The key is already a favourite, so neither its details nor its time change. It stays at
        // index 1, below the newer live channel, and still carries the title "One".
        db.setFavorite("A::movie:1", true, StreamContentKind::movie, "p2", "s2", "One again"); // kept
        QCOMPARE(db.loadFavoriteEntries().at(1),
                 (WatchHistoryEntry{"A::movie:1", "One", "p", "s", false, 0}));
        db.setFavorite("A::live:2", false, StreamContentKind::live, "", "", "");
        db.setFavorite("A::live:2", false, StreamContentKind::live, "", "", ""); // already gone
        QCOMPARE(db.loadFavoriteKeys(), QSet<QString>({"A::movie:1"}));

        db.saveWatchProgress("A::movie:1", 10, "", "", "");
        // The keys are chosen to catch loose prefix matching. As a LIKE pattern, "A%::" would also
        // match the keys starting "A::" and "AB::", and "Ä" takes two bytes in UTF-8 but is one
        // character.
        db.saveWatchProgress("A%::movie:1", 20, "", "", "");
        db.saveWatchProgress("Ä::movie:1", 30, "", "", "");
        db.saveWatchProgress("AB::movie:1", 40, "", "", "");
        QCOMPARE(db.loadSavedPositions("A::"), (QHash<QString, qint64>{{"A::movie:1", 10}}));
        QCOMPARE(db.loadSavedPositions("A%::"), (QHash<QString, qint64>{{"A%::movie:1", 20}}));
        QCOMPARE(db.loadSavedPositions("Ä::"), (QHash<QString, qint64>{{"Ä::movie:1", 30}}));
    }

    // A process killed in the middle of a burst of writes leaves a file that opens,
    // passes the integrity check and holds every write it reported as finished:
    // made directly, or queued to the database thread and reported done by it.
    void killedWriterLeavesEveryFinishedWrite_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("direct") << "--write-burst";
        QTest::newRow("database thread") << "--write-burst-queued";
    }
    void killedWriterLeavesEveryFinishedWrite() {
        QFETCH(QString, mode);
        qint64 first = 0;
        QList<std::pair<qint64, qint64>> reported; // finished writes, as ranges of indices
        // All four rounds use the same file, so each one also tests opening and writing a database
        // that an earlier kill left behind.
        for (int round = 0; round < 4; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {mode, QString::number(first)});
            QVERIFY(child.waitForStarted());
            // Between 30 and 329 reported writes, so that the kill falls at a different point of
            // the burst each time.
            const int target = 30 + QRandomGenerator::global()->bounded(300);
            QByteArray out;
            while (out.count('\n') < target) {
                QVERIFY2(child.waitForReadyRead(20000), "the writer stopped reporting");
                out += child.readAllStandardOutput();
            }
            // Ends the child at once, with no chance to close its database.
            child.kill();
            QVERIFY(child.waitForFinished());
            // Lines still in the pipe at the kill are finished writes too, so they are collected
            // and checked like the rest.
            out += child.readAllStandardOutput();
            // Cuts at the last newline, dropping a line the kill may have broken off: "5\n6\n7"
            // gives 5 and 6.
            const QList<QByteArray> lines = out.left(out.lastIndexOf('\n')).split('\n');
            const qint64 last = lines.constLast().toLongLong();
            // The last index must match the number of lines, which shows that no report is missing
            // in between.
            QCOMPARE(last, first + lines.size() - 1);
            reported.append({first, last});

            RawDb raw(LocalCacheDb::databasePath());
            QCOMPARE(raw.column("PRAGMA integrity_check;"), QStringList({"ok"}));
            const auto setOf = [&raw](const char* sql) {
                const QStringList values = raw.column(QString::fromLatin1(sql));
                return QSet<QString>(values.begin(), values.end());
            };
            const QSet<QString> history = setOf("SELECT item_key FROM watch_history;");
            const QSet<QString> favorites = setOf("SELECT item_key FROM favorites;");
            const QSet<QString> profiles = setOf("SELECT id FROM profiles;");
            // Goes through the ranges of all rounds so far, since a later kill must not cost
            // writes that an earlier round had already finished.
            for (const auto& [from, to] : reported) {
                for (qint64 i = from; i <= to; ++i) {
                    const QString n = QString::number(i);
                    const bool present = i % 3 == 0   ? history.contains("k" + n)
                                         : i % 3 == 1 ? favorites.contains("f" + n)
                                                      : profiles.contains("p" + n);
                    QVERIFY2(
                        present,
                        qPrintable(QStringLiteral("write %1 is missing after round %2").arg(i).arg(round)));
                }
            }
            // In the direct burst, write last + 1 may have been stored but not reported, and
            // toggling its favourite again would remove it. With last = 40 the next round starts
            // at 42, leaving 41 unchecked.
            first = last + 2; // the write in flight may or may not have landed
        }
        // Finally the class itself, and not just the raw connection, must open the file and decode
        // its profiles.
        LocalCacheDb db;
        db.init();
        QVERIFY(!db.loadProfiles().isEmpty());
    }
};

int main(int argc, char** argv) {
    // Qt Test's own options start with a single dash, so "--" with a value after it marks a child
    // run and ordinary test arguments go on to qExec.
    if (argc >= 3 && QByteArray(argv[1]).startsWith("--")) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Kivo"));
        QCoreApplication::setApplicationName(QStringLiteral("Kivo Player"));
        const QByteArray mode = argv[1];
        if (mode == "--write-burst")
            return writeBurst(QByteArray(argv[2]).toLongLong());
        if (mode == "--write-burst-queued")
            return writeBurstQueued(QByteArray(argv[2]).toLongLong());
        if (mode == "--add-profiles" && argc == 4)
            return addProfiles(QByteArray(argv[2]).toInt(), QString::fromUtf8(argv[3]));
        // An unknown mode ends with a non-zero code, so a mistyped child argument does not pass
        // for a successful run.
        return 2;
    }
    QCoreApplication app(argc, argv);
    TestLocalCacheDb test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_local_cache_db.moc"
