/*
 * Serves channels, movies and series to views as three flat lists with named roles, and brings in
 * new lists without resetting the model. data() reads the stored item at the index's row, but
 * works out the raw key, the favourite mark and the now/next titles on each call. When the answers
 * behind those change, views have to be told with dataChanged, as guideChanged() does for the two
 * titles. Each setter hands its list to a replaceRows overload, which sends the row signals and
 * updates the stored list.
 */
#include "state/models/catalog_models.h"

#include "data/item_keys.h"

namespace kivo {

namespace {

// Views (and the model tester, around an insertion at the first row) may ask for an
// invalid index: that is no mistake, so no warning either.
bool valid(const QAbstractItemModel& model, const QModelIndex& index) {
    // isValid() already rules out negative rows; the model comparison refuses an index of another
    // model, such as a proxy's, whose rows may count differently.
    return index.isValid() && index.model() == &model && index.column() == 0 &&
           index.row() < model.rowCount();
}

QString titleOf(const std::optional<EpgProgramItem>& programme) {
    return programme ? programme->title : QString();
}

} // namespace

// --- Channels ---------------------------------------------------------------------------

int ChannelListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(_channels.size());
}

QVariant ChannelListModel::data(const QModelIndex& index, int role) const {
    if (!valid(*this, index))
        return {};
    const LiveChannelItem& channel = _channels.at(index.row());
    switch (role) {
    case StreamIdRole:
        return channel.streamId;
    case RawKeyRole:
        return ItemKey::live(channel.streamId).text();
    case Qt::DisplayRole:
    case TitleRole:
        return channel.name;
    case LogoUrlRole:
        return channel.logoUrl;
    case CategoryIdRole:
        return channel.categoryId;
    case CategoryNameRole:
        return channel.categoryName;
    case StreamUrlRole:
        return channel.streamUrl;
    case EpgChannelIdRole:
        return channel.epgChannelId;
    case IsFavoriteRole:
        return isFavorite(ItemKey::live(channel.streamId).text());
    case NowTitleRole:
        // The lookup runs anew for each title and returns both programmes, of which one is used;
        // with no lookup set the title is empty.
        return _nowNext ? titleOf(_nowNext(channel).first) : QString();
    case NextTitleRole:
        return _nowNext ? titleOf(_nowNext(channel).second) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelListModel::roleNames() const {
    // This map replaces Qt's default role names, so QML reaches the name as title; data() also
    // answers Qt::DisplayRole, which has no name here.
    return {{StreamIdRole, "streamId"},     {RawKeyRole, "rawKey"},
            {TitleRole, "title"},           {LogoUrlRole, "logoUrl"},
            {CategoryIdRole, "categoryId"}, {CategoryNameRole, "categoryName"},
            {StreamUrlRole, "streamUrl"},   {EpgChannelIdRole, "epgChannelId"},
            {IsFavoriteRole, "isFavorite"}, {NowTitleRole, "nowTitle"},
            {NextTitleRole, "nextTitle"}};
}

// Take ids 1, 2, 3 reordered to 3, 1, 2. The catalogue path compares by position and sends
// dataChanged for all three rows; the picked path finds 3 at row 2 and moves it to row 0, and the
// others follow unmoved.
void ChannelListModel::setChannels(const QList<LiveChannelItem>& channels) {
    if (_rows == Rows::Catalogue) {
        replaceRows(_channels, channels);
        return;
    }
    replaceRows(_channels, channels, [](const LiveChannelItem& channel) { return channel.streamId; });
    // The keyed overload comes from RowListModel, which knows no row index, so the index is
    // dropped here; the catalogue overload does this itself.
    forgetRowIndex();
}

void ChannelListModel::guideChanged() {
    // An empty list has no first and last row to put in the signal.
    if (!_channels.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(_channels.size()) - 1),
                         {NowTitleRole, NextTitleRole});
}

QString ChannelListModel::rawKeyAt(int row) const {
    // The row must be in range, as at() does no recovery; the key is built just as for RawKeyRole,
    // so both give the same text.
    return ItemKey::live(_channels.at(row).streamId).text();
}

// --- Movies -----------------------------------------------------------------------------

int MovieListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_movies.size());
}

