/*
 * Shows a series from the catalogue's record at first, then from details fetched once, which take
 * its place. Both arrive through _setSeries, which rebuilds the play list and the episode rows
 * from the same record; a row number plus the offset of its season therefore gives the play list
 * position that launch needs. Notifications of the state re-read the favourite mark and the resume
 * texts but leave the series itself alone. The state and the series id have to be set before load,
 * which passes the record held at that moment to the fetch.
 */
#include "series_controller.h"

#include "details_text.h"
#include "player/screen/play_launcher.h"
#include "player/screen/play_request.h"
#include "state/app_state.h"
#include "ui/format.h"

#include <algorithm>

namespace kivo {

SeriesController::SeriesController(QObject* parent)
    : ScreenController(parent), _episodes(new EpisodeListModel(this)) {}

void SeriesController::followState() {
    if (_state) {
        connect(_state->catalogState(), &CatalogState::catalogChanged, this, &SeriesController::_findSeries);
        // One notification per operation: the player's last save and a favourite toggle among them.
        connect(_state, &AppState::changed, this, &SeriesController::_readUserData);
    }
    _findSeries();
    _readUserData();
}

void SeriesController::setSeriesId(const QString& seriesId) {
    if (seriesId == _seriesId)
        return;
    _seriesId = seriesId;
    _findSeries();
    _readUserData();
    emit seriesIdChanged();
}

void SeriesController::_findSeries() {
    if (_fetched)
        return; // the fetched details outlive a catalogue reload
    // Without a match the record carries just the id, so a series that has left the catalogue
    // clears the old name and seasons.
    SeriesItem found{.seriesId = _seriesId};
    if (_state) {
        for (const SeriesItem& series : _state->catalogState()->catalog().series) {
            if (series.seriesId == _seriesId) {
                found = series;
                break;
            }
        }
    }
    // An equal record stops here, so a catalogue reload that did not touch this series rebuilds no
    // rows and sends no signals.
    if (!(found == _series))
        _setSeries(std::move(found));
}

void SeriesController::_setSeries(SeriesItem series) {
    _series = std::move(series);
    // The play list is rebuilt before any signal goes out, so a handler finds it in step with
    // _series.
    _playList = episodePlayList(_series);
    // A selected index can be too large for the new record: index 2 with two seasons goes back to
    // 0, while index 1 stays. A record without seasons also passes this test, as 0 >= 0.
    if (_seasonIndex >= _series.seasons.size()) {
        _seasonIndex = 0;
        emit seasonIndexChanged();
    }
    emit seriesChanged();
    _updateRows();
}

void SeriesController::load() {
    if (_loadStarted)
        return;
    // Set before the fetch starts, so a second call is ignored while the first still waits, and
    // also after it has failed.
    _loadStarted = true;
    _load();
}

QCoro::Task<void> SeriesController::_load() {
    // The coroutine can resume after the controller is destroyed. This guarded pointer is then
    // null, and it is tested before any member is touched.
    const QPointer<SeriesController> self(this);
    if (!_state || !_state->profileState()->active()) {
        // With no profile there is nothing to fetch: loading ends without an error text and the
        // catalogue's record stays.
        _finishLoading({});
        co_return;
    }
    try {
        QCoro::Task<SeriesItem> fetch =
            _state->client().fetchXtreamSeriesDetails(*_state->profileState()->active(), _series);
        SeriesItem fetched = co_await std::move(fetch);
        if (!self)
            co_return; // the screen closed meanwhile
        // From here on _findSeries returns early, so a later catalogue change cannot put back the
        // shorter record.
        _fetched = true;
        _setSeries(std::move(fetched));
        _finishLoading({});
    } catch (...) {
        // A failure also arrives after the wait, so the same test is needed. The record shown so
        // far stays beside the error text.
        if (self)
            _finishLoading(tr("Could not load the episodes."));
    }
}

void SeriesController::_finishLoading(const QString& errorText) {
    if (errorText != _errorText) {
        _errorText = errorText;
        emit errorTextChanged();
    }
    // The flag starts true and is only ever cleared, so loadingChanged goes out once at most. The
    // error text is already final by then.
    if (_loading) {
        _loading = false;
        emit loadingChanged();
    }
}

void SeriesController::_readUserData() {
    const bool favorite = _state && _state->library()->isFavorite(key());
    if (favorite != _favorite) {
        _favorite = favorite;
        emit favoriteChanged();
    }
    // Runs even when the favourite mark is unchanged, because the same notification may stand for
    // a newly saved position.
    _updateRows();
}

// The pointers lead into _series and hold only until it is next assigned, so callers use them at
// once and do not store them. The sort is stable: seasons with the same number keep the record's
// order.
QList<const SeriesSeason*> SeriesController::_sortedSeasons() const {
    QList<const SeriesSeason*> sorted;
    for (const SeriesSeason& season : _series.seasons.seasons())
        sorted.append(&season);
    // The same order as the play list's.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SeriesSeason* a, const SeriesSeason* b) { return a->season < b->season; });
    return sorted;
}

// Adds up the episodes of the seasons before this one. With seasons of 8, 10 and 6 episodes, index
// 2 gives 18, so row 3 of that season is play list position 21.
qsizetype SeriesController::_playListOffset(int seasonIndex) const {
    const QList<const SeriesSeason*> sorted = _sortedSeasons();
    qsizetype offset = 0;
    for (int i = 0; i < seasonIndex && i < sorted.size(); ++i)
        offset += sorted.at(i)->episodes.size();
    return offset;
}

QList<qint64> SeriesController::seasons() const {
    QList<qint64> numbers;
    for (const SeriesSeason* season : _sortedSeasons())
        numbers.append(season->season);
    return numbers;
}

QStringList SeriesController::seasonLabels() const {
    QStringList labels;
    for (const qint64 number : seasons())
        labels.append(tr("Season %1").arg(number));
    return labels;
}

void SeriesController::_updateRows() {
    QList<EpisodeRow> rows;
    const QList<const SeriesSeason*> sorted = _sortedSeasons();
    // The index counts sorted seasons, not season numbers. A series without seasons fails this
    // test and gets an empty list.
    if (_seasonIndex < sorted.size()) {
        const SeriesSeason& season = *sorted.at(_seasonIndex);
        for (const SeriesEpisodeItem& episode : season.episodes) {
            const QString itemKey = PlayItem::episode(_series, episode).key;
            const std::chrono::seconds position =
                _state ? _state->library()->savedPosition(ItemKey::episode(_series.seriesId, episode.id))
                       : std::chrono::seconds{0};
            rows.append(EpisodeRow{.key = itemKey,
                                   .code = episodeCode(season.season, episode.episodeNum),
                                   .title = episode.title,
                                   .resumeText = details::resumeText(position),
                                   .duration = episode.duration});
        }
    }
    _episodes->setRows(rows);
}

QString SeriesController::title() const {
    return splitTag(_series.name).rest;
}

QString SeriesController::metaOf(const SeriesItem& series) {
    const qsizetype count = series.seasons.size();
    QString seasons;
    // Separate singular and plural texts keep the wording right even when no translation is
    // loaded, since Qt then merely puts the number in for %n.
    if (count > 0)
        seasons = count == 1 ? tr("%n season", nullptr, int(count)) : tr("%n seasons", nullptr, int(count));
    return details::joinFacts({splitTag(series.name).tag.value_or(QString()), series.releaseDate,
                               series.rating.isEmpty() ? QString() : QStringLiteral("★ ") + series.rating,
                               seasons});
}

QString SeriesController::favoriteText() const {
    return details::favoriteText(_favorite);
}

void SeriesController::pickSeason(int index) {
    // Focus returning to the selected tab changes nothing, so the rows are not rebuilt.
    if (index == _seasonIndex || index < 0 || index >= _series.seasons.size())
        return;
    _seasonIndex = index;
    emit seasonIndexChanged();
    _updateRows();
}

bool SeriesController::play(int row) {
    PlayRequest* request = launch(row);
    if (request && !request->parent())
        delete request; // no player screen took it
    // True means that the row held an episode, even if no player screen took the request.
    return request != nullptr;
}

PlayRequest* SeriesController::launch(int row) {
    if (row < 0 || row >= _episodes->rowCount())
        return nullptr;
    // By position rather than by key: episodes without an id share one.
    const qsizetype index = _playListOffset(_seasonIndex) + row;
    if (index >= _playList.size())
        return nullptr;
    // A key that cannot be parsed has no saved position to look up, so the episode starts at zero.
    const std::optional<ItemKey> key = ItemKey::parse(_playList.at(index).key);
    const std::chrono::seconds start =
        _state && key ? _state->library()->savedPosition(*key) : std::chrono::seconds{0};
    return PlayLauncher::playEpisodes(_playList, index, start);
}

void SeriesController::toggleFavorite() {
    if (!_state)
        return;
    // The label follows from the state's notification.
    _state->library()->toggleFavorite(LibraryItem{itemKey(), _series.name, _series.coverUrl, QString()});
}

} // namespace kivo
