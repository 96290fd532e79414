#include "state/app_scope.h"

#include <QJSEngine>

namespace kivo {

AppScope* AppScope::instance() {
    // Lives for the whole run, like the state it hands out.
    static AppScope* const scope = new AppScope;
    return scope;
}

void AppScope::install(AppState* state) {
    AppScope* const scope = instance();
    if (scope->_state != state) {
        scope->_state = state;
        emit scope->stateChanged();
    }
}

AppScope* AppScope::create(QQmlEngine*, QJSEngine*) {
    AppScope* const scope = instance();
    QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
    return scope;
}

} // namespace kivo
