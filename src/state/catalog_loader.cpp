/*
 * Fetches the active profile's catalogue and guide, shows the copy kept on disk until fresh lists
 * arrive, and saves what was fetched. A load goes through loadCounted, which replaces the lists,
 * or on failure sets a notice or an error, and then starts loadGuide when the guide is stale.
 * Loads can overlap, so results are checked against the profile active at that moment, and
 * counters tell when the last load has ended. The sources must be set with use() before anything
 * else is called.
 */
#include "state/catalog_loader.h"

#include "base/detached_task.h"
#include "base/property_update_group.h"
#include "data/iptv_client_service.h"
#include "data/item_keys.h"
#include "net/http_client.h"
#include "net/secrets.h"
#include "state/catalog_state.h"
#include "state/local_cache_db.h"
#include "state/profile_state.h"
#include "state/user_library.h"

#include <QLocale>
#include <QPointer>

namespace kivo {

CatalogLoader::CatalogLoader(CatalogState* catalog) : QObject(catalog), _catalog(catalog) {}

// Handlers are tried from top to bottom, so the specific types stand above std::exception. A login
// refusal and a playlist file error bring their own sentence; other failures become the reason in
// brackets under the general one.
QString CatalogLoader::failureMessage(std::exception_ptr failure, const IptvProfile& profile) {
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const IptvLoginException& refusal) {
        return refusal.message();
    } catch (const PlaylistFileError& file) {
        return file.fileFailureMessage();
    } catch (const TransferError& transfer) {
        description = transfer.description();
    } catch (const DatabaseError& database) {
        description = database.description();
    } catch (const std::exception& other) {
        description = QString::fromUtf8(other.what());
    } catch (...) {
        description = tr("unknown error");
    }
    // The text ends up on the screen, so the account's user name and password are taken out of it
    // first.
    description = removeSecrets(description, {profile.username, profile.password});
    return tr("Could not reach the server. Check the internet connection and try again.\n(%1)")
        .arg(description);
}

// Saved today at 14:05 it reads "Showing the list saved at 14:05.", saved on an earlier day "on 3
// May at 14:05". The month name is English whatever the system locale. The reason follows: the
// provider's own words for a login refusal, a general sentence otherwise.
QString CatalogLoader::keptNoticeText(std::exception_ptr failure, const QDateTime& savedAt,
                                      const QDateTime& now) {
    const QString clock = savedAt.toString(QStringLiteral("HH:mm"));
    const QString when =
        savedAt.date() == now.date()
            ? tr("at %1").arg(clock)
            : tr("on %1 at %2")
                  .arg(QLocale(QLocale::English).toString(savedAt.date(), QStringLiteral("d MMM")), clock);
    QString reason = tr("The provider could not be reached.");
    try {
        std::rethrow_exception(failure);
    } catch (const IptvLoginException& refusal) {
        reason = refusal.message();
    } catch (...) {
    }
    return tr("Showing the list saved %1. %2").arg(when, reason);
}

bool CatalogLoader::isActive(const QString& profileId) const {
    return _sources.profiles->activeId() == profileId;
}

// A count and not a flag, because loads overlap: when one of two ends the count goes from 2 to 1
// and loading stays on, and at 0 it goes off.
void CatalogLoader::setLoadsRunning(int running) {
    _loadsRunning = running;
    _catalog->setLoading(_loadsRunning > 0);
}

QCoro::Task<void> CatalogLoader::load(bool forceGuide) {
    if (!_sources.profiles->active())
        co_return;
    setLoadsRunning(_loadsRunning + 1);
    co_await loadCounted(forceGuide);
}

// Does not raise the count: it inherits the one from beginKeptRead(), so loading never drops to
// off between the kept list and the fetch. Without an active profile there is nothing to load and
// the count is given back.
QCoro::Task<void> CatalogLoader::loadAfterKept() {
    if (!_sources.profiles->active()) {
        endKeptRead();
        co_return;
    }
    co_await loadCounted(false);
}

