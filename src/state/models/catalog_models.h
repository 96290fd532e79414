#pragma once

#include "data/iptv_models.h"
#include "state/models/catalog_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

namespace kivo {

// Live channels with the favourite mark and what is on now and next: the active
// catalogue's (the state's model) or a short row picked from it (a page's favourite
// channels, a sample of the catalogue). A guide that arrives changes the now/next roles
// of every row, in one dataChanged.
class ChannelListModel : public CatalogListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The state and the pages create the channel models.")
public:
    // How a new list comes in. The catalogue's long list changes in the stretch a reload
    // changed; a picked row follows its channels by stream id, so a focused card keeps its
    // channel when the row reorders. (The pages give their picked rows no favourite
    // lookup, as their cards show no mark: there the mark reads false.)
    enum class Rows { Catalogue, Picked };
    enum Role {
        StreamIdRole = Qt::UserRole + 1,
        RawKeyRole, // "live:" + streamId
        TitleRole,  // the channel's name
        LogoUrlRole,
        CategoryIdRole,
        CategoryNameRole,
        StreamUrlRole,
        EpgChannelIdRole,
        IsFavoriteRole,
        NowTitleRole,  // empty when nothing is on
        NextTitleRole, // empty when nothing follows
    };
    Q_ENUM(Role)
    using NowNext = std::pair<std::optional<EpgProgramItem>, std::optional<EpgProgramItem>>;
    using GuideLookup = std::function<NowNext(const LiveChannelItem&)>;

    explicit ChannelListModel(QObject* parent = nullptr) : ChannelListModel(Rows::Catalogue, parent) {}
    ChannelListModel(Rows rows, QObject* parent) : CatalogListModel(parent), _rows(rows) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<LiveChannelItem>& channels() const { return _channels; }
    void setChannels(const QList<LiveChannelItem>& channels);
    void setGuideLookup(GuideLookup lookup) { _nowNext = std::move(lookup); }
    // The guide or the present moment changed: now/next of every row.
    void guideChanged();

protected:
    QString rawKeyAt(int row) const override;
    int favoriteRole() const override { return IsFavoriteRole; }

private:
    Rows _rows;
    QList<LiveChannelItem> _channels;
    GuideLookup _nowNext;
};

// The active catalogue's movies, with the favourite mark.
class MovieListModel : public CatalogListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The state creates the catalogue models.")
public:
    enum Role {
        StreamIdRole = Qt::UserRole + 1,
        RawKeyRole, // "movie:" + streamId
        TitleRole,
        PosterUrlRole,
        CategoryIdRole,
        CategoryNameRole,
        StreamUrlRole,
        RatingRole,
        YearRole,
        PlotRole,
        IsFavoriteRole,
    };
    Q_ENUM(Role)

    using CatalogListModel::CatalogListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<VodMovieItem>& movies() const { return _movies; }
    void setMovies(const QList<VodMovieItem>& movies);

protected:
    QString rawKeyAt(int row) const override;
    int favoriteRole() const override { return IsFavoriteRole; }

private:
    QList<VodMovieItem> _movies;
};

// The active catalogue's series, with the favourite mark. posterUrl is the cover.
class SeriesListModel : public CatalogListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The state creates the catalogue models.")
public:
    enum Role {
        SeriesIdRole = Qt::UserRole + 1,
        RawKeyRole, // "series:" + seriesId
        TitleRole,
        PosterUrlRole,
        CategoryIdRole,
        CategoryNameRole,
        RatingRole,
        ReleaseDateRole,
        PlotRole,
        IsFavoriteRole,
    };
    Q_ENUM(Role)

    using CatalogListModel::CatalogListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<SeriesItem>& series() const { return _series; }
    void setSeries(const QList<SeriesItem>& series);

protected:
    QString rawKeyAt(int row) const override;
    int favoriteRole() const override { return IsFavoriteRole; }

private:
    QList<SeriesItem> _series;
};

} // namespace kivo
