/*
 * Holds the fixed table that ties each route to its place, QML file and rail texts, and the
 * attached object through which a route's root item names its Back handler. The table is built on
 * first use and then only read: whole through routeTable, or one row at a time through routeInfo.
 * backHandlerOf goes from a root item to its attached object and on to the handler, giving null
 * where a link is absent.
 */
#include "ui/route.h"

#include "ui/ui_log.h"

#include <QCoreApplication>
#include <QtQml/qqml.h>
#include <algorithm>
#include <array>

namespace kivo {

namespace {

// "App/Root.qml" becomes "qrc:/Kivo/App/Root.qml".
QUrl screenFile(const char* path) {
    return QUrl(QStringLiteral("qrc:/Kivo/") + QLatin1String(path));
}

// Movies and Series share one QML file, so the kind ("movie" or "series") is what tells their
// pages apart.
RouteInfo railPage(RouteId id, const char* file, const char* label, const char* icon, const char* kind = "") {
    return {id,
            Route::Place::Rail,
            screenFile(file),
            QString::fromUtf8(label),
            QString::fromUtf8(icon),
            QString::fromUtf8(kind)};
}

RouteInfo pushedScreen(RouteId id, const char* file) {
    return {id, Route::Place::Stack, screenFile(file), {}, {}, {}};
}

// Rail pages first, in the rail's order (the last one sits at the rail's foot). The labels
// stay in English here; the rail shows them translated.
const auto& table() {
    // Static, so the references and spans handed out stay valid after the call. The labels must
    // remain literals inside QT_TRANSLATE_NOOP for the translation tools to find them, under the
    // context RailModel translates with.
    static const auto rows = std::to_array<RouteInfo>({
        railPage(RouteId::Search, "Screens/Search/SearchPage.qml", QT_TRANSLATE_NOOP("kivo::Route", "Search"),
                 "search"),
        railPage(RouteId::Home, "Screens/Home/HomePage.qml", QT_TRANSLATE_NOOP("kivo::Route", "Home"),
                 "home"),
        railPage(RouteId::Live, "Screens/Live/LivePage.qml", QT_TRANSLATE_NOOP("kivo::Route", "Live TV"),
                 "tv"),
        railPage(RouteId::Guide, "Screens/Guide/GuidePage.qml", QT_TRANSLATE_NOOP("kivo::Route", "Guide"),
                 "guide"),
        railPage(RouteId::Movies, "Screens/Library/LibraryPage.qml",
                 QT_TRANSLATE_NOOP("kivo::Route", "Movies"), "film", "movie"),
        railPage(RouteId::Series, "Screens/Library/LibraryPage.qml",
                 QT_TRANSLATE_NOOP("kivo::Route", "Series"), "series", "series"),
        railPage(RouteId::Favorites, "Screens/Favorites/FavoritesPage.qml",
                 QT_TRANSLATE_NOOP("kivo::Route", "Favorites"), "heart"),
        railPage(RouteId::Settings, "Screens/Settings/SettingsPage.qml",
                 QT_TRANSLATE_NOOP("kivo::Route", "Settings"), "gear"),
        pushedScreen(RouteId::Root, "App/Root.qml"),
        pushedScreen(RouteId::Login, "Screens/Account/LoginScreen.qml"),
        pushedScreen(RouteId::MovieDetails, "Screens/Details/MovieScreen.qml"),
        pushedScreen(RouteId::SeriesDetails, "Screens/Details/SeriesScreen.qml"),
        pushedScreen(RouteId::Player, "Player/screen/PlayerScreen.qml"),
    });
    return rows;
}

} // namespace

RouteAttached* Route::qmlAttachedProperties(QObject* object) {
    return new RouteAttached(object);
}

std::span<const RouteInfo> routeTable() {
    return table();
}

std::optional<RouteInfo> routeInfo(RouteId id) {
    const auto& rows = table();
    // Returns the first row with this id, so a second row for the same id would not be reached.
    // The caller gets a copy.
    const auto found =
        std::find_if(rows.begin(), rows.end(), [id](const RouteInfo& row) { return row.id == id; });
    if (found == rows.end())
        return std::nullopt;
    return *found;
}

void RouteAttached::setBackHandler(QObject* handler) {
    if (handler && !qobject_cast<BackHandler*>(handler)) {
        qCWarning(lcUi) << "Route.backHandler:" << handler << "does not take Back";
        // A refused object counts as null, so it also clears a handler set before, and
        // backHandlerChanged then goes out.
        handler = nullptr;
    }
    if (_handler != handler) {
        _handler = handler;
        emit backHandlerChanged();
    }
}

BackHandler* RouteAttached::backHandler() const {
    // The property holds a plain QObject, so the interface is looked up on each call; a handler
    // that has been destroyed reads as null here.
    return qobject_cast<BackHandler*>(_handler.data());
}

BackHandler* backHandlerOf(const QObject* routeItem) {
    if (!routeItem)
        return nullptr;
    // Asking must not attach anything: a route that does not use Route.backHandler has no such
    // object, and that simply means no handler.
    const auto* attached =
        qobject_cast<RouteAttached*>(qmlAttachedPropertiesObject<Route>(routeItem, /*create*/ false));
    return attached ? attached->backHandler() : nullptr;
}

} // namespace kivo
