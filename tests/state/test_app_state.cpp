/*
 * Checks the application state as a whole: starting up, preferences, switching and deleting
 * accounts, the favourites and history kept for each, guide lookups and the wording of failures. A
 * test that needs storage first makes a StateFixture, which points the environment at fresh
 * folders, then stores what should already exist, and only then builds a TestState and runs its
 * start to the end with runSync. Favourites and positions change in memory at once and reach the
 * database through a queue, so a test waits for flushed(), or lets the state go, before it reads
 * the file through a second LocalCacheDb. Signal spies count how often the screens are told of a
 * change, and those counts are part of what is promised.
 */
#include "app/demo_profile.h"
#include "data/item_keys.h"
#include "net/http_client.h"
#include "state_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTextStream>
#include <sqlite3.h>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

// Minutes are counted from 20:00 on a fixed day and may be negative or run past midnight: at(-10)
// is 19:50, and at(240) is 00:00 on the next day.
QDateTime at(int minutes) {
    return QDateTime(QDate(2026, 3, 1), QTime(20, 0)).addSecs(minutes * 60);
}

// Builds a guide for one channel from pairs of start and end minutes. A title is made from the
// start minute, so {30, 60} becomes "P30" and a test can name the programme it expects. The
// programmes stay in the order given, which the callers keep sorted by time.
EpgGuide guideWith(const QString& channelId, const QList<std::pair<int, int>>& times) {
    EpgGuide guide;
    QList<EpgProgramItem>& programmes = guide.programmesFor(channelId);
    for (const auto& [from, to] : times)
        programmes.append(EpgProgramItem{QStringLiteral("P%1").arg(from), at(from), at(to)});
    return guide;
}

// Only the guide id matters to the lookups tested here, so the stream id is the same for each
// channel.
LiveChannelItem channel(const QString& epgId) {
    return LiveChannelItem{.streamId = "1", .epgChannelId = epgId};
}

// Returns the full keys, account prefix included, in the order of the list, so a comparison checks
// the sorting as well.
QStringList keysOf(const QList<WatchHistoryEntry>& entries) {
    QStringList keys;
    for (const auto& entry : entries)
        keys.append(entry.itemKey);
    return keys;
}

} // namespace

// Tests that touch storage each make their own StateFixture, so they see nothing of one another.
// The fixture must be declared before the state: locals are destroyed in reverse order, and the
// state still writes to the folders that the fixture removes when it goes.
class TestAppState : public QObject {
    Q_OBJECT
private slots:
    // Qt builds its per-application folders from these names, so they are set before a test asks
    // for a path.
    void initTestCase() { test::setApplicationNames(); }

