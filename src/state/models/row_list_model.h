#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>

namespace kivo {

// A list model over a QList of values that changes row by row: a new list is brought in
// with removals, moves, inserts and dataChanged for rows whose value differs, so views
// keep their focus and scroll position. Meant for short lists (favourites, history, a
// channel's programmes): the work grows with the square of the length.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    template <typename T, typename KeyOf>
    void replaceRows(QList<T>& rows, const QList<T>& target, KeyOf keyOf) {
        const int before = static_cast<int>(rows.size());
        QSet<decltype(keyOf(target.first()))> wanted;
        for (const T& value : target)
            wanted.insert(keyOf(value));
        for (int row = static_cast<int>(rows.size()) - 1; row >= 0; --row) {
            if (!wanted.contains(keyOf(rows.at(row))))
                removeRow(rows, row);
        }
        for (int i = 0; i < target.size(); ++i) {
            const auto key = keyOf(target.at(i));
            int found = -1;
            for (int j = i; j < rows.size(); ++j) {
                if (keyOf(rows.at(j)) == key) {
                    found = j;
                    break;
                }
            }
            if (found < 0) {
                beginInsertRows({}, i, i);
                rows.insert(i, target.at(i));
                endInsertRows();
                continue;
            }
            if (found != i) {
                beginMoveRows({}, found, found, {}, i);
                rows.move(found, i);
                endMoveRows();
            }
            if (!(rows.at(i) == target.at(i))) {
                rows[i] = target.at(i);
                emit dataChanged(index(i), index(i));
            }
        }
        // Left-over duplicates of keys the target holds fewer times.
        for (int row = static_cast<int>(rows.size()) - 1; row >= target.size(); --row)
            removeRow(rows, row);
        if (rows.size() != before)
            emit countChanged();
    }

private:
    template <typename T> void removeRow(QList<T>& rows, int row) {
        beginRemoveRows({}, row, row);
        rows.removeAt(row);
        endRemoveRows();
    }
};

} // namespace kivo
