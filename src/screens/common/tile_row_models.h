#pragma once

#include "data/iptv_models.h"
#include "state/models/row_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace kivo {

// One poster of a row: a movie or a series, by its raw key.
struct PosterTile {
    QString rawKey;
    QString title;
    QString posterUrl;
    bool operator==(const PosterTile&) const = default;

    static PosterTile of(const VodMovieItem& movie);
    static PosterTile of(const SeriesItem& series);
};

// A short row of poster cards (favourite or sample movies and series), changing row by row.
class PosterTilesModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages create their poster rows.")
public:
    enum Role {
        RawKeyRole = Qt::UserRole + 1,
        TitleRole,
        PosterUrlRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<PosterTile>& tiles() const { return _tiles; }
    void setTiles(const QList<PosterTile>& tiles);

private:
    QList<PosterTile> _tiles;
};

} // namespace kivo
