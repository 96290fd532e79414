#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kivo {

// The root navigator, reachable from every screen: Navigation.navigator.push(url, properties),
// Navigation.back(). Main.qml registers its Navigator here when it starts.
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
public:
    // One for the process, shared by every engine, so that C++ launchers reach the same
    // navigator as QML.
    static Navigation* instance();
    static Navigation* create(QQmlEngine*, QJSEngine*);

    QQuickItem* navigator() const { return _navigator; }
    void setNavigator(QQuickItem* navigator);
    // Back: the top route decides (handleBack), otherwise it is popped.
    Q_INVOKABLE void back();
    // Pushes a full-screen route (the URL of a QML file) with its initial properties.
    // Null without a navigator (tools, controller tests) or when the route cannot be built.
    QQuickItem* push(const QString& url, const QVariantMap& properties = {});

signals:
    void navigatorChanged();

private:
    Navigation() = default;
    QPointer<QQuickItem> _navigator;
};

} // namespace kivo
