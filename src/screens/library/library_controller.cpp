/*
 * Presents either the movies or the series of the catalogue, filtered by category, and opens or
 * favourites the item on a row. The catalogue's list model is the source, _items filters it, and
 * _categories holds the labels and the selected category. A change of state or kind swaps the
 * source, rebuilds the categories and applies the filter, in that order; a new catalogue enters at
 * the second step. Row numbers from the page count filtered rows and are mapped to source rows
 * before a record is read.
 */
#include "library_controller.h"

#include "data/iptv_models.h"
#include "screens/common/category_entries.h"
#include "screens/common/snack.h"
#include "screens/details/details_launcher.h"
#include "state/app_state.h"

namespace kivo {

// Members are initialised in the order of their declaration, and _currentEmptyText() reads _items,
// so _items has to be declared ahead of _emptyText.
LibraryController::LibraryController(QObject* parent)
    : ScreenController(parent), _items(new CategoryFilterModel(this)), _emptyText(_currentEmptyText()),
      _categories(new CategoryEntries(allEntry, this)) {
    connect(_categories, &CategoryEntries::labelsChanged, this, &LibraryController::categoryLabelsChanged);
    connect(_categories, &CategoryEntries::indexChanged, this, &LibraryController::categoryIndexChanged);
    connect(_items, &CategoryFilterModel::countChanged, this, &LibraryController::_updateEmptyText);
}

void LibraryController::_updateEmptyText() {
    const QString text = _currentEmptyText();
    if (text != _emptyText) {
        _emptyText = text;
        emit emptyTextChanged();
    }
}

LibraryController::~LibraryController() = default;

void LibraryController::followState() {
    if (_state)
        connect(_state->catalogState(), &CatalogState::catalogChanged, this, &LibraryController::_catalogChanged);
    // Runs without a state too: the source becomes null and the text for an empty list applies.
    _connectSource();
}

QStringList LibraryController::categoryLabels() const {
    return _categories->labels();
}

int LibraryController::categoryIndex() const {
    return _categories->index();
}

void LibraryController::setKind(const QString& kind) {
    // Anything other than "series" means movies, an unknown or empty kind included.
    const bool movies = kind != QLatin1String("series");
    // Setting the same kind again keeps the selected category.
    if (movies == _movies)
        return;
    _movies = movies;
    // Another kind's categories: the page starts over on its first entry.
    _categories->goHome();
    // Comes after goHome(), because it ends by filtering on the selected category, which could
    // otherwise still be one of the other kind.
    _connectSource();
    emit kindChanged();
}

void LibraryController::_connectSource() {
    QAbstractItemModel* source = nullptr;
    if (_state) {
        CatalogState* catalog = _state->catalogState();
        // The two models have different classes; the casts give both arms of the conditional one
        // type.
        source = _movies ? static_cast<QAbstractItemModel*>(catalog->movies())
                         : static_cast<QAbstractItemModel*>(catalog->series());
    }
    _items->setSourceModel(source);
    _catalogChanged();
}

void LibraryController::_catalogChanged() {
    const QList<StreamCategory> none;
    const CatalogSnapshot* catalog = _state ? &_state->catalogState()->catalog() : nullptr;
    // Without a state the "All" entry is the only one passed on.
    _categories->setEntries({_movies ? tr("All movies") : tr("All series")}, !catalog ? none
                                                                             : _movies
                                                                                 ? catalog->movieCategories
                                                                                 : catalog->seriesCategories);
    _applyFilter();
}

void LibraryController::pickCategory(int index) {
    // An index that pick() turns down leaves the filter as it is.
    if (_categories->pick(index))
        _applyFilter();
}

void LibraryController::_applyFilter() {
    _items->setCategoryId(_categories->selectedCategoryId());
    // A new catalogue may leave the count as it was and still change the text.
    _updateEmptyText();
}

bool LibraryController::_catalogueHasItems() const {
    if (!_state)
        return false;
    // Looks at the whole catalogue, not the filtered rows; that is how the empty text tells an
    // empty list from an empty category.
    const CatalogSnapshot& catalog = _state->catalogState()->catalog();
    return _movies ? !catalog.movies.isEmpty() : !catalog.series.isEmpty();
}

QString LibraryController::_currentEmptyText() const {
    if (_items->count() > 0)
        return {};
    // With 200 movies and none in the picked category this is skipped and the category text is
    // returned; with no movies at all the hint about an account is.
    if (!_catalogueHasItems())
        return _movies ? tr("This list has no movies.\nAdd an IPTV account in Settings to watch them.")
                       : tr("This list has no series.\nAdd an IPTV account in Settings to watch them.");
    return tr("Nothing in this category");
}

int LibraryController::_sourceRow(int row) const {
    // Without a state the result is -1, so callers that return on a negative row can use _state
    // afterwards without a check of their own.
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
        // The row came through the filter model, so it is checked again against the record list,
        // as at() needs an index in range.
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
        added = _state->library()->toggleFavorite(
            LibraryItem{ItemKey::movie(movie.streamId), movie.name, movie.posterUrl, movie.streamUrl});
    } else {
        const QList<SeriesItem>& series = catalog->series()->series();
        if (source >= series.size())
            return;
        // Copied for the same reason as the movie: the item is still being used while the toggle
        // runs.
        const SeriesItem item = series.at(source);
        added = _state->library()->toggleFavorite(
            LibraryItem{ItemKey::series(item.seriesId), item.name, item.coverUrl, QString()});
    }
    // Reached only after a toggle; a row that matched no record has returned by now, without a
    // message.
    Snack::instance()->show(added ? tr("Added to favorites") : tr("Removed from favorites"));
}

} // namespace kivo
