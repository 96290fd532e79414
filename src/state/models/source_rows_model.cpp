/*
 * Shows chosen rows of another model by keeping just their row numbers and reading the data
 * through them. Those numbers go stale whenever the source changes shape, so the handlers shift,
 * drop or clear them. Each handler emits sourceShapeChanged last, when the numbers have settled
 * and the owner can safely set a new selection.
 */
#include "state/models/source_rows_model.h"

namespace kivo {

void SourceRowsModel::setSourceModel(QAbstractItemModel* source) {
    if (source == _source)
        return;
    if (_source)
        disconnect(_source, nullptr, this, nullptr);
    // The old numbers mean nothing in the new source, so they go in the same reset that swaps it.
    // A null source leaves the model empty and unconnected.
    beginResetModel();
    _source = source;
    _rows.clear();
    endResetModel();
    emit countChanged();
    if (!_source)
        return;
    connect(_source, &QAbstractItemModel::dataChanged, this, &SourceRowsModel::_sourceDataChanged);
    connect(_source, &QAbstractItemModel::modelReset, this, &SourceRowsModel::_sourceShapeChanged);
    connect(_source, &QAbstractItemModel::layoutChanged, this, &SourceRowsModel::_sourceShapeChanged);
    connect(_source, &QAbstractItemModel::rowsInserted, this, &SourceRowsModel::_sourceRowsInserted);
    connect(_source, &QAbstractItemModel::rowsRemoved, this, &SourceRowsModel::_sourceRowsRemoved);
    connect(_source, &QAbstractItemModel::rowsMoved, this, &SourceRowsModel::_sourceShapeChanged);
}

void SourceRowsModel::setSourceRows(const QList<int>& rows) {
    // The row number is its own key: going from 4, 9, 2 to 9, 2, 7 removes the first row and
    // inserts one at the end, leaving the other two untouched.
    replaceRows(_rows, rows, [](int row) { return row; });
}

int SourceRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant SourceRowsModel::data(const QModelIndex& index, int role) const {
    if (!_source || !index.isValid() || index.model() != this || index.row() >= _rows.size())
        return {};
    return _source->data(_source->index(_rows.at(index.row()), 0), role);
}

QHash<int, QByteArray> SourceRowsModel::roleNames() const {
    return _source ? _source->roleNames() : QHash<int, QByteArray>{};
}

void SourceRowsModel::_sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QList<int>& roles) {
    // Selections are short: look at each row rather than keep a reverse index.
    for (int row = 0; row < _rows.size(); ++row) {
        // The selection need not be sorted or contiguous, so matches are reported singly. With 4,
        // 9, 2 selected, a change to source rows 3 to 5 touches shown row 0 alone.
        if (_rows.at(row) >= topLeft.row() && _rows.at(row) <= bottomRight.row())
            emit dataChanged(index(row), index(row), roles);
    }
}

void SourceRowsModel::_sourceShapeChanged() {
    // The source rows no longer mean what they did: nothing may read through them.
    if (!_rows.isEmpty()) {
        beginResetModel();
        _rows.clear();
        endResetModel();
        emit countChanged();
    }
    emit sourceShapeChanged();
}

void SourceRowsModel::_sourceRowsInserted(const QModelIndex& parent, int first, int last) {
    if (parent.isValid())
        return;
    const int added = last - first + 1;
    for (int& row : _rows) {
        // Items at or below the insertion point move down: inserting source rows 3 and 4 turns 1,
        // 5 into 1, 7. The same items stay on show, so views need no signal.
        if (row >= first)
            row += added;
    }
    emit sourceShapeChanged();
}

void SourceRowsModel::_sourceRowsRemoved(const QModelIndex& parent, int first, int last) {
    if (parent.isValid())
        return;
    const int removed = last - first + 1;
    const qsizetype before = _rows.size();
    // Walking backwards keeps the positions still to visit unchanged by removeAt. With 1, 4, 8
    // selected, removing source rows 3 to 5 turns 8 into 5, drops 4 and keeps 1.
    for (int row = static_cast<int>(_rows.size()) - 1; row >= 0; --row) {
        if (_rows.at(row) < first)
            continue;
        if (_rows.at(row) > last) {
            _rows[row] -= removed;
            continue;
        }
        beginRemoveRows({}, row, row);
        _rows.removeAt(row);
        endRemoveRows();
    }
    if (_rows.size() != before)
        emit countChanged();
    emit sourceShapeChanged();
}

} // namespace kivo
