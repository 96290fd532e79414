/*
 * Keeps one process-wide link to the window's router and forwards back and push to it; without a
 * router both do nothing.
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
    // Otherwise an engine would own the object and could delete it while C++ callers still use it.
    QJSEngine::setObjectOwnership(navigation, QJSEngine::CppOwnership);
    return navigation;
}

void Navigation::setNavigator(Router* navigator) {
    if (_navigator != navigator) {
        _navigator = navigator;
        emit navigatorChanged();
    }
}

void Navigation::back() {
    if (_navigator)
        _navigator->back();
}

QQuickItem* Navigation::push(RouteId route, const QVariantMap& properties) {
    return _navigator ? _navigator->push(route, properties) : nullptr;
}

} // namespace kivo
