#pragma once

#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// Rows of a catalogue model in one category, or only the favourites. An empty
// categoryId keeps every category. The source rows keep their order; a favourite
// toggled while favouritesOnly is set leaves or joins at once.
class CategoryFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString categoryId READ categoryId WRITE setCategoryId NOTIFY categoryIdChanged)
    Q_PROPERTY(bool favoritesOnly READ favoritesOnly WRITE setFavoritesOnly NOTIFY favoritesOnlyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit CategoryFilterModel(QObject* parent = nullptr);

    QString categoryId() const { return _categoryId; }
    void setCategoryId(const QString& categoryId);
    bool favoritesOnly() const { return _favoritesOnly; }
    void setFavoritesOnly(bool favoritesOnly);
    int count() const { return rowCount(); }
    // The row in the source model of a row shown here, -1 when out of range.
    Q_INVOKABLE int sourceRow(int row) const;

signals:
    void categoryIdChanged();
    void favoritesOnlyChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void findRoles();

    int _categoryRole = -1;
    int _favoriteRole = -1;
    QString _categoryId;
    bool _favoritesOnly = false;
};

} // namespace kivo