QCoro::Task<void> CatalogLoader::loadCounted(bool forceGuide) {
    // A copy, because the active profile can change during the waits below and the result has to
    // be matched with the one it was fetched for.
    const IptvProfile profile = *_sources.profiles->active();
    const QPointer<CatalogLoader> self(this);
    _catalog->setError(std::nullopt);
    emit changed();

    std::optional<CatalogSnapshot> loaded;
    std::exception_ptr failure;
    try {
        // The guide follows the lists (loadGuide), fetched once.
        loaded = co_await _sources.client->loadProfileCatalog(profile, GuideFetch::byCaller);
    } catch (...) {
        // Held for later: a handler may not contain co_await, and the failure is needed only after
        // the library has been read.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The favourites and history are read again with the lists: they show together.
    const QString prefix = _sources.library->scopePrefix();
    // Read under the prefix the library gives after the load, not that of the copied profile, so
    // it is installed below even when the lists are outdated.
    std::optional<UserData> userData = co_await _sources.library->read(prefix);
    if (!self)
        co_return;
    // Loads may overlap (a retry, a profile switch while loading): only a result for
    // the profile that is active now may replace the catalogue or set the error.
    const bool current = isActive(profile.id);
    {
        const PropertyUpdateGroup announceTogether;
        // Fresh lists remove the kept time and the notice. A failure with a kept list on show
        // leaves that list and adds a notice; a failure without one sets the error. A result for a
        // profile no longer active changes none of these.
        if (current) {
            if (loaded) {
                // The guide shown is this profile's and stays until a new one comes.
                loaded->guide = _catalog->catalog().guide;
                _catalog->setCatalog(std::move(*loaded));
                _catalog->setCatalogKeptAt({});
                _catalog->setKeptNotice({});
            } else if (const QDateTime keptAt = _catalog->catalogKeptAt(); keptAt.isValid()) {
                _catalog->setKeptNotice(keptNoticeText(failure, keptAt, _catalog->now()));
            } else {
                _catalog->setError(failureMessage(failure, profile));
            }
        }
        if (userData)
            _sources.library->install(prefix, std::move(*userData));
        // Lowered inside the group, so the end of loading is announced together with the new lists
        // or the error.
        setLoadsRunning(_loadsRunning - 1);
    }
    if (current && loaded)
        startDetached(keepCatalog(profile.id, _catalog->catalog()));
    emit changed();
    if (current && loaded && (forceGuide || guideIsStale()))
        startDetached(loadGuide());
}

// Whoever calls this must follow it with loadAfterKept() or endKeptRead(), exactly one of them, to
// lower the count again.
void CatalogLoader::beginKeptRead() {
    setLoadsRunning(_loadsRunning + 1);
}

void CatalogLoader::endKeptRead() {
    setLoadsRunning(_loadsRunning - 1);
}

// A missing fetch time, as after clear() or showAdded(), counts as stale, and so does a guide
// exactly guideFreshSecs old.
bool CatalogLoader::guideIsStale() const {
    const QDateTime& fetched = _catalog->guideFetchedAt();
    return !fetched.isValid() || fetched.secsTo(_catalog->now()) >= CatalogKeeper::guideFreshSecs;
}

QCoro::Task<CatalogKeeper::Kept> CatalogLoader::readKept(QString profileId) {
    co_return co_await _sources.keeper->read(std::move(profileId), _catalog->now());
}

bool CatalogLoader::showKept(const QString& profileId, CatalogKeeper::Kept kept) {
    // A guide without its catalogue is of no use: the load fetches a new one.
    if (!isActive(profileId) || !kept.catalog)
        return false;
    // Only the lists are moved out; savedAt stays in place and is read further down.
    CatalogSnapshot snapshot = std::move(kept.catalog->catalog);
    if (kept.guide)
        snapshot.guide = std::move(kept.guide->guide);
    const PropertyUpdateGroup announceTogether;
    _catalog->setCatalog(std::move(snapshot));
    _catalog->setCatalogKeptAt(kept.catalog->savedAt);
    // The guide keeps its own saved time, so the load that follows can tell whether it is stale.
    // Without a kept guide the time is empty and a new one is fetched.
    _catalog->setGuideFetchedAt(kept.guide ? kept.guide->savedAt : QDateTime());
    _catalog->setKeptNotice({});
    return true;
}

QCoro::Task<bool> CatalogLoader::readAndShowKept(QString profileId) {
    const QPointer<CatalogLoader> self(this);
    CatalogKeeper::Kept kept = co_await readKept(profileId);
    // The loader is tested first: showKept must not run on one destroyed during the read.
    co_return self&& showKept(profileId, std::move(kept));
}

QCoro::Task<void> CatalogLoader::openActive() {
    if (!_sources.profiles->active())
        co_return;
    const QPointer<CatalogLoader> self(this);
    beginKeptRead();
    const bool shown = co_await readAndShowKept(_sources.profiles->active()->id);
    if (!self)
        co_return;
    if (shown)
        emit changed();
    co_await loadAfterKept(); // takes over at once: no notification in between
}

// Expects the profile to be active already, since keepCatalog records the kept time for the active
// profile only. The emptied guide time makes the guide count as stale until loadGuide has run.
void CatalogLoader::showAdded(const QString& profileId, CatalogSnapshot catalog) {
    {
        const PropertyUpdateGroup announceTogether;
        _catalog->setCatalog(std::move(catalog));
        _catalog->setError(std::nullopt);
        _catalog->setKeptNotice({});
        _catalog->setCatalogKeptAt({});
        _catalog->setGuideFetchedAt({});
    }
    startDetached(keepCatalog(profileId, _catalog->catalog()));
}

// Leaves the error and the running loads alone: a load still under way lowers the count itself.
void CatalogLoader::clear() {
    const PropertyUpdateGroup announceTogether;
    _catalog->setCatalog(CatalogSnapshot{});
    _catalog->setCatalogKeptAt({});
    _catalog->setGuideFetchedAt({});
    _catalog->setKeptNotice({});
}

QCoro::Task<void> CatalogLoader::keepCatalog(QString profileId, CatalogSnapshot kept) {
    if (_sources.profiles->isForThisRunOnly(profileId))
        co_return; // nothing of a profile for this run stays after it
    const QPointer<CatalogLoader> self(this);
    // Taken before the write, so the time is that of the list and not of the end of the save. Once
    // set as the kept time, it lets a later failed load show a notice in place of an error.
    const QDateTime savedAt = _catalog->now();
    const bool saved = co_await _sources.keeper->keepCatalog(profileId, kept, savedAt);
    // Only while the same lists still show: a newer load keeps its own.
    const CatalogSnapshot* shown = self ? &_catalog->catalog() : nullptr;
    // The copy shares its list data with the catalogue until the lists are replaced. If a second
    // load brings new lists while the first is being written, they are no longer shared and the
    // first one's time is not set.
    if (shown && saved && isActive(profileId) && shown->liveChannels.isSharedWith(kept.liveChannels) &&
        shown->movies.isSharedWith(kept.movies) && shown->series.isSharedWith(kept.series))
        _catalog->setCatalogKeptAt(savedAt);
}

QCoro::Task<void> CatalogLoader::keepGuide(QString profileId, EpgGuide guide) {
    if (_sources.profiles->isForThisRunOnly(profileId))
        co_return;
    co_await _sources.keeper->keepGuide(std::move(profileId), std::move(guide), _catalog->now());
}

// An address the user gave wins, and one of spaces alone counts as none. Next comes the address
// built for an xtream account; other types have none.
std::optional<QString> CatalogLoader::guideAddress() const {
    const std::optional<IptvProfile>& active = _sources.profiles->active();
    if (!active)
        return std::nullopt;
    const QString given = active->epgUrl.trimmed();
    if (!given.isEmpty())
        return given;
    if (active->type == PlaylistProfileType::xtream)
        return IptvClientService::xtreamGuideAddress(*active);
    return std::nullopt;
}

QCoro::Task<void> CatalogLoader::loadGuide() {
    const std::optional<QString> address = guideAddress();
    // Remembered before the wait: a guide that arrives after a switch to another profile is
    // dropped below, while the count still goes down.
    const std::optional<QString> profileId = _sources.profiles->activeId();
    // A portal without a guide of the user's has its own, asked for by channel.
    const std::optional<IptvProfile>& active = _sources.profiles->active();
    const std::optional<IptvProfile> portal =
        !address && active && active->type == PlaylistProfileType::portal ? active : std::nullopt;
    if (!address && !portal)
        co_return;
    const QPointer<CatalogLoader> self(this);
    ++_guideLoadsRunning;
    _catalog->setEpgLoading(true);
    emit changed();

    std::optional<EpgGuide> guide;
    if (portal) {
        // Empty on any failure: the one we had stays then.
        EpgGuide fetched =
            co_await _sources.client->fetchPortalGuide(*portal, _catalog->catalog().liveChannels);
        // An empty result leaves the optional unset, so a failed portal fetch cannot wipe the
        // guide on show.
        if (!fetched.isEmpty())
            guide = std::move(fetched);
    } else {
        try {
            guide = co_await _sources.client->fetchAndParseXmltv(*address);
        } catch (...) {
            // The guide is optional: keep the one we had.
        }
    }
    if (!self)
        co_return;
    --_guideLoadsRunning;
    {
        const PropertyUpdateGroup announceTogether;
        if (guide && _sources.profiles->activeId() == profileId) {
            // Replaces the guide within the current catalogue, which may hold newer lists than
            // when the fetch began. The profile id has a value here, as a guide is fetched only
            // with an active profile.
            _catalog->setCatalog(_catalog->catalog().withGuide(std::move(*guide)));
            _catalog->setGuideFetchedAt(_catalog->now());
            startDetached(keepGuide(*profileId, _catalog->catalog().guide));
        }
        _catalog->setEpgLoading(_guideLoadsRunning > 0);
    }
    emit changed();
}

} // namespace kivo
