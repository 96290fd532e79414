#pragma once

#include "data/iptv_models.h"
#include "state/models/row_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <utility>

namespace kivo {

// A short row of channel cards picked from the catalogue (favourite channels, a sample of
// the catalogue), with what is on now. A new list changes only the rows that differ, and
// a guide that arrives changes the now role in place, so a focused card keeps its focus.
class ChannelTilesModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages create their channel rows.")
public:
    enum Role {
        StreamIdRole = Qt::UserRole + 1,
        RawKeyRole, // "live:" + streamId
        TitleRole,  // the channel's name
        LogoUrlRole,
        NowTitleRole, // empty when nothing is on
    };
    Q_ENUM(Role)
    using NowLookup = std::function<std::optional<EpgProgramItem>(const LiveChannelItem&)>;

    using RowListModel::RowListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<LiveChannelItem>& channels() const { return _channels; }
    void setChannels(const QList<LiveChannelItem>& channels);
    void setNowLookup(NowLookup lookup) { _now = std::move(lookup); }
    // The guide or the present moment changed: the now role of every row.
    void guideChanged();

private:
    QList<LiveChannelItem> _channels;
    NowLookup _now;
};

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
