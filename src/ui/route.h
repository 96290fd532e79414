#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <span>

namespace kivo {

// Whatever decides about Back on a route: the route's controller. Returns true when it
// dealt with Back itself (closed a box, walked to the rail), false when the route may close.
class BackHandler {
public:
    virtual ~BackHandler() = default;
    virtual bool handleBack() = 0;
};

class RouteAttached;

// The screens of the product, named once for C++ and QML (Route.Home, Route.Player):
// the pages of the rail, which the shell shows beside it, and the screens pushed over
// whatever is shown. On a route's root item `Route.backHandler: controller` names the
// controller that takes Back first. QML sees the values unscoped, so they are capitalised.
class Route : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Route names the screens and offers Route.backHandler")
    QML_ATTACHED(RouteAttached)
public:
    enum class Id {
        // The pages of the rail.
        Search,
        Home,
        Live,
        Guide,
        Movies,
        Series,
        Favorites,
        Settings,
        // The bottom route: splash, update, first account or the shell, as the state says.
        Root,
        // Pushed screens.
        Login,
        MovieDetails,
        SeriesDetails,
        Player,
        // A component the view hands in itself (tests' stand-in screens).
        Custom,
    };
    Q_ENUM(Id)

    // Where a route is shown: beside the rail as one of its pages, or on the stack.
    enum class Place { Rail, Stack };
    Q_ENUM(Place)

    static RouteAttached* qmlAttachedProperties(QObject* object);
};

using RouteId = Route::Id;

// Everything the product knows about one route. The rail shows its routes in the
// table's order; the label and icon only matter there.
struct RouteInfo {
    RouteId id;
    Route::Place place;
    // The QML file, as the module places it.
    QUrl source;
    QString label;
    QString icon;
    // What a page shared by several rail entries lists ("movie", "series"), handed to it
    // as its `kind`; empty for the others.
    QString kind;
};

// The one table of routes: one row for each Route::Id but Custom.
std::span<const RouteInfo> routeTable();
// The row of a route; none for Custom.
std::optional<RouteInfo> routeInfo(RouteId id);

// Route.backHandler on a route's root item.
class RouteAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // A QObject that implements BackHandler; anything else is refused with a warning.
    Q_PROPERTY(QObject* backHandler READ backHandlerObject WRITE setBackHandler NOTIFY backHandlerChanged)
public:
    explicit RouteAttached(QObject* parent) : QObject(parent) {}

    QObject* backHandlerObject() const { return _handler; }
    void setBackHandler(QObject* handler);
    BackHandler* backHandler() const;

signals:
    void backHandlerChanged();

private:
    QPointer<QObject> _handler;
};

// The back handler a route's root item names, or none.
BackHandler* backHandlerOf(const QObject* routeItem);

} // namespace kivo

Q_DECLARE_INTERFACE(kivo::BackHandler, "kivo.BackHandler")
