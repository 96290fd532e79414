#pragma once

#include "ui/route.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// The routes on the stack, bottom first, as rows a view renders: what to build (a QML
// file or a component the view handed in) and with which initial properties. It knows
// nothing of items; the view builds one per row.
class RouteStack : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { RouteRole = Qt::UserRole + 1, SourceRole, ComponentRole, PropertiesRole };

    struct Entry {
        RouteId route = RouteId::Custom;
        QUrl source;
        QPointer<QQmlComponent> component;
        QVariantMap properties;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    const Entry& at(qsizetype level) const { return _entries.at(level); }
    void append(Entry entry);
    void removeAt(qsizetype level);

private:
    QList<Entry> _entries;
};

// The root navigator: owns the stack of full-screen routes that Navigator.qml renders,
// one focus scope per route, only the top one shown. Screens are pushed by route; the
// table in route.h says which QML file that is. Back asks the top route's back handler
// (Route.backHandler) first and pops when it declines; the bottom route never pops.
// When a route closes, the one below takes the focus back where the user left it.
class Router : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(kivo::Route::Id currentRouteId READ currentRouteId NOTIFY depthChanged)
    // The top route's root item; null while it is not built.
    Q_PROPERTY(QQuickItem* currentRoute READ currentRoute NOTIFY currentRouteChanged)
    Q_PROPERTY(kivo::RouteStack* stack READ stack CONSTANT)
public:
    explicit Router(QQuickItem* parent = nullptr);

    int depth() const { return int(_stack.size()); }
    RouteId currentRouteId() const;
    QQuickItem* currentRoute() const;
    RouteStack* stack() { return &_stack; }

    // Pushes a screen of the table with its initial properties and returns its root item:
    // null without a view to build it, when it cannot be built (nothing is pushed then),
    // or for a page of the rail, which the shell shows and which is never pushed.
    Q_INVOKABLE QQuickItem* push(kivo::Route::Id route, const QVariantMap& properties = {});
    // A component the view hands in (the tests' stand-in screens) as a route of its own.
    Q_INVOKABLE QQuickItem* pushComponent(QQmlComponent* component, const QVariantMap& properties = {});
    // The top route gives way to another; on an empty stack this is a push.
    Q_INVOKABLE QQuickItem* replace(kivo::Route::Id route, const QVariantMap& properties = {});
    // Closes the top route; false for the bottom one, which stays.
    Q_INVOKABLE bool pop();
    // Back: the top route's handler decides, otherwise the route is popped.
    Q_INVOKABLE void back();

    // The view reports the item it built for a level (null when it could not build it).
    Q_INVOKABLE void routeBuilt(int level, QQuickItem* item);

signals:
    void depthChanged();
    void currentRouteChanged();

private:
    QQuickItem* _push(RouteStack::Entry entry);

    RouteStack _stack;
    // The root item of each level, as the view built it.
    QList<QPointer<QQuickItem>> _items;
    // Whether the view answered for the level being pushed.
    bool _answered = false;
};

} // namespace kivo
