#pragma once

#include <QProperty>

namespace kivo {

// Sends an object's change signal for one of its bindable properties through a
// property notifier. Qt 6.4 emits the signal given to Q_OBJECT_BINDABLE_PROPERTY at
// once, even inside a PropertyUpdateGroup; a notifier is an observer of the property,
// and the group holds observers back until it ends (then each fires once). Declare
// the property without a signal and this notifier after it:
//     Q_OBJECT_BINDABLE_PROPERTY(Part, bool, _loading)
//     QPropertyNotifier _loadingSignal = signalOnChange(_loading, this, &Part::loadingChanged);
template <typename Property, typename Owner>
QPropertyNotifier signalOnChange(Property& property, Owner* owner, void (Owner::*signal)()) {
    return property.addNotifier([owner, signal] { (owner->*signal)(); });
}

} // namespace kivo
