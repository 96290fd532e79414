/*
 * Turns a catalogue and a picked category into the rows, labels and empty text of a poster page. A
 * new state, kind or catalogue runs down one path: _catalogChanged rebuilds the labels and ids,
 * then _applyFilter narrows _items and refreshes the empty text. Picking a category enters that
 * path at _applyFilter. Rows passed in by the view count in the filtered model, so _sourceRow
 * turns them into source rows before open and toggleFavorite read an item.
 */
#include "library_controller.h"

#include "data/iptv_models.h"
#include "screens/common/snack.h"
#include "screens/details/details_launcher.h"
#include "state/app_state.h"

namespace kivo {

// _currentEmptyText reads _state, _movies and _items, so those members must stay declared before
// _emptyText: members are initialised in the order of their declaration.
LibraryController::LibraryController(QObject* parent)
    : QObject(parent), _items(new CategoryFilterModel(this)), _emptyText(_currentEmptyText()) {
    connect(_items, &CategoryFilterModel::countChanged, this, &LibraryController::_updateEmptyText);
}

void LibraryController::_updateEmptyText() {
    const QString text = _currentEmptyText();
    // The text is stored before the signal, so a handler that reads emptyText() gets the new one,
    // and an unchanged text stays silent.
    if (text != _emptyText) {
        _emptyText = text;
        emit emptyTextChanged();
    }
}

LibraryController::~LibraryController() = default;

void LibraryController::setState(AppState* state) {
    if (state == _state)
        return;
    // _state is a QPointer, so it is already null here if the old state was destroyed, and there
    // is nothing left to disconnect.
    if (_state)
        disconnect(_state->catalogState(), nullptr, this, nullptr);
    _state = state;
    if (_state)
        connect(_state->catalogState(), &CatalogState::catalogChanged, this, &LibraryController::_catalogChanged);
    _connectSource();
    emit stateChanged();
}

void LibraryController::setKind(const QString& kind) {
    // Any value other than "series" selects movies.
    const bool movies = kind != QLatin1String("series");
    if (movies == _movies)
        return;
    _movies = movies;
    // Another kind's categories: the page starts over on its first entry.
    if (_categoryIndex != allEntry) {
        // This must come before _connectSource, which ends in _applyFilter: entry 3 of the movies
        // would otherwise select the third series category.
        _categoryIndex = allEntry;
        emit categoryIndexChanged();
    }
    _connectSource();
    emit kindChanged();
}

void LibraryController::_connectSource() {
    QAbstractItemModel* source = nullptr;
    if (_state) {
        CatalogState* catalog = _state->catalogState();
        source = _movies ? static_cast<QAbstractItemModel*>(catalog->movies())
                         : static_cast<QAbstractItemModel*>(catalog->series());
    }
    _items->setSourceModel(source);
    _catalogChanged();
}

void LibraryController::_catalogChanged() {
    QStringList labels{_movies ? QStringLiteral("All movies") : QStringLiteral("All series")};
    QStringList ids;
    if (_state) {
        const CatalogSnapshot& catalog = _state->catalog();
        for (const StreamCategory& category : _movies ? catalog.movieCategories : catalog.seriesCategories) {
            labels.append(category.categoryName);
            ids.append(category.categoryId);
        }
    }
    // The "All" label has no id, so the label at index i belongs to the id at i - 1. The ids are
    // replaced before any signal, so a handler that picks a category finds ids matching the new
    // catalogue.
    _categoryIds = ids;
    if (labels != _labels) {
        _labels = labels;
        emit categoryLabelsChanged();
    }
    // The catalogue changed under the selection: back to everything.
    if (_categoryIndex >= _labels.size()) {
        _categoryIndex = allEntry;
        emit categoryIndexChanged();
    }
    _applyFilter();
}

void LibraryController::pickCategory(int index) {
    if (index == _categoryIndex || index < 0 || index >= _labels.size())
        return;
    // The index is announced before the rows change, so the view stores the old
    // category's scroll position before the grid moves.
    _categoryIndex = index;
    emit categoryIndexChanged();
    _applyFilter();
}

void LibraryController::_applyFilter() {
    // Entry 3 takes the id at index 2. value() returns an empty string instead of failing when the
    // index is out of range.
    _items->setCategoryId(_categoryIndex > allEntry ? _categoryIds.value(_categoryIndex - 1) : QString());
    // A new catalogue may leave the count as it was and still change the text.
    _updateEmptyText();
}

bool LibraryController::_catalogueHasItems() const {
    if (!_state)
        return false;
    const CatalogSnapshot& catalog = _state->catalog();
    return _movies ? !catalog.movies.isEmpty() : !catalog.series.isEmpty();
}

QString LibraryController::_currentEmptyText() const {
    if (_items->count() > 0)
        return {};
    // An empty catalogue is told apart from an empty category, because only the first is answered
    // by adding an account.
    if (!_catalogueHasItems())
        return QStringLiteral("This list has no ") + (_movies ? QStringLiteral("movies") : QStringLiteral("series")) +
               QStringLiteral(".\nAdd an IPTV account in Settings to watch them.");
    return QStringLiteral("Nothing in this category");
}

int LibraryController::_sourceRow(int row) const {
    // A result of 0 or more also tells the callers that _state is set, so they use it without
    // another check.
    if (!_state || row < 0 || row >= _items->count())
        return -1;
    return _items->sourceRow(row);
}

bool LibraryController::open(int row) {
    const int source = _sourceRow(row);
    if (source < 0)
        return false;
    CatalogState* catalog = _state->catalogState();
    if (_movies) {
        const QList<VodMovieItem>& movies = catalog->movies()->movies();
        // The row came from the filter model, so it is checked against the list itself before
        // at(), which requires a valid index.
        if (source >= movies.size())
            return false;
        DetailsLauncher::openMovie(movies.at(source));
    } else {
        const QList<SeriesItem>& series = catalog->series()->series();
        if (source >= series.size())
            return false;
        DetailsLauncher::openSeries(series.at(source));
    }
    return true;
}

void LibraryController::toggleFavorite(int row) {
    const int source = _sourceRow(row);
    if (source < 0)
        return;
    CatalogState* catalog = _state->catalogState();
    bool added = false;
    if (_movies) {
        const QList<VodMovieItem>& movies = catalog->movies()->movies();
        if (source >= movies.size())
            return;
        // A copy: the toggle's notification may replace the list it came from.
        const VodMovieItem movie = movies.at(source);
        // The prefix keeps a movie and a series with the same id apart: 42 gives "movie:42" here
        // and "series:42" below.
        added = _state->toggleFavorite(StreamContentKind::movie, movie.posterUrl,
                                       QStringLiteral("movie:") + movie.streamId, movie.streamUrl, movie.name);
    } else {
        const QList<SeriesItem>& series = catalog->series()->series();
        if (source >= series.size())
            return;
        const SeriesItem item = series.at(source);
        added = _state->toggleFavorite(StreamContentKind::series, item.coverUrl,
                                       QStringLiteral("series:") + item.seriesId, QString(), item.name);
    }
    Snack::instance()->show(added ? QStringLiteral("Added to favorites") : QStringLiteral("Removed from favorites"));
}

} // namespace kivo
