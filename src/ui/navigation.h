#pragma once

#include "ui/router.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kivo {

// The window's router, reachable from every screen and from C++ launchers:
// Navigation.navigator.push(Route.Login, properties), Navigation.back(). Main.qml
// registers its Navigator here when it starts.
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(kivo::Router* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
public:
    // One for the process, shared by every engine, so that C++ launchers reach the same
    // navigator as QML.
    static Navigation* instance();
    static Navigation* create(QQmlEngine*, QJSEngine*);

    Router* navigator() const { return _navigator; }
    void setNavigator(Router* navigator);
    // Back: the top route's back handler decides, otherwise it is popped.
    Q_INVOKABLE void back();
    // Pushes a screen of the route table with its initial properties. Null without a
    // navigator (tools, controller tests) or when the route cannot be built.
    QQuickItem* push(RouteId route, const QVariantMap& properties = {});

signals:
    void navigatorChanged();

private:
    Navigation() = default;
    QPointer<Router> _navigator;
};

} // namespace kivo
