/*
 * Narrows a source model to one category, to favourites, or to both at once. The setters change
 * the criteria inside a model reset, after which filterAcceptsRow judges the source rows afresh,
 * using the role numbers findRoles looked up by name.
 */
#include "state/models/category_filter_model.h"

namespace kivo {

CategoryFilterModel::CategoryFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(true);
    // count is simply rowCount(), so each signal that can change it must also announce it. A
    // setter's reset therefore emits countChanged before its own property signal.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &CategoryFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &CategoryFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &CategoryFilterModel::countChanged);
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, &CategoryFilterModel::findRoles);
}

void CategoryFilterModel::findRoles() {
    const QHash<int, QByteArray> roles =
        sourceModel() ? sourceModel()->roleNames() : QHash<int, QByteArray>();
    // A source without the name leaves -1. The catalogue models answer that role with an invalid
    // variant, which reads as "" or false, so an active filter then rejects every row.
    _categoryRole = roles.key("categoryId", -1);
    _favoriteRole = roles.key("isFavorite", -1);
}

void CategoryFilterModel::setCategoryId(const QString& categoryId) {
    if (categoryId == _categoryId)
        return;
    // One reset rather than a change per run of rows: the rows of a category lie spread
    // through the catalogue, and a view takes hundreds of small changes far more slowly.
    beginResetModel();
    _categoryId = categoryId;
    endResetModel();
    emit categoryIdChanged();
}

void CategoryFilterModel::setFavoritesOnly(bool favoritesOnly) {
    if (favoritesOnly == _favoritesOnly)
        return;
    beginResetModel();
    _favoritesOnly = favoritesOnly;
    endResetModel();
    emit favoritesOnlyChanged();
}

int CategoryFilterModel::sourceRow(int row) const {
    // An out-of-range row yields an invalid index, which maps to another invalid index, whose
    // row() is -1.
    return mapToSource(index(row, 0)).row();
}

bool CategoryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!_categoryId.isEmpty() && row.data(_categoryRole).toString() != _categoryId)
        return false;
    return !_favoritesOnly || row.data(_favoriteRole).toBool();
}

} // namespace kivo
