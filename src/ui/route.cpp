#include "ui/route.h"

#include <QQmlInfo>
#include <QtQml/qqml.h>
#include <algorithm>
#include <array>

namespace kivo {

namespace {

QUrl screenFile(const char* path) {
    return QUrl(QStringLiteral("qrc:/Kivo/") + QLatin1String(path));
}

// Rail pages first, in the rail's order (the last one sits at the rail's foot).
const auto& table() {
    using enum Route::Place;
    static const auto rows = std::to_array<RouteInfo>({
        {RouteId::Search,
         Rail,
         screenFile("screens/search/SearchPage.qml"),
         QStringLiteral("Search"),
         QStringLiteral("search"),
         {}},
        {RouteId::Home,
         Rail,
         screenFile("screens/home/HomePage.qml"),
         QStringLiteral("Home"),
         QStringLiteral("home"),
         {}},
        {RouteId::Live,
         Rail,
         screenFile("screens/live/LivePage.qml"),
         QStringLiteral("Live TV"),
         QStringLiteral("tv"),
         {}},
        {RouteId::Movies, Rail, screenFile("screens/library/LibraryPage.qml"), QStringLiteral("Movies"),
         QStringLiteral("film"), QStringLiteral("movie")},
        {RouteId::Series, Rail, screenFile("screens/library/LibraryPage.qml"), QStringLiteral("Series"),
         QStringLiteral("series"), QStringLiteral("series")},
        {RouteId::Favorites,
         Rail,
         screenFile("screens/favorites/FavoritesPage.qml"),
         QStringLiteral("Favorites"),
         QStringLiteral("heart"),
         {}},
        {RouteId::Settings,
         Rail,
         screenFile("screens/settings/SettingsPage.qml"),
         QStringLiteral("Settings"),
         QStringLiteral("gear"),
         {}},
        {RouteId::Root, Stack, screenFile("app/Root.qml"), {}, {}, {}},
        {RouteId::Login, Stack, screenFile("screens/account/LoginScreen.qml"), {}, {}, {}},
        {RouteId::MovieDetails, Stack, screenFile("screens/details/MovieScreen.qml"), {}, {}, {}},
        {RouteId::SeriesDetails, Stack, screenFile("screens/details/SeriesScreen.qml"), {}, {}, {}},
        {RouteId::Player, Stack, screenFile("player/screen/PlayerScreen.qml"), {}, {}, {}},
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
    const auto found =
        std::find_if(rows.begin(), rows.end(), [id](const RouteInfo& row) { return row.id == id; });
    if (found == rows.end())
        return std::nullopt;
    return *found;
}

void RouteAttached::setBackHandler(QObject* handler) {
    if (handler && !qobject_cast<BackHandler*>(handler)) {
        qmlWarning(parent()) << "Route.backHandler: " << handler->metaObject()->className()
                             << " does not take Back";
        handler = nullptr;
    }
    if (_handler != handler) {
        _handler = handler;
        emit backHandlerChanged();
    }
}

BackHandler* RouteAttached::backHandler() const {
    return qobject_cast<BackHandler*>(_handler.data());
}

BackHandler* backHandlerOf(const QObject* routeItem) {
    if (!routeItem)
        return nullptr;
    const auto* attached =
        qobject_cast<RouteAttached*>(qmlAttachedPropertiesObject<Route>(routeItem, /*create*/ false));
    return attached ? attached->backHandler() : nullptr;
}

} // namespace kivo
