#pragma once

#include "state/app_state.h"
#include "state/local_cache_db.h"
#include "state/preferences.h"
#include "support/manual_clock.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

namespace kivo::test {

// Fresh per-user folders (data, preferences, kept catalogues) for one test, and a remote configuration
// address that answers nothing unless the test points it at its own server.
class StateFixture {
public:
    StateFixture() {
        qputenv("XDG_DATA_HOME", _home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", _home.filePath("config").toUtf8());
        qputenv("XDG_CACHE_HOME", _home.filePath("cache").toUtf8());
        qputenv("KIVO_REMOTE_CONFIG_URL", "http://127.0.0.1:9/kivo-player/config.json");
    }
    const QTemporaryDir& home() const { return _home; }

    // Profiles stored before the application starts, newest last in the argument.
    static void storeProfiles(const QList<IptvProfile>& profiles) {
        ManualClock clock;
        LocalCacheDb db(clock);
        db.init();
        for (const IptvProfile& profile : profiles) {
            db.saveProfile(profile);
            clock.advance(std::chrono::milliseconds(1));
        }
    }

    static void storePreference(const char* key, const QString& value) {
        Preferences prefs;
        prefs.setText(key, value);
    }

private:
    QTemporaryDir _home;
};

inline IptvProfile demoProfile(const QString& id, const QString& name = QStringLiteral("Demo")) {
    return IptvProfile{.id = id, .name = name, .type = PlaylistProfileType::demo};
}

inline void setApplicationNames() {
    QCoreApplication::setOrganizationName(QStringLiteral("Kivo"));
    QCoreApplication::setApplicationName(QStringLiteral("Kivo Player"));
}

// Waits until no catalogue load, guide fetch or remote fetch is running.
inline bool settle(AppState& state) {
    return QTest::qWaitFor(
        [&state] {
            return !state.catalogState()->loading() && !state.catalogState()->epgLoading() &&
                   !state.remoteState()->refreshing();
        },
        10000);
}

// An AppState that lets its running transfers end before it goes: a reply deleted
// with its client while a coroutine waits on it leaves that coroutine suspended
// for good (a leak the sanitizer reports).
// Transfers that nothing tracks (a series' details for a screen that has closed, a
// film's provider subtitles) are stopped, and their waiters let run to their end.
class TestState : public AppState {
public:
    ~TestState() override {
        client().http().abortAll();
        (void)QTest::qWaitFor(
            [this] { return client().http().manager().findChildren<QNetworkReply*>().isEmpty(); }, 2000);
        settle(*this);
        // Saves of the kept catalogue still on their way finish their coroutines.
        runSync(flushed());
    }
};

} // namespace kivo::test
