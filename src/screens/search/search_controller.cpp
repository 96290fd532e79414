/*
 * Finds catalogue items by name and shows the hits as selected rows of the state's own models.
 * Names are indexed once per list, so a change of the text only runs the query over the three
 * indexes and hands the resulting row numbers to the models. Those numbers are positions in the
 * catalogue's lists, which is why a changed catalogue must be matched again before a row is
 * opened.
 */
#include "search_controller.h"

#include "player/screen/play_launcher.h"
#include "screens/details/details_launcher.h"
#include "state/app_state.h"


namespace kivo {

namespace {

// Keeps the order of the items, so a row number from the index is also the item's position in the
// list.
template <typename Item, typename NameOf>
NameIndex indexNames(const QList<Item>& items, NameOf nameOf) {
    QStringList names;
    names.reserve(items.size());
    for (const Item& item : items)
        names.append(nameOf(item));
    return NameIndex(names);
}

} // namespace

SearchController::SearchController(QObject* parent)
    : ScreenController(parent), _channels(new SourceRowsModel(this)), _movies(new SourceRowsModel(this)),
      _series(new SourceRowsModel(this)) {}

SearchController::~SearchController() = default;

// The sources are set first, as the rows that _catalogChanged selects refer to them.
void SearchController::followState() {
    CatalogState* catalog = _state ? _state->catalogState() : nullptr;
    _channels->setSourceModel(catalog ? catalog->channels() : nullptr);
    _movies->setSourceModel(catalog ? catalog->movies() : nullptr);
    _series->setSourceModel(catalog ? catalog->series() : nullptr);
    if (catalog)
        connect(catalog, &CatalogState::catalogChanged, this, &SearchController::_catalogChanged);
    _catalogChanged();
}

void SearchController::setText(const QString& text) {
    if (text == _text)
        return;
    _text = text;
    emit textChanged();
    _match();
}

QString SearchController::query() const {
    return _text.trimmed().toLower();
}

// Stays false while the query is too short, so a page with nothing typed does not report a failed
// search.
bool SearchController::noResults() const {
    return searching() && _channels->count() == 0 && _movies->count() == 0 && _series->count() == 0;
}

void SearchController::_catalogChanged() {
    static const CatalogSnapshot none;
    const CatalogSnapshot& catalog = _state ? _state->catalogState()->catalog() : none;
    // A guide that arrives replaces the catalogue but shares its lists: the names stay.
    if (!_channelsNamed.isSharedWith(catalog.liveChannels) || _channelsNamed.isEmpty()) {
        // The copy shares the list's data and keeps it alive, so a later list cannot reuse its
        // address and pass for this one in isSharedWith.
        _channelsNamed = catalog.liveChannels;
        _channelNames = indexNames(catalog.liveChannels, [](const LiveChannelItem& c) { return c.name; });
    }
    if (!_moviesNamed.isSharedWith(catalog.movies) || _moviesNamed.isEmpty()) {
        _moviesNamed = catalog.movies;
        _movieNames = indexNames(catalog.movies, [](const VodMovieItem& m) { return m.name; });
    }
    if (!_seriesNamed.isSharedWith(catalog.series) || _seriesNamed.isEmpty()) {
        _seriesNamed = catalog.series;
        _seriesNames = indexNames(catalog.series, [](const SeriesItem& s) { return s.name; });
    }
    _match();
}

void SearchController::_match() {
    // For " A " the trimmed query is "a", below the minimum of two characters, so an empty text is
    // matched instead.
    const QString q = searching() ? query() : QString();
    _channels->setSourceRows(_channelNames.rowsContaining(q, matchLimit));
    _movies->setSourceRows(_movieNames.rowsContaining(q, matchLimit));
    _series->setSourceRows(_seriesNames.rowsContaining(q, matchLimit));
    // Emitted once all three models are filled, because noResults adds up their counts.
    emit resultsChanged();
}

bool SearchController::playChannel(int row) {
    if (!_state || row < 0 || row >= _channels->count())
        return false;
    const QList<LiveChannelItem>& all = _state->catalogState()->catalog().liveChannels;
    QList<LiveChannelItem> matches;
    // Follows the order of the shown rows, so row points at the same channel in matches as on the
    // page.
    for (int sourceRow : _channels->sourceRows())
        matches.append(all.at(sourceRow));
    PlayLauncher::playChannel(matches, row);
    return true;
}

bool SearchController::openMovie(int row) {
    // A negative source row means that the shown row has no movie behind it.
    const int sourceRow = _movies->sourceRow(row);
    if (!_state || sourceRow < 0)
        return false;
    DetailsLauncher::openMovie(_state->catalogState()->catalog().movies.at(sourceRow));
    return true;
}

bool SearchController::openSeries(int row) {
    const int sourceRow = _series->sourceRow(row);
    if (!_state || sourceRow < 0)
        return false;
    // The position is valid because the matches were made from this same catalogue list.
    DetailsLauncher::openSeries(_state->catalogState()->catalog().series.at(sourceRow));
    return true;
}

} // namespace kivo
