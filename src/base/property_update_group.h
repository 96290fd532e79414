#pragma once

#include <QProperty>

namespace kivo {

// Holds back the change signals of bindable properties (Q_OBJECT_BINDABLE_PROPERTY) set
// while it lives, and sends each once when it ends: a screen bound to several of them
// then never sees half of a change. Groups nest. On Qt 6.4 only observers wait (bindings,
// notifiers): a property's signal goes through signalOnChange (property_signal.h).
class PropertyUpdateGroup {
public:
    PropertyUpdateGroup() { Qt::beginPropertyUpdateGroup(); }
    ~PropertyUpdateGroup() { Qt::endPropertyUpdateGroup(); }
    PropertyUpdateGroup(const PropertyUpdateGroup&) = delete;
    PropertyUpdateGroup& operator=(const PropertyUpdateGroup&) = delete;
};

} // namespace kivo
