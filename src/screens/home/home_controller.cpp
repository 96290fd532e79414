/*
 * Feeds the home page from the user's library, the catalogue, the profile and the remote state,
 * and passes its actions on to the player or the details screens. followState() ties the sources'
 * signals to handlers and then runs the handlers once to fill the page. A catalogue change
 * rebuilds the samples, favourites, totals and hero, while a history change splits the unfinished
 * entries between the hero and the continue row. Totals and hero texts are compared with the last
 * ones first, so their signals fire only on a real change.
 */
#include "home_controller.h"

#include "player/screen/play_launcher.h"
#include "player/screen/play_request.h"
#include "screens/details/details_launcher.h"
#include "screens/favorites/favorite_items.h"
#include "state/app_state.h"
#include "ui/format.h"

namespace kivo {

namespace {

// The hero splits titles on this exact string, so it has to match the separator inside the
// history's titles.
const QString titleSeparator = QStringLiteral(" · ");

// Without a window nobody takes the request; it must not outlive the call.
bool launched(PlayRequest* request) {
    // A request without a parent has no owner to delete it. The result is true even then: it says
    // that a request was made, not that a window took it.
    if (request && !request->parent())
        request->deleteLater();
    return request != nullptr;
}

} // namespace

HomeController::HomeController(QObject* parent)
    : ScreenController(parent), _continueRow(new WatchEntryListModel(this)),
      _favoriteChannels(new ChannelListModel(ChannelListModel::Rows::Picked, this)),
      _channelSample(new ChannelListModel(ChannelListModel::Rows::Picked, this)),
      _movieSample(new PosterTilesModel(this)), _seriesSample(new PosterTilesModel(this)) {
    // Gives the page its welcome texts before any state is set.
    _refreshHero();
}

HomeController::~HomeController() = default;

void HomeController::followState() {
    // The lambda holds its own copy of _state, so it has to be set again on the models whenever
    // the state changes. Without a state it answers with an empty NowNext.
    const auto nowNext = [state = _state](const LiveChannelItem& channel) {
        return state ? state->catalogState()->nowNext(channel) : ChannelListModel::NowNext();
    };
    _favoriteChannels->setGuideLookup(nowNext);
    _channelSample->setGuideLookup(nowNext);
    if (_state) {
        connect(_state->library(), &UserLibrary::historyChanged, this, &HomeController::_historyChanged);
        connect(_state->library(), &UserLibrary::favoritesChanged, this, &HomeController::_favoritesChanged);
        connect(_state->catalogState(), &CatalogState::catalogChanged, this,
                &HomeController::_catalogChanged);
        connect(_state->profileState(), &ProfileState::activeChanged, this, &HomeController::_refreshHero);
        connect(_state->remoteState(), &RemoteState::remoteChanged, this,
                &HomeController::updateNoticeChanged);
        connect(_state->catalogState(), &CatalogState::keptNoticeChanged, this,
                &HomeController::keptNoticeChanged);
        // The channels in both rows stay as they are; the models are only told that the guide
        // behind their lookup has changed.
        connect(_state->catalogState(), &CatalogState::guideChanged, this, [this] {
            _favoriteChannels->guideChanged();
            _channelSample->guideChanged();
        });
    }
    _catalogChanged(); // also the favourites and the hero
    _historyChanged();
    emit updateNoticeChanged();
    emit keptNoticeChanged();
}

bool HomeController::hasUpdateNotice() const {
    return _state && _state->remoteState()->hasUpdateNotice();
}

QString HomeController::updateNotice() const {
    return hasUpdateNotice() ? _state->remoteState()->updateNotice() : QString();
}

QString HomeController::keptNotice() const {
    return _state ? _state->catalogState()->keptNotice() : QString();
}

QList<WatchHistoryEntry> HomeController::continueList(const QList<WatchHistoryEntry>& history) {
    QList<WatchHistoryEntry> list;
    for (const WatchHistoryEntry& entry : history) {
        // Exactly 10 s is still too early, 11 s counts. The history's order is kept, so the first
        // entry here is the most recent only if it is so in the history.
        if (!entry.isLive && entry.positionSec > resumeAfterSec)
            list.append(entry);
    }
    return list;
}

void HomeController::_historyChanged() {
    QList<WatchHistoryEntry> list =
        _state ? continueList(_state->library()->history()) : QList<WatchHistoryEntry>();
    // takeFirst() also removes the entry from the list, so the hero is not repeated in the row:
    // three unfinished entries give the hero and a row of two. This has to happen before the row
    // is set.
    _hero = list.isEmpty() ? std::nullopt : std::optional(list.takeFirst());
    _continueRow->setEntries(list, _state ? _state->library()->prefix() : QString());
    _refreshHero();
}

void HomeController::_favoritesChanged() {
    if (!_state) {
        _favoriteChannels->setChannels({});
        return;
    }
    QStringList keys;
    for (const WatchHistoryEntry& entry : _state->library()->favorites())
        keys.append(_state->library()->rawKeyOf(entry));
    // Only the channels of the result are used, so the snapshot gets no movies or series. The list
    // is implicitly shared, so filling it copies no channel records.
    CatalogSnapshot channelsOnly;
    channelsOnly.liveChannels = _state->catalogState()->catalog().liveChannels;
    _favoriteChannels->setChannels(favoriteItems(keys, channelsOnly).channels);
}

void HomeController::_catalogChanged() {
    const CatalogSnapshot empty;
    const CatalogSnapshot& catalog = _state ? _state->catalogState()->catalog() : empty;
    const bool channelsOnly = catalog.movies.isEmpty() && catalog.series.isEmpty();
    // first() must not be asked for more than the list holds: 12 channels give a sample of 12, 500
    // give 40.
    _channelSample->setChannels(channelsOnly ? catalog.liveChannels.first(
                                                   std::min(catalog.liveChannels.size(), channelSampleSize))
                                             : QList<LiveChannelItem>());
    // Records and tiles are cut from the same lists in one pass, so a row picked on the page finds
    // its record in openMovie() or openSeries().
    _movies = catalog.movies.first(std::min(catalog.movies.size(), posterSampleSize));
    _series = catalog.series.first(std::min(catalog.series.size(), posterSampleSize));
    QList<PosterTile> tiles;
    for (const VodMovieItem& movie : std::as_const(_movies))
        tiles.append(PosterTile::of(movie));
    _movieSample->setTiles(tiles);
    tiles.clear();
    for (const SeriesItem& series : std::as_const(_series))
        tiles.append(PosterTile::of(series));
    _seriesSample->setTiles(tiles);
    // Favourite keys are matched against the catalogue's channels, so a new catalogue can change
    // that row though no favourite was toggled.
    _favoritesChanged();
    _refreshTotals();
    _refreshHero();
}

void HomeController::_refreshTotals() {
    const CatalogSnapshot empty;
    const CatalogSnapshot& catalog = _state ? _state->catalogState()->catalog() : empty;
    const qsizetype totals[3] = {catalog.liveChannels.size(), catalog.movies.size(), catalog.series.size()};
    // The stored totals start at -1, so the first pass always differs and announces even an empty
    // catalogue.
    if (std::equal(std::begin(totals), std::end(totals), std::begin(_totals)))
        return;
    std::copy(std::begin(totals), std::end(totals), std::begin(_totals));
    emit totalsChanged();
}

QString HomeController::channelTotal() const {
    // Until the first pass the stored total is -1, which is shown as 0.
    return QString::number(std::max<qsizetype>(_totals[0], 0));
}

QString HomeController::movieTotal() const {
    return QString::number(std::max<qsizetype>(_totals[1], 0));
}

QString HomeController::seriesTotal() const {
    return QString::number(std::max<qsizetype>(_totals[2], 0));
}

void HomeController::_refreshHero() {
    HeroTexts texts;
    if (_hero) {
        // "Show · S1 E2 · Pilot" gives the title "Show" and a line of "S1 E2 · Pilot" followed by
        // where it stopped. split() returns at least one part even for an empty title, which
        // takeFirst() needs.
        QStringList parts = _hero->title.split(titleSeparator);
        texts.kicker = tr("CONTINUE WATCHING");
        texts.title = parts.takeFirst();
        parts.append(tr("stopped at %1").arg(formatDuration(std::chrono::seconds(_hero->positionSec))));
        texts.line = parts.join(titleSeparator);
        texts.posterUrl = _hero->posterUrl;
        texts.key = _state ? _state->library()->rawKeyOf(*_hero) : QString();
    } else {
        const CatalogSnapshot empty;
        const CatalogSnapshot& catalog = _state ? _state->catalogState()->catalog() : empty;
        texts.kicker = tr("Welcome");
        texts.title = _state && _state->profileState()->active() ? _state->profileState()->active()->name
                                                                 : QStringLiteral("Kivo Player");
        texts.line = tr("%n channels", nullptr, int(catalog.liveChannels.size())) + titleSeparator +
                     tr("%n movies", nullptr, int(catalog.movies.size())) + titleSeparator +
                     tr("%n series", nullptr, int(catalog.series.size()));
    }
    // The key takes part in the comparison, so a different entry with the same visible texts is
    // still announced.
    if (texts == _heroTexts)
        return;
    _heroTexts = texts;
    emit heroChanged();
}

bool HomeController::resumeHero() {
    if (!_state || !_hero)
        return false;
    return launched(PlayLauncher::resumeEntry(*_state, *_hero));
}

bool HomeController::resume(int row) {
    // Row 0 is the second unfinished entry, since the hero holds the first.
    const QList<WatchHistoryEntry>& entries = _continueRow->entries();
    if (!_state || row < 0 || row >= entries.size())
        return false;
    return launched(PlayLauncher::resumeEntry(*_state, entries.at(row)));
}

bool HomeController::playFavorite(int row) {
    const QList<LiveChannelItem>& channels = _favoriteChannels->channels();
    // No check of the state is needed: without one the row was set to an empty list, and the
    // bounds refuse any index.
    if (row < 0 || row >= channels.size())
        return false;
    return launched(PlayLauncher::playChannel(channels, row));
}

bool HomeController::playChannel(int row) {
    // The row is checked against the sample but used on the whole channel list. That holds only
    // while the sample is the front of that list in the same order; a sorted or filtered sample
    // would need a mapping.
    if (!_state || row < 0 || row >= _channelSample->count())
        return false;
    // The sample is the start of the catalogue: zapping goes on past it.
    return launched(PlayLauncher::playChannel(_state->catalogState()->catalog().liveChannels, row));
}

bool HomeController::openMovie(int row) {
    if (row < 0 || row >= _movies.size())
        return false;
    DetailsLauncher::openMovie(_movies.at(row));
    // True means that the row had a record; the launcher's outcome is not looked at.
    return true;
}

bool HomeController::openSeries(int row) {
    if (row < 0 || row >= _series.size())
        return false;
    DetailsLauncher::openSeries(_series.at(row));
    return true;
}

} // namespace kivo
