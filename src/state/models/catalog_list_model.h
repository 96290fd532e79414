#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <functional>

namespace kivo {

// What the catalogue models share: a count, the favourite mark of each row read from
// the state, and the rows of each raw key, so that a favourite toggle changes one row.
// A new catalogue resets the model; nothing else does.
class CatalogListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using FavoriteLookup = std::function<bool(const QString& rawKey)>;

    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    void setFavoriteLookup(FavoriteLookup lookup) { _isFavorite = std::move(lookup); }
    // The favourite mark of these raw keys may have changed: dataChanged for their rows.
    void favoritesChanged(const QSet<QString>& rawKeys);
    // The row of the first item with this raw key, -1 when there is none.
    Q_INVOKABLE int rowOf(const QString& rawKey) const;

signals:
    void countChanged();

protected:
    virtual QString rawKeyAt(int row) const = 0;
    virtual int favoriteRole() const = 0;
    bool isFavorite(const QString& rawKey) const { return _isFavorite && _isFavorite(rawKey); }
    // Call inside a reset: the row index is rebuilt when first needed (most catalogues
    // are replaced before anyone toggles a favourite in them).
    void forgetRowIndex() { _indexed = false; }

private:
    void indexRows() const;

    FavoriteLookup _isFavorite;
    mutable QHash<QString, QList<int>> _rowsByKey;
    mutable bool _indexed = false;
};

} // namespace kivo
