#pragma once

#include "state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kivo {

// Hands the one application state to every screen: AppScope.state in QML, typed
// AppState. A binding re-evaluates when the property it reads notifies (each property
// of the state and of its parts has its own signal); a handler that reads it once does
// not subscribe.
class AppScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(kivo::AppState* state READ state NOTIFY stateChanged)
public:
    // The entry routine installs the one AppState before the interface is loaded;
    // screen tests install their own on a temporary database.
    static void install(AppState* state);
    static AppScope* create(QQmlEngine*, QJSEngine*);
    static AppScope* instance();

    AppState* state() const { return _state; }

signals:
    void stateChanged();

private:
    // Private, so that QML uses create() and every engine shares the one scope.
    AppScope() = default;
    QPointer<AppState> _state;
};

} // namespace kivo
