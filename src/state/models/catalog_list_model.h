#pragma once

#include "state/models/row_list_model.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <utility>

namespace kivo {

// What the catalogue models share: a count, the favourite mark of each row read from
// the state, and the rows of each raw key, so that a favourite toggle changes one row.
// A new catalogue changes only the rows that differ (see replaceRows); nothing resets it.
// A short row picked from the catalogue may instead follow its items by key (the
// replaceRows of RowListModel), so a focused card keeps its item when the row reorders.
class CatalogListModel : public RowListModel {
    Q_OBJECT
public:
    using FavoriteLookup = std::function<bool(const QString& rawKey)>;

    using RowListModel::RowListModel;

    void setFavoriteLookup(FavoriteLookup lookup) { _isFavorite = std::move(lookup); }
    // The favourite mark of these raw keys may have changed: dataChanged for their rows.
    void favoritesChanged(const QSet<QString>& rawKeys);
    // The row of the first item with this raw key, -1 when there is none.
    Q_INVOKABLE int rowOf(const QString& rawKey) const;

protected:
    using RowListModel::replaceRows; // by key, for short rows
    virtual QString rawKeyAt(int row) const = 0;
    virtual int favoriteRole() const = 0;
    bool isFavorite(const QString& rawKey) const { return _isFavorite && _isFavorite(rawKey); }
    // Call inside a reset: the row index is rebuilt when first needed (most catalogues
    // are replaced before anyone toggles a favourite in them).
    void forgetRowIndex() { _indexed = false; }

    // Brings in a new list as a provider's reload usually changes it: the rows before
    // and after the changed stretch stay as they are, rows inside it that differ get
    // dataChanged, and rows added or gone are inserted or removed at the stretch's end.
    // A view keeps its current row and scroll position; the work is one comparison per
    // row, and the model ends up sharing the new list.
    template <typename T> void replaceRows(QList<T>& rows, const QList<T>& target) {
        const qsizetype before = rows.size();
        const qsizetype common = std::min(before, target.size());
        qsizetype head = 0;
        while (head < common && rows.at(head) == target.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < common - head && rows.at(before - 1 - tail) == target.at(target.size() - 1 - tail))
            ++tail;
        const qsizetype oldMiddle = before - head - tail;
        const qsizetype newMiddle = target.size() - head - tail;
        const qsizetype overlap = std::min(oldMiddle, newMiddle);
        QList<std::pair<int, int>> changed; // runs of rows whose value differs
        for (qsizetype i = head; i < head + overlap; ++i) {
            if (rows.at(i) == target.at(i))
                continue;
            if (!changed.isEmpty() && changed.last().second == i - 1)
                changed.last().second = static_cast<int>(i);
            else
                changed.append({static_cast<int>(i), static_cast<int>(i)});
        }
        const int edge = static_cast<int>(head + overlap);
        // The rows around an insertion or removal keep their old values until it is
        // done; the rows that differ change after it, with their dataChanged.
        if (oldMiddle > newMiddle) {
            beginRemoveRows({}, edge, static_cast<int>(head + oldMiddle - 1));
            if (changed.isEmpty())
                rows = target;
            else
                rows.remove(edge, oldMiddle - newMiddle);
            forgetRowIndex();
            endRemoveRows();
        } else if (newMiddle > oldMiddle) {
            beginInsertRows({}, edge, static_cast<int>(head + newMiddle - 1));
            if (changed.isEmpty())
                rows = target;
            else
                rows = rows.first(edge) + target.mid(edge, newMiddle - oldMiddle) + rows.sliced(edge);
            forgetRowIndex();
            endInsertRows();
        }
        // Rows equal to the new ones stay as they are: they may be a kept catalogue's, whose
        // texts live in its file's pages, where the new ones take fresh memory.
        if (!changed.isEmpty() || oldMiddle != 0 || newMiddle != 0)
            rows = target;
        if (!changed.isEmpty())
            forgetRowIndex();
        for (const auto& [first, last] : changed)
            emit dataChanged(index(first), index(last));
        if (rows.size() != before)
            emit countChanged();
    }

private:
    void indexRows() const;

    FavoriteLookup _isFavorite;
    mutable QHash<QString, QList<int>> _rowsByKey;
    mutable bool _indexed = false;
};

} // namespace kivo
