/*
 * Copies the rail's rows out of the shared route table once, at construction, and serves them to
 * views as a flat list. The copies do not change afterwards, so the model sends no row or data
 * change signals.
 */
#include "ui/rail_model.h"

#include <QCoreApplication>

namespace kivo {

RailModel::RailModel(QObject* parent) : QAbstractListModel(parent) {
    for (const RouteInfo& route : routeTable()) {
        if (route.place == Route::Place::Rail)
            _pages.append(route);
    }
}

int RailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_pages.size());
}

QVariant RailModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RouteInfo& page = _pages.at(index.row());
    switch (role) {
    case PageRole:
        return QVariant::fromValue(page.id);
    case LabelRole:
        // Translated on each read. The context must match the one the route table marks its labels
        // with, or the lookup finds nothing and the English text shows.
        return QCoreApplication::translate("kivo::Route", page.label.toUtf8().constData());
    case IconRole:
        return page.icon;
    case KindRole:
        return page.kind;
    case SourceRole:
        return page.source;
    case NameRole:
        // The label as written, whatever the language: names the button for tests and tools.
        return page.label;
    default:
        return {};
    }
}

QHash<int, QByteArray> RailModel::roleNames() const {
    return {{PageRole, "page"},
            {LabelRole, "label"},
            {IconRole, "icon"},
            {KindRole, "kind"},
            {SourceRole, "source"},
            {NameRole, "name"}};
}

int RailModel::rowOf(RouteId page) const {
    // Rows count rail pages in table order: Search gives 0, Settings 7, and Player, a stack route,
    // -1.
    for (qsizetype row = 0; row < _pages.size(); ++row) {
        if (_pages.at(row).id == page)
            return int(row);
    }
    return -1;
}

} // namespace kivo
