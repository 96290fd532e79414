#include "ui/navigation.h"

#include <QJSEngine>

namespace kivo {

Navigation* Navigation::instance() {
    static Navigation* const navigation = new Navigation;
    return navigation;
}

Navigation* Navigation::create(QQmlEngine*, QJSEngine*) {
    Navigation* const navigation = instance();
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

} // namespace kivo
