/*
 * Resolves a stream id to a movie of the active catalogue and keeps its saved position and
 * favourite mark beside it. _findMovie and _readUserData read afresh from the state and signal
 * only what differs, so repeated notifications cost no needless updates. Both run when the id
 * changes and when the state is followed, so the two may arrive in either order. Playing and
 * toggling do nothing until a movie is found.
 */
#include "movie_controller.h"

#include "details_text.h"
#include "player/screen/play_launcher.h"
#include "player/screen/play_request.h"
#include "state/app_state.h"
#include "ui/format.h"

namespace kivo {

MovieController::MovieController(QObject* parent) : ScreenController(parent) {}

void MovieController::followState() {
    if (_state) {
        connect(_state->catalogState(), &CatalogState::catalogChanged, this, &MovieController::_findMovie);
        // One notification per operation: the player's last save and a favourite toggle among them.
        connect(_state, &AppState::changed, this, &MovieController::_readUserData);
    }
    // Also run without a state, which clears the movie, position and mark held from before.
    _findMovie();
    _readUserData();
}

void MovieController::setStreamId(const QString& streamId) {
    if (streamId == _streamId)
        return;
    _streamId = streamId;
    _findMovie();
    _readUserData();
    // Sent last, so a slot on this signal already reads the movie and user data of the new id.
    emit streamIdChanged();
}

void MovieController::_findMovie() {
    std::optional<VodMovieItem> found;
    if (_state && !_streamId.isEmpty()) {
        for (const VodMovieItem& movie : _state->catalogState()->catalog().movies) {
            if (movie.streamId == _streamId) {
                // The first match wins if an id occurs twice. The movie is copied, so it does not
                // depend on the catalogue's list staying alive.
                found = movie;
                break;
            }
        }
    }
    if (found == _movie)
        return;
    _movie = std::move(found);
    emit movieChanged();
}

void MovieController::_readUserData() {
    // Looked up by the key made from the id, not through _movie, so the position is read even
    // while the catalogue lacks the movie.
    const std::chrono::seconds position =
        _state ? _state->library()->savedPosition(itemKey()) : std::chrono::seconds{0};
    if (position != _position) {
        _position = position;
        emit positionChanged();
    }
    const bool favorite = _state && _state->library()->isFavorite(key());
    if (favorite != _favorite) {
        _favorite = favorite;
        emit favoriteChanged();
    }
}

QString MovieController::title() const {
    // The tag cut from the name here appears in the facts line instead.
    return _movie ? splitTag(_movie->name).rest : QString();
}

QString MovieController::meta() const {
    return _movie ? metaOf(*_movie) : QString();
}

QString MovieController::metaOf(const VodMovieItem& movie) {
    // The star is added only to a rating that exists, otherwise joinFacts would keep a lone star.
    // No tag, 2019, 7.5 and Drama give "2019 · ★ 7.5 · Drama".
    return details::joinFacts({splitTag(movie.name).tag.value_or(QString()), movie.year,
                               movie.rating.isEmpty() ? QString() : QStringLiteral("★ ") + movie.rating,
                               movie.categoryName});
}

bool MovieController::canResume() const {
    return details::canResume(_position);
}

QString MovieController::resumeText() const {
    return details::resumeText(_position);
}

QString MovieController::playText() const {
    return canResume() ? tr("Start over") : tr("Play");
}

QString MovieController::playIcon() const {
    return canResume() ? QStringLiteral("replay") : QStringLiteral("play");
}

QString MovieController::favoriteText() const {
    return details::favoriteText(_favorite);
}

bool MovieController::play(bool fromResume) {
    PlayRequest* request = launch(fromResume);
    // A request without a parent has no owner and would leak. The result still reports true after
    // the delete, because it tells whether a request was made, not whether a screen opened.
    if (request && !request->parent())
        delete request; // no player screen took it
    return request != nullptr;
}

PlayRequest* MovieController::launch(bool fromResume) {
    if (!_state || !_movie)
        return nullptr;
    // The threshold applies here too: a saved 10 seconds starts from zero even with fromResume,
    // while 11 starts at 11.
    const std::chrono::seconds from = fromResume && canResume() ? _position : std::chrono::seconds{0};
    return PlayLauncher::playMovie(*_state, *_movie, from);
}

void MovieController::toggleFavorite() {
    // The movie itself is needed, not just its id, because the library item carries its name,
    // poster and stream address.
    if (!_state || !_movie)
        return;
    // The label follows from the state's notification.
    _state->library()->toggleFavorite(
        LibraryItem{itemKey(), _movie->name, _movie->posterUrl, _movie->streamUrl});
}

} // namespace kivo
