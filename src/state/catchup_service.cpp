/*
 * Turns a past programme into an address to play, or throws CatchupRefused. The programme is first
 * completed from the cached archive listings and checked; then an Xtream channel has its candidate
 * addresses tried over the network, while other channels get an address built from their own data.
 * The server clock and the address form that answered are stored in the active profile for later
 * requests. Coroutines work on copies and check that the service still exists before touching it
 * after a wait.
 */
#include "state/catchup_service.h"

#include "base/detached_task.h"
#include "net/http_client.h"
#include "state/catalog_state.h"
#include "state/database_writer.h"
#include "state/profile_state.h"
#include "state/state_log.h"

#include <algorithm>

namespace kivo {

CatchupService::CatchupService(ProfileState* profiles, CatalogState* catalog, DatabaseWriter* database,
                               HttpClient& http, QObject* parent)
    : QObject(parent), _profiles(profiles), _catalog(catalog), _database(database), _http(http) {
    connect(_catalog, &CatalogState::catalogChanged, this, &CatchupService::takeClockOfLoad);
}

// The loaded catalogue's clock wins over the one stored in the profile, and UTC is the last
// resort. A text that cannot be read falls through to the next source.
ProviderClock CatchupService::clock() const {
    if (_catalog && !_catalog->catalog().serverClock.isEmpty()) {
        if (const auto told = ProviderClock::fromText(_catalog->catalog().serverClock))
            return *told;
    }
    if (_profiles && _profiles->active()) {
        if (const auto kept = ProviderClock::fromText(_profiles->active()->serverClock))
            return *kept;
    }
    return ProviderClock::utc();
}

QDateTime CatchupService::now() const {
    return _catalog ? _catalog->now() : QDateTime::currentDateTimeUtc();
}

// The change works on a copy and returns whether it altered anything; on false nothing is set or
// written. The list and the active profile are both replaced so that they agree, and a profile for
// this run only never reaches the database.
template <typename Change> void CatchupService::changeActiveProfile(Change change) {
    if (!_profiles || !_profiles->active())
        return;
    IptvProfile profile = *_profiles->active();
    if (!change(profile))
        return;
    QList<IptvProfile> profiles = _profiles->profiles();
    for (IptvProfile& stored : profiles) {
        if (stored.id == profile.id)
            stored = profile;
    }
    _profiles->setProfiles(std::move(profiles));
    _profiles->setActive(profile);
    if (_database && !_profiles->isForThisRunOnly(profile.id))
        _database->run([profile](LocalCacheDb& db) { db.saveProfile(profile); });
}

// A catalogue without a clock leaves the stored one in place. The exchange returns the old text,
// so a reload that reports the same clock causes no write.
void CatchupService::takeClockOfLoad() {
    const QString told = _catalog->catalog().serverClock;
    if (told.isEmpty())
        return;
    changeActiveProfile(
        [&](IptvProfile& profile) { return std::exchange(profile.serverClock, told) != told; });
}

// Null means not fetched for the active profile; an empty list means fetched with no entries. The
// pointer leads into _listings, so use it before the next insert or clear.
const QList<xtream::ArchiveListing>* CatchupService::cachedListings(const QString& streamId) const {
    const bool same = _profiles && _profiles->active() && _profiles->active()->id == _listingsProfile;
    const auto found = _listings.constFind(streamId);
    return same && found != _listings.constEnd() ? &*found : nullptr;
}

// Can only turn hasArchive on, and leaves the programme as it is when no listing is cached. Starts
// are matched in epoch seconds, so 20:00 at +02:00 equals 18:00 UTC.
ArchiveProgramme CatchupService::withListing(const LiveChannelItem& channel,
                                             ArchiveProgramme programme) const {
    if (programme.hasArchive || channel.archive.effectiveMode() != ArchiveMode::xtream)
        return programme;
    if (const QList<xtream::ArchiveListing>* listings = cachedListings(channel.streamId)) {
        const qint64 start = programme.start.toSecsSinceEpoch();
        const auto found = std::find_if(listings->cbegin(), listings->cend(), [start](const auto& listing) {
            return listing.start.toSecsSinceEpoch() == start;
        });
        if (found != listings->cend())
            programme.hasArchive = found->hasArchive;
    }
    return programme;
}

// Never fetches: the answer can change once archiveListings has filled the cache.
bool CatchupService::isPlayable(const LiveChannelItem& channel, const ArchiveProgramme& programme) const {
    return isArchivePlayable(channel.archive, withListing(channel, programme), now());
}

QCoro::Task<QList<xtream::ArchiveListing>> CatchupService::archiveListings(LiveChannelItem channel) {
    if (!_profiles || !_profiles->active() || _profiles->active()->type != PlaylistProfileType::xtream ||
        channel.archive.effectiveMode() != ArchiveMode::xtream)
        co_return QList<xtream::ArchiveListing>();
    if (const QList<xtream::ArchiveListing>* cached = cachedListings(channel.streamId))
        co_return *cached;
    // A copy, because another profile may become active during the request.
    const IptvProfile profile = *_profiles->active();
    const QPointer<CatchupService> self(this);
    QList<xtream::ArchiveListing> listings;
    try {
        const QUrl address(xtream::archiveTableAddress(xtream::AddressParts::of(profile), channel.streamId));
        HttpResponse answer = co_await _http.get(address);
        listings = xtream::parseArchiveTable(answer.body);
    } catch (const TransferError& failure) {
        qCInfo(lcState) << "The archive listing of a channel could not be fetched:" << failure.description();
        co_return listings; // not cached: asked again next time
    }
    if (!self)
        co_return listings;
    // Stream ids are only told apart within one profile, so the cache holds one profile at a time.
    // It is filed under the profile that was asked, so a late answer is not taken for the newly
    // active one's.
    if (_listingsProfile != profile.id) {
        _listings.clear();
        _listingsProfile = profile.id;
    }
    _listings.insert(channel.streamId, listings);
    co_return listings;
}

QCoro::Task<CatchupAddress> CatchupService::catchupPlayRequest(LiveChannelItem channel,
                                                               ArchiveProgramme programme,
                                                               qint64 offsetSeconds) {
    // Comes before the check, since a listing may be what makes the programme playable.
    programme = withListing(channel, programme);
    if (!isArchivePlayable(channel.archive, programme, now()))
        throw CatchupRefused(ArchiveReach::shown(ArchiveReach::goneText));
    if (!_profiles || !_profiles->active())
        throw CatchupRefused(ArchiveReach::shown(ArchiveReach::refusedText));
    const IptvProfile profile = *_profiles->active();
    const ArchiveSpan span = ArchiveSpan::of(programme, offsetSeconds, _padding);
    CatchupAddress result;
    result.programme = programme;
    // A span starting before the programme gives a negative distance, which becomes 0; one
    // starting ten minutes in gives 600.
    result.offsetSeconds = std::max<qint64>(0, programme.start.secsTo(span.start));

    // These addresses need no request, so this branch finishes without waiting.
    if (channel.archive.effectiveMode() != ArchiveMode::xtream) {
        const std::optional<QString> address =
            m3uArchiveAddress(channel, span, now(), programme.catchupId, QTimeZone::systemTimeZone());
        if (!address)
            throw CatchupRefused(ArchiveReach::shown(ArchiveReach::refusedText));
        result.address = *address;
        result.seeksByAddress = archiveSeeksByAddress(channel.archive.effectiveMode());
        co_return result;
    }

    const QPointer<CatchupService> self(this);
    const QList<ArchiveCandidate> candidates =
        xtreamArchiveCandidates(xtream::AddressParts::of(profile), channel.streamId, span, clock(),
                                xtreamArchiveFormFromName(profile.archiveForm));
    const ArchiveReach reach = co_await reachArchive(_http, candidates);
    if (!reach.answered)
        throw CatchupRefused(reach.failureText());
    if (self) {
        const QString form = xtreamArchiveFormName(reach.answered->form);
        // The form belongs to the profile that was asked. If another became active during the
        // wait, the id test fails first and its form stays untouched.
        changeActiveProfile([&](IptvProfile& active) {
            return active.id == profile.id && std::exchange(active.archiveForm, form) != form;
        });
    }
    result.address = reach.answered->address;
    result.skipSeconds = span.onWholeMinutes().skipSeconds;
    // Replaces the offset set above, because the Xtream address starts on a whole minute. For a
    // programme from 20:00:00 and a minute start of 20:10:00 it is 600, and skipSeconds carries
    // the remainder.
    result.offsetSeconds = std::max<qint64>(0, programme.start.secsTo(span.onWholeMinutes().start));
    result.seeksByAddress = archiveSeeksByAddress(ArchiveMode::xtream, reach.answered->form);
    co_return result;
}

} // namespace kivo
