/*
 * Keeps the process-wide reference to the navigator item and calls its QML functions by name.
 * Until setNavigator has run, or once the item is destroyed, back does nothing and push returns
 * null.
 */
#include "ui/navigation.h"

#include <QJSEngine>

namespace kivo {

Navigation* Navigation::instance() {
    static Navigation* const navigation = new Navigation;
    return navigation;
}

Navigation* Navigation::create(QQmlEngine*, QJSEngine*) {
    Navigation* const navigation = instance();
    // Keeps an engine from deleting the object that other engines and C++ callers share.
    QJSEngine::setObjectOwnership(navigation, QJSEngine::CppOwnership);
    return navigation;
}

void Navigation::setNavigator(QQuickItem* navigator) {
    if (_navigator != navigator) {
        _navigator = navigator;
        emit navigatorChanged();
    }
}

void Navigation::back() {
    if (_navigator) {
        QMetaObject::invokeMethod(_navigator, "back");
    }
}

QQuickItem* Navigation::push(const QString& url, const QVariantMap& properties) {
    if (!_navigator)
        return nullptr;
    // Stays invalid if the call fails, which makes the result null.
    QVariant route;
    QMetaObject::invokeMethod(_navigator, "push", Q_RETURN_ARG(QVariant, route), Q_ARG(QVariant, url),
                              Q_ARG(QVariant, properties));
    return qobject_cast<QQuickItem*>(route.value<QObject*>());
}

} // namespace kivo
