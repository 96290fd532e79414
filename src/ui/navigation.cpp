#include "ui/navigation.h"

namespace kivo {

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
