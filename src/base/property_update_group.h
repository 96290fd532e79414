#pragma once

#include <QProperty>

namespace kivo {

// Holds back what hangs on bindable properties (Q_OBJECT_BINDABLE_PROPERTY) set while it
// lives, and sends each once when it ends: a screen bound to several of them then never
// sees half of a change. Groups nest.
//
// Qt 6.4 holds back bindings and notifiers only: the change signal named in
// Q_OBJECT_BINDABLE_PROPERTY goes out the moment the value is set, group or not. A
// property whose signal must wait is declared without one and sends it through
// notifyAtGroupEnd.
class PropertyUpdateGroup {
public:
    PropertyUpdateGroup() { Qt::beginPropertyUpdateGroup(); }
    ~PropertyUpdateGroup() { Qt::endPropertyUpdateGroup(); }
    PropertyUpdateGroup(const PropertyUpdateGroup&) = delete;
    PropertyUpdateGroup& operator=(const PropertyUpdateGroup&) = delete;
};

// Sends `signal` of `object` each time `property` took a new value; inside a
// PropertyUpdateGroup, once at its end. Keep the notifier as long as the object.
template <typename Property, typename Object>
[[nodiscard]] QPropertyNotifier notifyAtGroupEnd(Property& property, Object* object,
                                                 void (Object::*signal)()) {
    return property.addNotifier([object, signal] { (object->*signal)(); });
}

} // namespace kivo
