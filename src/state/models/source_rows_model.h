#pragma once

#include "state/models/row_list_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// A short, chosen selection of another model's rows (search matches, the first rows of
// a catalogue), in the order given. Its roles are the source's, read through, so a
// favourite mark or a now-playing title that changes in the source changes here too.
// A new selection comes in row by row. Rows inserted into or removed from the source
// (a catalogue reload that added or dropped items) move the selection along with them,
// dropping only the rows that went; a reset or a reordering of the source clears it.
// Either way the owner is told to choose again (sourceShapeChanged).
class SourceRowsModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages create their selections.")
public:
    using RowListModel::RowListModel;

    QAbstractItemModel* sourceModel() const { return _source; }
    void setSourceModel(QAbstractItemModel* source);
    const QList<int>& sourceRows() const { return _rows; }
    void setSourceRows(const QList<int>& rows);
    // The source row shown at `row`, -1 when out of range.
    Q_INVOKABLE int sourceRow(int row) const { return row >= 0 && row < _rows.size() ? _rows.at(row) : -1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // The source was reset or gained, lost or moved rows.
    void sourceShapeChanged();

private:
    void _sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void _sourceShapeChanged();
    void _sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void _sourceRowsRemoved(const QModelIndex& parent, int first, int last);

    QPointer<QAbstractItemModel> _source;
    QList<int> _rows;
};

} // namespace kivo
