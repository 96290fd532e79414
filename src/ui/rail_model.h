#pragma once

#include "ui/route.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// The navigation rail: the pages of the route table, in its order, each with the page's
// route, label, icon, kind (what a shared page lists) and QML file.
class RailModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { PageRole = Qt::UserRole + 1, LabelRole, IconRole, KindRole, SourceRole, NameRole };

    explicit RailModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qsizetype size() const { return _pages.size(); }
    const RouteInfo& at(qsizetype row) const { return _pages.at(row); }
    // The row of a page; -1 when the rail does not show it.
    int rowOf(RouteId page) const;

private:
    QList<RouteInfo> _pages;
};

} // namespace kivo
