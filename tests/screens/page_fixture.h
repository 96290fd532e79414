#pragma once

// What the browsing pages' tests share: catalogues of a given size, a watch history
// written to the real database before start-up, the shell in a real window, and the
// titles of a list model's rows.

#include "../state/state_fixture.h"
#include "state/local_cache_db.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <sqlite3.h>

namespace kivo::test {

inline LiveChannelItem channelNo(int n) {
    const QString id = QString::number(n);
    return {.streamId = id,
            .name = "Channel " + id,
            .categoryId = "c",
            .categoryName = "C",
            .streamUrl = "http://127.0.0.1:9/live/" + id,
            .epgChannelId = id + ".tv"};
}

inline VodMovieItem movieNo(int n) {
    const QString id = QString::number(n);
    return {.streamId = id, .name = "Movie " + id, .posterUrl = "poster:m/" + id, // never fetched
            .streamUrl = "http://127.0.0.1:9/movie/" + id + ".mp4"};
}

inline SeriesItem seriesNo(int n) {
    const QString id = QString::number(n);
    return {.seriesId = id, .name = "Series " + id, .coverUrl = "poster:s/" + id};
}

inline CatalogSnapshot catalogueOf(int channels, int movies, int series) {
    CatalogSnapshot snapshot;
    for (int i = 1; i <= channels; ++i)
        snapshot.liveChannels.append(channelNo(i));
    for (int i = 1; i <= movies; ++i)
        snapshot.movies.append(movieNo(i));
    for (int i = 1; i <= series; ++i)
        snapshot.series.append(seriesNo(i));
    return snapshot;
}

// A watch-history row as the player leaves it.
struct Watched {
    QString rawKey;
    QString title;
    qint64 positionSec = 0;
    bool isLive = false;
};

// Writes the rows (oldest first, so the last is the most recent) under the profile's
// scope, before the application opens the database.
inline void storeHistory(const QString& profileId, const QList<Watched>& rows) {
    LocalCacheDb db;
    db.init();
    for (const Watched& row : rows)
        db.saveWatchProgress(profileId + "::" + row.rawKey, row.positionSec, "", "http://127.0.0.1:9/x", row.title);
    // The player never saves a live position; older versions did, so such rows exist.
    sqlite3* raw = nullptr;
    QVERIFY(sqlite3_open(LocalCacheDb::databasePath().toUtf8().constData(), &raw) == SQLITE_OK);
    for (const Watched& row : rows) {
        if (!row.isLive)
            continue;
        const QByteArray sql = "UPDATE watch_history SET is_live = 1 WHERE item_key = '" +
                               (profileId + "::" + row.rawKey).toUtf8() + "';";
        QCOMPARE(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(raw);
}

inline QStringList rowValues(const QAbstractItemModel& model, const QByteArray& role = "title") {
    const int roleId = model.roleNames().key(role, -1);
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, 0).data(roleId).toString());
    return values;
}

// Every signal by which a model tells its views that rows came, went, moved or changed.
class ModelActivity {
public:
    explicit ModelActivity(const QAbstractItemModel* model)
        : resets(model, &QAbstractItemModel::modelReset), inserts(model, &QAbstractItemModel::rowsInserted),
          removals(model, &QAbstractItemModel::rowsRemoved), moves(model, &QAbstractItemModel::rowsMoved),
          changes(model, &QAbstractItemModel::dataChanged), layouts(model, &QAbstractItemModel::layoutChanged) {}
    bool quiet() const {
        return resets.isEmpty() && inserts.isEmpty() && removals.isEmpty() && moves.isEmpty() &&
               changes.isEmpty() && layouts.isEmpty();
    }
    QSignalSpy resets, inserts, removals, moves, changes, layouts;
};

inline const QByteArray shellScene = R"QML(
import QtQuick
import Kivo.Screens.Shell
import Kivo.Ui
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { Shell { objectName: "shell" } } }
    Component.onCompleted: Navigation.navigator = nav
}
)QML";

// The application's root chooser in a real window: the first-run screen while no
// account exists, the shell once one does.
inline const QByteArray rootScene = R"QML(
import QtQuick
import Kivo.App
import Kivo.Ui
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { Root { objectName: "root" } } }
    Component.onCompleted: Navigation.navigator = nav
}
)QML";

} // namespace kivo::test
