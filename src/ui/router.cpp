/*
 * Keeps the navigation stack in two lists that run in step: the rows a view renders and the root
 * item built for each row. A push adds an empty item slot and then the row; the view builds the
 * item while the row is inserted and reports it through routeBuilt, which fills the slot. Closing
 * a route drops its slot first and its row second. Back goes to the top route's handler before it
 * leads to a pop.
 */
#include "ui/router.h"

#include "ui/ui_log.h"

namespace kivo {

int RouteStack::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant RouteStack::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& entry = _entries.at(index.row());
    switch (role) {
    case RouteRole:
        return QVariant::fromValue(entry.route);
    case SourceRole:
        return entry.source;
    case ComponentRole:
        return QVariant::fromValue(entry.component.data());
    case PropertiesRole:
        return entry.properties;
    default:
        return {};
    }
}

QHash<int, QByteArray> RouteStack::roleNames() const {
    return {{RouteRole, "route"},
            {SourceRole, "source"},
            {ComponentRole, "component"},
            {PropertiesRole, "properties"}};
}

void RouteStack::append(Entry entry) {
    const int row = int(_entries.size());
    beginInsertRows({}, row, row);
    _entries.append(std::move(entry));
    endInsertRows();
}

// The level must exist; callers check the stack's size first.
void RouteStack::removeAt(qsizetype level) {
    beginRemoveRows({}, int(level), int(level));
    _entries.removeAt(level);
    endRemoveRows();
}

Router::Router(QQuickItem* parent) : QQuickItem(parent) {
    // Keys and focus stay inside the navigator, as with a FocusScope.
    setFlag(ItemIsFocusScope);
}

RouteId Router::currentRouteId() const {
    // Custom stands for an empty stack as well as for a pushed component; depth tells the two
    // apart.
    return _stack.isEmpty() ? RouteId::Custom : _stack.at(_stack.size() - 1).route;
}

QQuickItem* Router::currentRoute() const {
    return _items.isEmpty() ? nullptr : _items.last().data();
}

QQuickItem* Router::push(RouteId route, const QVariantMap& properties) {
    const std::optional<RouteInfo> info = routeInfo(route);
    // Home is refused because its place is the rail, Custom because the table has no row for it.
    if (!info || info->place != Route::Place::Stack) {
        qCWarning(lcUi) << "Router: cannot push" << route << "(a page of the rail, or no screen of its own)";
        return nullptr;
    }
    return _push({.route = route, .source = info->source, .component = nullptr, .properties = properties});
}

QQuickItem* Router::pushComponent(QQmlComponent* component, const QVariantMap& properties) {
    if (!component) {
        qCWarning(lcUi) << "Router: no component to push";
        return nullptr;
    }
    return _push({.route = RouteId::Custom, .source = {}, .component = component, .properties = properties});
}

QQuickItem* Router::replace(RouteId route, const QVariantMap& properties) {
    if (_stack.isEmpty())
        return push(route, properties);
    // The new route is built over the old one first, so that a route that cannot be
    // built leaves the stack as it was.
    const qsizetype before = _stack.size();
    QQuickItem* const item = push(route, properties);
    // An unchanged size means the push was refused or undone. Otherwise, with two routes before,
    // the new one sits at level 2 and the old one at level 1; removing level 1 moves the new route
    // down into its place.
    if (_stack.size() == before)
        return nullptr;
    _items.removeAt(before - 1);
    _stack.removeAt(before - 1);
    emit depthChanged();
    return item;
}

bool Router::pop() {
    if (_stack.size() <= 1)
        return false;
    // The slot goes before the row, so code that runs on the row's removal already finds the route
    // below as the current one.
    _items.removeLast();
    _stack.removeAt(_stack.size() - 1);
    emit depthChanged();
    emit currentRouteChanged();
    return true;
}

void Router::back() {
    if (_stack.isEmpty())
        return;
    // Without a handler, or when it declines, the route is popped; on the bottom route that pop
    // does nothing.
    if (BackHandler* const handler = backHandlerOf(currentRoute()); handler && handler->handleBack())
        return;
    pop();
}

void Router::routeBuilt(int level, QQuickItem* item) {
    // A report for a level that is no longer on the stack is dropped. A null item still counts as
    // an answer, which is how _push learns that building failed.
    if (level < 0 || level >= _items.size())
        return;
    _items[level] = item;
    _answered = true;
    if (level == _items.size() - 1)
        emit currentRouteChanged();
}

QQuickItem* Router::_push(RouteStack::Entry entry) {
    const qsizetype level = _stack.size();
    // The slot must exist before the row is appended, because routeBuilt arrives during the append
    // and rejects levels without one. Clearing the flag keeps an earlier answer from counting for
    // this push.
    _items.append(nullptr);
    _answered = false;
    // A view builds the route's item while the row is inserted and answers at once.
    _stack.append(std::move(entry));
    // Only an answer of null undoes the push. With no answer at all the route stays, null is
    // returned, and a later routeBuilt can still fill the slot.
    if (_answered && !_items.at(level)) {
        _items.removeLast();
        _stack.removeAt(level);
        return nullptr;
    }
    emit depthChanged();
    emit currentRouteChanged();
    return _items.at(level);
}

} // namespace kivo
