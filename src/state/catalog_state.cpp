/*
 * Holds the catalogue on show and answers what is on now and what comes next. The loader passes
 * each new snapshot to setCatalog, which gives the changed lists to the three models, takes back
 * the lists they ended up holding, and raises the revision last. The guide functions read the same
 * snapshot together with the clock, so a change of either has to be announced through
 * guideChanged.
 */
#include "state/catalog_state.h"

#include "base/detached_task.h"
#include "state/catalog_loader.h"

#include <QThreadPool>

namespace kivo {

namespace {

// Compares storage, not rows, so it costs the same for any length. Equal rows in separate storage
// count as different; the model then works out which rows differ.
template <typename T> bool sameList(const QList<T>& a, const QList<T>& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

QVariantList categoryMaps(const QList<StreamCategory>& categories) {
    QVariantList list;
    list.reserve(categories.size());
    for (const StreamCategory& category : categories) {
        list.append(QVariantMap{{QStringLiteral("categoryId"), category.categoryId},
                                {QStringLiteral("categoryName"), category.categoryName}});
    }
    return list;
}

} // namespace

CatalogState::CatalogState(QObject* parent)
    : QObject(parent), _channels(new ChannelListModel(this)), _movies(new MovieListModel(this)),
      _series(new SeriesListModel(this)), _loader(new CatalogLoader(this)) {
    // The model keeps no guide of its own: each lookup reads the current snapshot and clock.
    _channels->setGuideLookup([this](const LiveChannelItem& channel) { return nowNext(channel); });
}

CatalogState::~CatalogState() = default;

void CatalogState::reload() {
    // With true, a successful load fetches the guide even when the one shown is less than 12 hours
    // old.
    startDetached(_loader->load(true));
}

// The comparisons come first because the exchange below empties the argument and overwrites the
// old snapshot they need.
void CatalogState::setCatalog(CatalogSnapshot catalog) {
    const bool sameChannels = sameList(catalog.liveChannels, _catalog.liveChannels);
    const bool sameMovies = sameList(catalog.movies, _catalog.movies);
    const bool sameSeries = sameList(catalog.series, _catalog.series);
    const bool newGuide = !sameList(catalog.guide.channelIds(), _catalog.guide.channelIds());
    // Freeing a catalogue of a hundred thousand rows takes 20-160 ms; the one being
    // replaced is let go on a worker thread so that a reload never stalls the interface.
    // (Lists still shared with the new catalogue, as after withGuide, only lose a reference.)
    CatalogSnapshot old = std::exchange(_catalog, std::move(catalog));
    if (!sameChannels)
        _channels->setChannels(_catalog.liveChannels);
    if (!sameMovies)
        _movies->setMovies(_catalog.movies);
    if (!sameSeries)
        _series->setSeries(_catalog.series);
    // A list whose rows all came back equal stays the one the model shows, and the new
    // copy goes: after a reload that changed nothing, the catalogue is still the kept
    // one, whose texts live in its file's pages.
    CatalogSnapshot dropped;
    // Must run after the models were set, since it reads which list each one settled on. Sharing
    // that storage again is what lets sameList recognise an unchanged list next time.
    const auto keepShown = []<typename T>(QList<T>& current, const QList<T>& shown, QList<T>& drop) {
        if (current.constData() != shown.constData())
            drop = std::exchange(current, shown);
    };
    keepShown(_catalog.liveChannels, _channels->channels(), dropped.liveChannels);
    keepShown(_catalog.movies, _movies->movies(), dropped.movies);
    keepShown(_catalog.series, _series->series(), dropped.series);
    // The models hold their own references now; the old lists go away off this thread.
    QThreadPool::globalInstance()->start([old = std::move(old), dropped = std::move(dropped)]() mutable {
        old = CatalogSnapshot{};
        dropped = CatalogSnapshot{};
    });
    // The new guide is already in _catalog here, so lookups made by the model find it.
    if (newGuide) {
        _channels->guideChanged();
        emit guideChanged();
    }
    // Counting up makes the property differ each time, so even a snapshot with equal rows is
    // announced.
    _catalogRevision = _catalogRevision + 1;
}

void CatalogState::setLoading(bool loading) {
    _loading = loading;
}

void CatalogState::setError(std::optional<QString> error) {
    _error = std::move(error);
}

void CatalogState::setEpgLoading(bool loading) {
    _epgLoading = loading;
}

void CatalogState::setKeptNotice(QString notice) {
    _keptNotice = std::move(notice);
}

// Only the address is kept, so the clock must outlive its use here.
void CatalogState::setClock(Clock& clock) {
    _clock = &clock;
    refreshNowNext();
}

void CatalogState::refreshNowNext() {
    _channels->guideChanged();
    emit guideChanged();
}

QList<EpgProgramItem> CatalogState::guideFor(const LiveChannelItem& channel) const {
    return guideFor(_catalog.guide, channel, now());
}

CatalogState::NowNext CatalogState::nowNext(const LiveChannelItem& channel) const {
    return nowNext(_catalog.guide, channel, now());
}

// Keeps guide order and returns at most guideLimit programmes. The stop time is exclusive: at
// 20:00 a programme of 19:00 to 20:00 is left out and the one starting at 20:00 comes first.
QList<EpgProgramItem> CatalogState::guideFor(const EpgGuide& guide, const LiveChannelItem& channel,
                                             const QDateTime& now) {
    QList<EpgProgramItem> upcoming;
    if (channel.epgChannelId.isEmpty())
        return upcoming;
    const QList<EpgProgramItem>* programmes = guide.find(channel.epgChannelId);
    if (!programmes)
        return upcoming;
    for (const EpgProgramItem& programme : *programmes) {
        if (programme.stop > now) {
            upcoming.append(programme);
            if (upcoming.size() == guideLimit)
                break;
        }
    }
    return upcoming;
}

// Relies on programmes being in start order, as the first match decides. With 18:00 to 19:00 and
// 20:00 to 21:00, 19:30 falls in the gap and gives no current programme but the 20:00 one as next;
// 20:30 gives that one as current with no next; 21:00 gives neither.
CatalogState::NowNext CatalogState::nowNext(const EpgGuide& guide, const LiveChannelItem& channel,
                                            const QDateTime& now) {
    if (channel.epgChannelId.isEmpty())
        return {};
    const QList<EpgProgramItem>* programmes = guide.find(channel.epgChannelId);
    if (!programmes)
        return {};
    for (qsizetype i = 0; i < programmes->size(); ++i) {
        const EpgProgramItem& programme = programmes->at(i);
        if (now < programme.start)
            return {std::nullopt, programme};
        if (now < programme.stop) {
            if (i + 1 < programmes->size())
                return {programme, programmes->at(i + 1)};
            return {programme, std::nullopt};
        }
    }
    return {};
}

QVariantList CatalogState::liveCategories() const {
    return categoryMaps(_catalog.liveCategories);
}

QVariantList CatalogState::movieCategories() const {
    return categoryMaps(_catalog.movieCategories);
}

QVariantList CatalogState::seriesCategories() const {
    return categoryMaps(_catalog.seriesCategories);
}

} // namespace kivo
