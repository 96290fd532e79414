#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kivo {

// Hands the one application state to every screen: AppScope.state in QML. Bindings on
// its properties re-evaluate on every change notification (the subscribing read); a
// handler that reads it once does not subscribe.
class AppScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* state READ state NOTIFY stateChanged)
public:
    // The entry routine installs the one AppState before the interface is loaded; screen
    // tests install a stand-in with the same properties.
    static void install(QObject* state);
    static AppScope* create(QQmlEngine*, QJSEngine*);
    static AppScope* instance();

    QObject* state() const { return _state; }

signals:
    void stateChanged();

private:
    // Private, so that QML uses create() and every engine shares the one scope.
    AppScope() = default;
    QPointer<QObject> _state;
};

} // namespace kivo
