#pragma once

#include "state/app_state.h" // complete: a bindable property's interface names its type

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// What every screen's controller shares: the application state it reads, set by its view
// (`state: AppScope.state`) or by a test. A new state is followed before anyone hears of
// it: the ties to the old one go, followState ties the controller to the new one and
// refreshes what it shows, and only then does stateChanged go out, so a binding that
// reads the controller on that signal sees the new state's values.
//
// The state is a bindable property: a QML binding on it is installed in the property
// itself and never calls setState, so the following hangs on the property's change
// notification, which either way of setting it reaches.
class ScreenController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(kivo::AppState* state READ state WRITE setState NOTIFY stateChanged BINDABLE bindableState)
public:
    using QObject::QObject;

    AppState* state() const { return _state; }
    void setState(AppState* state) { _stateProperty.setValue(state); }
    QBindable<AppState*> bindableState() { return &_stateProperty; }

signals:
    void stateChanged();

protected:
    // Ties the controller to `_state` (none is a state too: the controller shows nothing)
    // and refreshes what it shows. The connections from the state and from its parts to
    // the controller are dropped before this when the state changes.
    virtual void followState() {}

    // The state followed; none once it is gone.
    QPointer<AppState> _state;

private:
    void _stateSet();
    void _leave(AppState& old);

    Q_OBJECT_BINDABLE_PROPERTY(ScreenController, AppState*, _stateProperty, &ScreenController::_stateSet)
};

} // namespace kivo
