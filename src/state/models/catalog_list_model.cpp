/*
 * Finds rows by raw key through a hash that is built on first use and serves until the index is
 * forgotten, so favourite changes and row look-ups need not scan the list.
 */
#include "state/models/catalog_list_model.h"

namespace kivo {

void CatalogListModel::favoritesChanged(const QSet<QString>& rawKeys) {
    indexRows();
    const QList<int> roles{favoriteRole()};
    for (const QString& key : rawKeys) {
        const auto rows = _rowsByKey.constFind(key);
        if (rows == _rowsByKey.cend())
            continue;
        for (const int row : *rows)
            emit dataChanged(index(row), index(row), roles);
    }
}

int CatalogListModel::rowOf(const QString& rawKey) const {
    indexRows();
    const auto rows = _rowsByKey.constFind(rawKey);
    return rows == _rowsByKey.cend() ? -1 : rows->first();
}

void CatalogListModel::indexRows() const {
    if (_indexed)
        return;
    _indexed = true;
    _rowsByKey.clear();
    const int rows = rowCount();
    _rowsByKey.reserve(rows);
    // Rows are added in ascending order, so rowOf's first() is the topmost row of a repeated key.
    for (int row = 0; row < rows; ++row)
        _rowsByKey[rawKeyAt(row)].append(row);
}

} // namespace kivo