    void firstStartWithoutPreferences() {
        test::StateFixture fixture;
        test::TestState state;
        // Before init() has run there is no telling whether an account exists, so the state shows
        // neither the shell nor the form for adding one.
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Splash);
        QSignalSpy changed(&state, &AppState::changed);
        QSignalSpy ready(&state, &AppState::readyChanged);
        test::runSync(state.init());
        QVERIFY(state.ready());
        // These three values are the defaults, since the fresh folder holds no preferences yet.
        QCOMPARE(state.preferences()->autoSubtitles(), true);
        QCOMPARE(state.preferences()->subtitleLang(), QString("en"));
        QCOMPARE(state.preferences()->subtitleScale(), 1.0);
        QVERIFY(!state.profileState()->active());
        QCOMPARE(state.library()->scopePrefix(), QString("none::"));
        QCOMPARE(state.rootScreen(), AppState::RootScreen::AddAccount);
        // One signal for becoming ready. With an account there would be two more, for the start
        // and end of the catalogue load, as activeProfileChoice shows.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(ready.size(), 1);
        QVERIFY(!state.catalogState()->loading());
        // The database file is created by the start itself, even with no account to put in it.
        QVERIFY(QFile::exists(LocalCacheDb::databasePath()));
        // As a child of the state, the subtitles object is deleted together with it.
        QCOMPARE(state.subtitles().parent(), &state);
    }

    void anUnreadableDatabaseLeavesTheSplash() {
        test::StateFixture fixture;
        // No state has run yet, so the folder for the database has to be made by hand.
        QDir().mkpath(QFileInfo(LocalCacheDb::databasePath()).absolutePath());
        QFile file(LocalCacheDb::databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A SQLite file starts with a fixed header. These bytes do not match it, so the file
        // exists and can be read but is refused as a database.
        file.write(QByteArray(4096, 'x'));
        file.close();
        test::TestState state;
        QSignalSpy changed(&state, &AppState::changed);
        // Unlike init(), this call does not give back something to wait for, hence the wait on the
        // queue that follows.
        state.start();
        // The failed open has come back: the database thread ran it and the job after it.
        test::runSync(state.flushed());
        QVERIFY(!state.ready());
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Splash);
        QCOMPARE(changed.size(), 0);
        // Without a database the library refuses the favourite and knows no position. Neither call
        // throws, so a screen can make them at any time.
        QCOMPARE(state.library()->toggleFavorite(LibraryItem{ItemKey::movie("1"), "", "", ""}), false);
        QCOMPARE(state.library()->savedPosition(ItemKey::movie("1")), 0s);
    }

    // What QML binds to: the properties read through the meta-object.
    void propertiesForQml() {
        test::StateFixture fixture;
        // No type is given, so this is an account of the default type, with a server address and a
        // login.
        test::StateFixture::storeProfiles({IptvProfile{
            .id = "7", .name = "TV", .serverUrl = "http://tv", .username = "alice", .password = "s3cret"}});
        // The notice comes from the stored configuration, not from the network: the fixture's
        // remote address answers nothing.
        test::StateFixture::storePreference(Preferences::remoteConfigKey,
                                            R"({"latestBuild":9,"message":"Hello"})");
        test::TestState state;
        test::runSync(state.initStorage());
        QCOMPARE(state.property("ready").toBool(), true);
        QCOMPARE(state.profileState()->property("count").toInt(), 1);
        QCOMPARE(state.property("rootScreen").value<AppState::RootScreen>(), AppState::RootScreen::Shell);
        const QVariantMap active = state.profileState()->property("active").toMap();
        QCOMPARE(active.value("id").toString(), QString("7"));
        // The map is what QML can read, so the password must not be among its keys.
        QVERIFY(!active.contains("password"));
        QCOMPARE(state.remoteState()->property("updateNotice").toString(), QString("Hello"));
        QCOMPARE(state.catalogState()->property("hasError").toBool(), false);
        QSignalSpy lang(state.preferences(), &PreferenceState::subtitleLangChanged);
        // Writing through the meta-object takes the same path as a QML binding: the change signal
        // is sent once, and a separate Preferences object finds the new value straight away.
        QVERIFY(state.preferences()->setProperty("subtitleLang", "fa"));
        QCOMPARE(lang.size(), 1);
        QCOMPARE(Preferences().textValue(Preferences::subtitleLangKey), std::optional<QString>("fa"));
    }

    void preferencesPersistOwnerOnly() {
        test::StateFixture fixture;
        {
            test::TestState state;
            test::runSync(state.init());
            QSignalSpy changed(&state, &AppState::changed);
            QSignalSpy scale(state.preferences(), &PreferenceState::subtitleScaleChanged);
            state.preferences()->setAutoSubtitles(false);
            state.preferences()->setSubtitleLang("fa");
            state.preferences()->setSubtitleScale(1.35);
            // Each of the three setters announces one change, while the signal for the subtitle
            // scale is sent only by its own setter.
            QCOMPARE(changed.size(), 3);
            QCOMPARE(scale.size(), 1);
        }
        // The first state is gone by now, so the values below can only come from the file.
        test::TestState state;
        test::runSync(state.init());
        QCOMPARE(state.preferences()->autoSubtitles(), false);
        QCOMPARE(state.preferences()->subtitleLang(), QString("fa"));
        QCOMPARE(state.preferences()->subtitleScale(), 1.35);
        // Qt reports the rights of the current user in addition to those of the owner, so the user
        // bits are masked out first. What is left must be exactly read and write for the owner; a
        // single group or other bit makes the comparison fail.
        QCOMPARE(QFile::permissions(Preferences::filePath()) &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void storedValuesOfTheWrongTypeReadAsAbsent() {
        test::StateFixture fixture;
        QDir().mkpath(QFileInfo(Preferences::filePath()).absolutePath());
        QFile file(Preferences::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two values that cannot be read as their type, and one that can. The valid one shows that
        // the file was really read and that a bad entry does not spoil its neighbours.
        file.write("[General]\nautoSubtitles=maybe\nsubtitleScale=big\nsubtitleLang=fa\n");
        file.close();
        test::TestState state;
        test::runSync(state.init());
        QCOMPARE(state.preferences()->autoSubtitles(), true);
        QCOMPARE(state.preferences()->subtitleScale(), 1.0);
        QCOMPARE(state.preferences()->subtitleLang(), QString("fa"));
    }

    // A null "stored" means that no preference is written at all, which differs from an id whose
    // profile no longer exists. Both end with the newest profile.
    void activeProfileChoice_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored id") << "a"
                                   << "a";
        QTest::newRow("gone id: newest") << "deleted"
                                         << "c";
        QTest::newRow("nothing stored: newest") << QString() << "c";
    }
    void activeProfileChoice() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        test::StateFixture fixture;
        // storeProfiles moves its clock on by 1 ms after each save, so "c" is the newest and comes
        // first in the list.
        test::StateFixture::storeProfiles(
            {test::demoProfile("a"), test::demoProfile("b"), test::demoProfile("c")});
        if (!stored.isNull())
            test::StateFixture::storePreference(Preferences::activeProfileKey, stored);
        test::TestState state;
        QSignalSpy changed(&state, &AppState::changed);
        test::runSync(state.init());
        QCOMPARE(state.profileState()->active()->id, expected);
        QCOMPARE(state.profileState()->profiles().size(), 3);
        QCOMPARE(state.profileState()->profiles().first().id, QString("c"));
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Shell);
        QCOMPARE(changed.size(), 3); // ready, then the start and the end of the load
        QVERIFY(!state.catalogState()->loading());
        // The fallback is not written back.
        QCOMPARE(Preferences().textValue(Preferences::activeProfileKey).value_or(QString()), stored);
    }

    void switchingProfilesKeepsUserDataApart() {
        test::StateFixture fixture;
        test::StateFixture::storeProfiles({test::demoProfile("A"), test::demoProfile("B")});
        test::StateFixture::storePreference(Preferences::activeProfileKey, "A");
        test::TestState state;
        test::runSync(state.init());
        // Created after init(), so the signals of the start are not counted.
        QSignalSpy changed(&state, &AppState::changed);
        QVERIFY(state.library()->toggleFavorite(LibraryItem{ItemKey::movie("42"), "Answer", "p", "s"}));
        QCOMPARE(changed.size(), 1);
        QVERIFY(state.library()->isFavorite("movie:42"));
        // The stored key carries the account in front, "A::movie:42", while callers go on using
        // the raw key "movie:42".
        QCOMPARE(state.library()->favorites().at(0).itemKey, itemkeys::scoped(QString("A"), "movie:42"));
        QCOMPARE(state.library()->rawKeyOf(state.library()->favorites().at(0)), QString("movie:42"));

        changed.clear();
        // The result of profileById is dereferenced without a check, which is fine only for ids
        // stored at the top of the test.
        test::runSync(state.switchProfile(*state.profileState()->profileById("B")));
        QCOMPARE(changed.size(), 3); // before loading, then the start and end of the load
        QCOMPARE(Preferences().textValue(Preferences::activeProfileKey), std::optional<QString>("B"));
        QVERIFY(!state.library()->isFavorite("movie:42"));
        QVERIFY(state.library()->favorites().isEmpty());
        // The same raw key under the second account makes a row of its own. If the rows were
        // shared, this call would remove A's favourite and return false.
        QVERIFY(state.library()->toggleFavorite(
            LibraryItem{ItemKey::movie("42"), "Same key elsewhere", "logo", "s"}));
        QVERIFY(state.library()->toggleFavorite(LibraryItem{ItemKey::live("1"), "x", "logo", "s"}));
        // The favourite added last is listed first.
        QCOMPARE(keysOf(state.library()->favorites()), QStringList({"B::live:1", "B::movie:42"}));
        QVERIFY(state.library()->favorites().at(0).isLive);
        // Toggling returns the new state: true when the item became a favourite, false when it was
        // removed. This second call on the same key therefore takes the channel out again.
        QVERIFY(!state.library()->toggleFavorite(LibraryItem{ItemKey::live("1"), "x", "logo", "s"}));
        QCOMPARE(state.library()->favoriteKeys(), QSet<QString>({"B::movie:42"}));

        test::runSync(state.switchProfile(*state.profileState()->profileById("A")));
        QCOMPARE(state.library()->favoriteKeys(), QSet<QString>({"A::movie:42"}));
        // The title shows that A's own row came back, not the one stored under B with the same raw
        // key.
        QCOMPARE(state.library()->favorites().at(0).title, QString("Answer"));
    }

    void progressIsScopedAndNotifiesOnlyWhenAsked() {
        test::StateFixture fixture;
        test::StateFixture::storeProfiles({test::demoProfile("A")});
        test::TestState state;
        test::runSync(state.init());
        QSignalSpy changed(&state, &AppState::changed);
        QSignalSpy history(state.library(), &UserLibrary::historyChanged);
        // With "later" the position can be read back at once, but no signal is sent and the
        // history list stays as it was.
        state.library()->saveProgress(LibraryItem{ItemKey::movie("7"), "Seven", "p", "s"}, 95900ms,
                                      UserLibrary::Announce::later);
        QCOMPARE(changed.size(), 0);
        QVERIFY(state.library()->history().isEmpty());
        QCOMPARE(state.library()->savedPosition(ItemKey::movie("7")), 95s); // the fraction is dropped
        // With "now" the history is brought up to date and announced. It then holds both entries,
        // including the one saved silently before, with the latest first.
        state.library()->saveProgress(LibraryItem{ItemKey::episode("3", "1001"), "Pilot", "p", "s"}, 120s,
                                      UserLibrary::Announce::now);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(history.size(), 1);
        QCOMPARE(keysOf(state.library()->history()).size(), 2);
        QCOMPARE(state.library()->rawKeyOf(state.library()->history().at(0)),
                 ItemKey::episode("3", "1001").text());
        // An item that was never played reads as zero, not as an error.
        QCOMPARE(state.library()->savedPosition(ItemKey::movie("never")), 0s);
        // The second LocalCacheDb below reads the file directly, so the queued writes must have
        // reached it first.
        test::runSync(state.flushed());
        LocalCacheDb db;
        db.init();
        QCOMPARE(db.getSavedPositionSeconds("A::movie:7"), 95);
    }

    void historyKeepsFortyOfTheActiveProfileWithinTheWindow_data() {
        QTest::addColumn<QString>("activeId");
        // The three accounts show the two limits at work: B has more rows in the window than are
        // kept, A has some rows cut off by the window and some by the limit, and C's 20 rows are
        // too old to be seen.
        QTest::addColumn<int>("expected");
        // 150 newest rows belong to B, then 100 older rows of A: the database
        // window of 200 holds only 50 of A's, of which 40 are kept.
        QTest::newRow("B") << "B" << 40;
        QTest::newRow("A") << "A" << 40;
        QTest::newRow("C: all beyond the window") << "C" << 0;
    }
    void historyKeepsFortyOfTheActiveProfileWithinTheWindow() {
        QFETCH(QString, activeId);
        QFETCH(int, expected);
        test::StateFixture fixture;
        test::StateFixture::storeProfiles(
            {test::demoProfile("A"), test::demoProfile("B"), test::demoProfile("C")});
        test::StateFixture::storePreference(Preferences::activeProfileKey, activeId);
        {
            // The rows are written directly with a clock that moves only when told to, oldest
            // group first: C, then A, then B. Rows within a group share one time, so which of A's
            // rows fall into the window is not fixed, and the test checks only their number and
            // prefix.
            test::ManualClock clock;
            LocalCacheDb db(clock);
            db.init();
            for (int i = 0; i < 20; ++i)
                db.saveWatchProgress(QStringLiteral("C::movie:%1").arg(i), i, "", "", "");
            clock.advance(1ms);
            for (int i = 0; i < 100; ++i)
                db.saveWatchProgress(QStringLiteral("A::movie:%1").arg(i), i, "", "", "");
            clock.advance(1ms);
            for (int i = 0; i < 150; ++i)
                db.saveWatchProgress(QStringLiteral("B::movie:%1").arg(i), i, "", "", "");
        }
        test::TestState state;
        test::runSync(state.init());
        QCOMPARE(state.library()->history().size(), expected);
        // The window is taken across accounts, so the rows of the others must have been filtered
        // out before the list is shown.
        for (const auto& entry : state.library()->history())
            QVERIFY(entry.itemKey.startsWith(activeId + "::"));
    }

    void withoutAProfileTheScopeWordIsNone() {
        test::StateFixture fixture;
        test::TestState state;
        test::runSync(state.init());
        // Favourites work before an account exists. They are stored under the word "none" in place
        // of an account id.
        QVERIFY(state.library()->toggleFavorite(LibraryItem{ItemKey::series("5"), "Five", "", ""}));
        QCOMPARE(state.library()->favoriteKeys(), QSet<QString>({"none::series:5"}));
        QVERIFY(state.library()->isFavorite("series:5"));
    }

    void deletingProfiles() {
        test::StateFixture fixture;
        test::StateFixture::storeProfiles(
            {test::demoProfile("A"), test::demoProfile("B"), test::demoProfile("C")});
        test::StateFixture::storePreference(Preferences::activeProfileKey, "B");
        test::TestState state;
        test::runSync(state.init());
        // Stored under B, the active account, so that the end of the test can check what happens
        // to rows whose account has been deleted.
        state.library()->toggleFavorite(LibraryItem{ItemKey::movie("1"), "One", "", ""});
        QSignalSpy changed(&state, &AppState::changed);

        // Deleting an account that is not active changes only the list: one signal and no
        // catalogue load.
        state.deleteProfile(*state.profileState()->profileById("A")); // not the active one
        QCOMPARE(changed.size(), 1);
        QCOMPARE(state.profileState()->active()->id, QString("B"));
        QCOMPARE(state.profileState()->profiles().size(), 2);

        changed.clear();
        state.deleteProfile(
            *state.profileState()->profileById("B")); // the active one: the newest left takes over
        // deleteProfile returns before the catalogue of the account that took over has been
        // loaded.
        QVERIFY(test::settle(state));
        QCOMPARE(state.profileState()->active()->id, QString("C"));
        QCOMPARE(changed.size(), 3); // the load's start, the deletion, the load's end
        // The favourites now shown are those of C, which has none; B's are still in the database.
        QVERIFY(state.library()->favorites().isEmpty());
        QCOMPARE(Preferences().textValue(Preferences::activeProfileKey), std::optional<QString>("C"));

        state.library()->toggleFavorite(LibraryItem{ItemKey::movie("2"), "Two", "", ""});
        changed.clear();
        state.deleteProfile(*state.profileState()->profileById("C")); // the last one
        QCOMPARE(changed.size(), 1);
        QVERIFY(!state.profileState()->active());
        // With no account left to load, the catalogue is emptied so that nothing of the deleted
        // one stays on screen.
        QCOMPARE(state.catalogState()->catalog(), CatalogSnapshot{});
        QCOMPARE(state.rootScreen(), AppState::RootScreen::AddAccount);
        QCOMPARE(state.library()->favorites().size(), 1); // left as they were
        test::runSync(state.flushed());
        LocalCacheDb db;
        db.init();
        QCOMPARE(db.loadFavoriteKeys(), QSet<QString>({"B::movie:1", "C::movie:2"})); // rows stay
    }

    void addProfileStoresAndActivates() {
        test::StateFixture fixture;
        test::TestState state;
        test::runSync(state.init());
        QSignalSpy changed(&state, &AppState::changed);
        // Counted separately from "changed": the move from the form for adding an account to the
        // shell must happen exactly once.
        QSignalSpy root(&state, &AppState::rootScreenChanged);
        const IptvProfile added = test::demoProfile("1700000000000", "Demo channels");
        test::runSync(state.addProfile(added));
        QVERIFY(test::settle(state));
        QCOMPARE(state.profileState()->profiles(), QList<IptvProfile>({added}));
        QCOMPARE(*state.profileState()->active(), added);
        QCOMPARE(state.rootScreen(), AppState::RootScreen::Shell);
        QCOMPARE(root.size(), 1);
        QCOMPARE(changed.size(), 1); // a demo profile has no guide to fetch
        // Adding an account also makes it the one the next start will open.
        QCOMPARE(Preferences().textValue(Preferences::activeProfileKey), std::optional(added.id));
        QCOMPARE(state.profileState()->list().at(0).toMap().value("name").toString(),
                 QString("Demo channels"));
        QVERIFY(!state.profileState()->list().at(0).toMap().contains("password"));
    }

    // A disk that has no room for the account: the add fails in words and stores nothing.
    // SQLite's own bound on the file's pages makes the disk full (no privilege needed).
    void aFullDiskStoresNothingAndSaysSo() {
        test::StateFixture fixture;
        test::TestState state;
        test::runSync(state.init());
        // SQLite does not let the page limit drop below the size the file already has, so asking
        // for 1 freezes the database at its present number of pages.
        whenDone limited(state.database().run([](LocalCacheDb& db) { db.limitPages(1); })); // its size now
        // runSync needs a task, so the wait is wrapped in a small coroutine. The lambda holds
        // "limited" by reference; both it and the lambda outlive the call, because runSync returns
        // only when the wait is over.
        test::runSync([&]() -> QCoro::Task<void> { co_await limited; }());
        std::exception_ptr failure;
        try {
            // The name of 20000 characters cannot fit into the room left on existing pages: at
            // SQLite's usual page size of 4096 bytes it needs about five of its own. A short name
            // might still have been stored.
            test::runSync(state.addProfile(test::demoProfile("1700000000000", QString(20000, u'n'))));
        } catch (...) {
            // Kept for after the block, so that a missing exception and a wrong message fail as
            // separate checks.
            failure = std::current_exception();
        }
        QVERIFY(failure);
        QCOMPARE(AppState::savingFailureMessage(failure),
                 std::optional<QString>("The disk is full: the account could not be saved."));
        // The failed add must not show in memory or in the preferences either, or the next start
        // would look for an account that was never stored.
        QVERIFY(state.profileState()->profiles().isEmpty());
        QVERIFY(!state.profileState()->active());
        QCOMPARE(Preferences().textValue(Preferences::activeProfileKey), std::nullopt);
    }

    // "--demo" opens the demo for this run only: no profile row, no kept catalogue, and
    // the next start opens the account that was active before.
    void theDemoLeavesNothingBehind() {
        test::StateFixture fixture;
        // The account's address leads to a port where nothing is expected to answer, so this test
        // does not depend on its catalogue.
        test::StateFixture::storeProfiles({IptvProfile{.id = "A",
                                                       .name = "Mine",
                                                       .type = PlaylistProfileType::m3u,
                                                       .m3uUrl = "http://127.0.0.1:9/a.m3u"}});
        test::StateFixture::storePreference(Preferences::activeProfileKey, "A");
        QString demoId;
        {
            test::TestState state;
            // Called before init(), so that the start opens the demo instead of the stored
            // account.
            prepareDemoProfile(state);
            test::runSync(state.init());
            QVERIFY(test::settle(state));
            QCOMPARE(state.profileState()->active()->type, PlaylistProfileType::demo);
            QCOMPARE(state.profileState()->active()->name, QString("Kivo demo"));
            QVERIFY(!state.catalogState()->catalog().liveChannels.isEmpty());
            // During this run the demo stands in the list beside the stored account; after the
            // restart below only the account is left.
            QCOMPARE(state.profileState()->profiles().size(), 2);
            demoId = state.profileState()->active()->id;
            state.library()->toggleFavorite(LibraryItem{ItemKey::live("1"), "One", "", ""});
            // Waits for pending writes, so a kept catalogue still on its way to the disk cannot be
            // mistaken for one that was never written.
            test::runSync(state.flushed());
            QVERIFY(!QFile::exists(state.keeper().store().pathOf(demoId, kept::Kind::catalog)));
        }
        test::TestState next;
        test::runSync(next.initStorage());
        QCOMPARE(next.profileState()->profiles().size(), 1);
        QCOMPARE(next.profileState()->active()->id, QString("A"));
        QCOMPARE(Preferences().textValue(Preferences::activeProfileKey), std::optional<QString>("A"));
    }

    // The player and kivo-cli add an account in the same millisecond: both stay.
    void twoStatesAddingTheSameIdKeepBoth() {
        test::StateFixture fixture;
        test::TestState player;
        test::runSync(player.init());
        // Both states have read the empty database before either adds an account, so neither knows
        // of the other's.
        test::TestState tool;
        test::runSync(tool.init());
        // addProfile returns the account as it was stored. Callers must go on with that result,
        // since its id can differ from the one they passed in.
        const IptvProfile first =
            test::runSync(player.addProfile(test::demoProfile("1700000000000", "First")));
        const IptvProfile second =
            test::runSync(tool.addProfile(test::demoProfile("1700000000000", "Second")));
        QCOMPARE(first.id, QString("1700000000000"));
        // The id was already in the file, so the second account took the next number,
        // 1700000000001, and the first one was not overwritten.
        QCOMPARE(second.id, QString("1700000000001"));
        QCOMPARE(tool.profileState()->active()->id, second.id);
        // The second state lists both accounts although the first was added after its own start.
        QCOMPARE(tool.profileState()->profiles().size(), 2);
        test::TestState later;
        test::runSync(later.initStorage());
        QStringList names;
        for (const IptvProfile& profile : later.profileState()->profiles())
            names.append(profile.name);
        QCOMPARE(names, QStringList({"Second", "First"}));
    }

    // Another program holds the database's write lock: saving a position or a
    // favourite neither waits for it nor loses the change; the screens see it at once
    // and the file has it once the lock is free.
    void writesDoNotWaitForTheDatabase() {
        test::StateFixture fixture;
        test::StateFixture::storeProfiles({test::demoProfile("A")});
        test::TestState state;
        test::runSync(state.init());
        // Puts a row with 30 seconds in the file and empties the queue, so the change made under
        // the lock is an update with a value that can be told from the old one.
        state.library()->saveProgress(LibraryItem{ItemKey::movie("1"), "One", "p", "s"}, 30s,
                                      UserLibrary::Announce::now);
        test::runSync(state.flushed());

        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(LocalCacheDb::databasePath()).constData(), &other),
                 SQLITE_OK);
        // IMMEDIATE takes the write lock at once. A plain BEGIN would not lock anything until its
        // first statement.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
        QSignalSpy changed(&state, &AppState::changed);
        state.library()->saveProgress(LibraryItem{ItemKey::movie("1"), "One", "p", "s"}, 95s,
                                      UserLibrary::Announce::now);
        QVERIFY(state.library()->toggleFavorite(LibraryItem{ItemKey::movie("1"), "One", "p", "s"}));
        // Both changes are announced while the lock is still held, and the values below come from
        // memory.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(state.library()->savedPosition(ItemKey::movie("1")), 95s);
        QCOMPARE(state.library()->history().at(0).positionSec, 95);
        QVERIFY(state.library()->isFavorite("movie:1"));
        // The lock has to be released before the wait on flushed(), because the queued writes
        // cannot get into the file until then.
        QCOMPARE(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);

        test::runSync(state.flushed());
        LocalCacheDb db;
        db.init();
        QCOMPARE(db.getSavedPositionSeconds("A::movie:1"), 95);
        QCOMPARE(db.loadFavoriteKeys(), QSet<QString>({"A::movie:1"}));
    }

    // What is queued when the state goes is still written.
    void queuedWritesSurviveTheState() {
        test::StateFixture fixture;
        test::StateFixture::storeProfiles({test::demoProfile("A")});
        {
            test::TestState state;
            test::runSync(state.init());
            // Each position equals its number in the key, so movie:49 must come back as 49
            // seconds. With "later" none of these saves is announced.
            for (int i = 0; i < 50; ++i)
                state.library()->saveProgress(
                    LibraryItem{*ItemKey::parse(QStringLiteral("movie:%1").arg(i)), "", "", ""},
                    std::chrono::seconds(i), UserLibrary::Announce::later);
            state.library()->toggleFavorite(LibraryItem{ItemKey::live("1"), "One", "", ""});
        }
        // Opened only after the block has ended. The destructor of TestState waits for flushed(),
        // so the queue has been written by the time this reads the file.
        LocalCacheDb db;
        db.init();
        // The position of zero for movie:0 is counted too: it is stored like the others.
        QCOMPARE(db.loadSavedPositions("A::").size(), 50);
        QCOMPARE(db.getSavedPositionSeconds("A::movie:49"), 49);
        QCOMPARE(db.loadFavoriteKeys(), QSet<QString>({"A::live:1"}));
    }

    void guideAddress_data() {
        // A null "expected" stands for no guide address at all, which the test turns into an empty
        // optional.
        QTest::addColumn<IptvProfile>("profile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("explicit, trimmed")
            << IptvProfile{.id = "1", .type = PlaylistProfileType::m3u, .epgUrl = "  http://g/e.xml  "}
            << "http://g/e.xml";
        QTest::newRow("xtream derived")
            << IptvProfile{.id = "1",
                           .serverUrl = " tv.example:8080/ ",
                           .username = " al ice ",
                           .password = "p&w"}
            << "http://tv.example:8080/xmltv.php?username=al%20ice&password=p%26w";
        QTest::newRow("playlist without guide")
            << IptvProfile{.id = "1", .type = PlaylistProfileType::m3u} << QString();
    }
    void guideAddress() {
        QFETCH(IptvProfile, profile);
        QFETCH(QString, expected);
        test::StateFixture fixture;
        test::TestState state;
        // Before the storage has been read there is no active account, and so no address.
        QCOMPARE(state.catalogState()->loader()->guideAddress(), std::nullopt);
        test::runSync(state.initStorage());
        state.profileState()->choose(profile);
        QCOMPARE(state.catalogState()->loader()->guideAddress(),
                 expected.isNull() ? std::nullopt : std::optional(expected));
    }

    // The guide in the test has eight half-hour programmes from minute 0 to 240. A list holds at
    // most six and starts with the first programme that has not ended.
    void guideFor_data() {
        QTest::addColumn<QString>("epgId");
        QTest::addColumn<int>("nowMinute");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("empty id") << QString() << 0 << QStringList();
        QTest::newRow("unknown id") << "other" << 0 << QStringList();
        QTest::newRow("first six") << "ch" << -10 << QStringList({"P0", "P30", "P60", "P90", "P120", "P150"});
        // At minute 65 the programme from 60 to 90 is still running, so it leads the list; exactly
        // six are left from there on.
        QTest::newRow("running one included")
            << "ch" << 65 << QStringList({"P60", "P90", "P120", "P150", "P180", "P210"});
        // P180 ends at minute 210, and a programme that ends at the very moment asked for counts
        // as over.
        QTest::newRow("ending now excluded") << "ch" << 210 << QStringList({"P210"});
        QTest::newRow("after the last") << "ch" << 300 << QStringList();
    }
    void guideFor() {
        QFETCH(QString, epgId);
        QFETCH(int, nowMinute);
        QFETCH(QStringList, titles);
        EpgGuide guide = guideWith(
            "ch", {{0, 30}, {30, 60}, {60, 90}, {90, 120}, {120, 150}, {150, 180}, {180, 210}, {210, 240}});
        // A programme filed under the empty id that spans all the times asked for. If a channel
        // without a guide id were looked up like any other, this one would turn up in the "empty
        // id" row.
        guide.programmesFor(QString()).append(EpgProgramItem{"Under empty id", at(-100), at(1000)});
        QStringList got;
        for (const auto& programme : CatalogState::guideFor(guide, channel(epgId), at(nowMinute)))
            got.append(programme.title);
        QCOMPARE(got, titles);
    }

    void nowNext_data() {
        QTest::addColumn<QString>("epgId");
        QTest::addColumn<int>("nowMinute");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("next");
        QTest::newRow("empty id") << QString() << 10 << QString() << QString();
        // The next programme is known even when none is running yet.
        QTest::newRow("before the first") << "ch" << -5 << QString() << "P0";
        QTest::newRow("during the first") << "ch" << 10 << "P0"
                                          << "P30";
        // The start belongs to a programme and its end does not: at minute 30 P0 is over and P30
        // is running. The next one is P90, because nothing is on between 60 and 90.
        QTest::newRow("at a start") << "ch" << 30 << "P30"
                                    << "P90";
        QTest::newRow("in a gap") << "ch" << 70 << QString() << "P90";
        QTest::newRow("during the last") << "ch" << 100 << "P90" << QString();
        QTest::newRow("after the last") << "ch" << 200 << QString() << QString();
    }
    void nowNext() {
        QFETCH(QString, epgId);
        QFETCH(int, nowMinute);
        QFETCH(QString, now);
        QFETCH(QString, next);
        // The gap from 60 to 90 sets this guide apart from the one above: "next" has to be the
        // following entry in the list, not one that starts where the current one ends.
        EpgGuide guide = guideWith("ch", {{0, 30}, {30, 60}, {90, 120}});
        guide.programmesFor(QString()).append(EpgProgramItem{"Under empty id", at(-100), at(1000)});
        const auto [current, following] = CatalogState::nowNext(guide, channel(epgId), at(nowMinute));
        // Either result may be missing; it is then compared as an empty string, which is how the
        // rows write "none".
        QCOMPARE(current ? current->title : QString(), now);
        QCOMPARE(following ? following->title : QString(), next);
    }

    void failureMessages_data() {
        // The number picks the type of exception: 0 a refused login, 1 a failed transfer, 2 some
        // other standard exception.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // A refusal is shown in its own words, without the advice about the internet connection.
        QTest::newRow("refusal verbatim") << 0 << "Login failed: check the username and password.";
        // Both the name and the password are masked. The password appears here in its
        // percent-encoded form, "pa%20ss", and has to be recognised in that form as well.
        QTest::newRow("transfer failure") << 1
                                          << "Could not reach the server. Check the internet connection and "
                                             "try again.\n(Timed out at http://tv/a/••• "
                                             "for •••)";
        QTest::newRow("other failure")
            << 2 << "Could not reach the server. Check the internet connection and try again.\n(bad •••)";
    }
    void failureMessages() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // The blank makes the plain and the encoded password differ, so both forms get tested: the
        // encoded one in the transfer error, the plain one in the other failure.
        const IptvProfile profile{.username = "alice", .password = "pa ss"};
        std::exception_ptr failure;
        if (kind == 0)
            failure =
                std::make_exception_ptr(IptvLoginException("Login failed: check the username and password."));
        else if (kind == 1)
            failure = std::make_exception_ptr(TransferError("Timed out at http://tv/a/alice for pa%20ss"));
        else
            failure = std::make_exception_ptr(std::runtime_error("bad pa ss"));
        QCOMPARE(CatalogLoader::failureMessage(failure, profile), expected);
    }
};

// The tests need an event loop but no windows, so main() creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestAppState)
#include "test_app_state.moc"