QVariant MovieListModel::data(const QModelIndex& index, int role) const {
    if (!valid(*this, index))
        return {};
    const VodMovieItem& movie = _movies.at(index.row());
    switch (role) {
    case StreamIdRole:
        return movie.streamId;
    case RawKeyRole:
        return ItemKey::movie(movie.streamId).text();
    case Qt::DisplayRole:
    case TitleRole:
        return movie.name;
    case PosterUrlRole:
        return movie.posterUrl;
    case CategoryIdRole:
        return movie.categoryId;
    case CategoryNameRole:
        return movie.categoryName;
    case StreamUrlRole:
        return movie.streamUrl;
    case RatingRole:
        return movie.rating;
    case YearRole:
        return movie.year;
    case PlotRole:
        return movie.plot;
    case IsFavoriteRole:
        return isFavorite(ItemKey::movie(movie.streamId).text());
    default:
        return {};
    }
}

QHash<int, QByteArray> MovieListModel::roleNames() const {
    return {{StreamIdRole, "streamId"},   {RawKeyRole, "rawKey"},         {TitleRole, "title"},
            {PosterUrlRole, "posterUrl"}, {CategoryIdRole, "categoryId"}, {CategoryNameRole, "categoryName"},
            {StreamUrlRole, "streamUrl"}, {RatingRole, "rating"},         {YearRole, "year"},
            {PlotRole, "plot"},           {IsFavoriteRole, "isFavorite"}};
}

void MovieListModel::setMovies(const QList<VodMovieItem>& movies) {
    // Going from A, B, C, D to A, X, D keeps A as the head and D as the tail: row 2 is removed,
    // then row 1 gets dataChanged for X.
    replaceRows(_movies, movies);
}

QString MovieListModel::rawKeyAt(int row) const {
    return ItemKey::movie(_movies.at(row).streamId).text();
}

// --- Series -----------------------------------------------------------------------------

int SeriesListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_series.size());
}

QVariant SeriesListModel::data(const QModelIndex& index, int role) const {
    if (!valid(*this, index))
        return {};
    const SeriesItem& series = _series.at(index.row());
    switch (role) {
    case SeriesIdRole:
        return series.seriesId;
    case RawKeyRole:
        return ItemKey::series(series.seriesId).text();
    case Qt::DisplayRole:
    case TitleRole:
        return series.name;
    case PosterUrlRole:
        return series.coverUrl;
    case CategoryIdRole:
        return series.categoryId;
    case CategoryNameRole:
        return series.categoryName;
    case RatingRole:
        return series.rating;
    case ReleaseDateRole:
        return series.releaseDate;
    case PlotRole:
        return series.plot;
    case IsFavoriteRole:
        return isFavorite(ItemKey::series(series.seriesId).text());
    default:
        return {};
    }
}

QHash<int, QByteArray> SeriesListModel::roleNames() const {
    return {
        {SeriesIdRole, "seriesId"},    {RawKeyRole, "rawKey"},           {TitleRole, "title"},
        {PosterUrlRole, "posterUrl"},  {CategoryIdRole, "categoryId"},   {CategoryNameRole, "categoryName"},
        {RatingRole, "rating"},        {ReleaseDateRole, "releaseDate"}, {PlotRole, "plot"},
        {IsFavoriteRole, "isFavorite"}};
}

void SeriesListModel::setSeries(const QList<SeriesItem>& series) {
    // Going from A, B to A, N, B inserts row 1 and sends no dataChanged, since both old rows match
    // at the ends.
    replaceRows(_series, series);
}

QString SeriesListModel::rawKeyAt(int row) const {
    return ItemKey::series(_series.at(row).seriesId).text();
}

} // namespace kivo
