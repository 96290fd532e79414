#include "state/app_state.h"

#include "base/detached_task.h"
#include "data/item_keys.h"
#include "net/http_client.h"
#include "net/secrets.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

namespace kivo {

namespace {

using namespace std::chrono_literals;

// A queued write nobody waits for: a failure is dropped (the in-memory state has
// already moved on, and the next write of the same row tries again).
template <typename T> void forget(const QFuture<T>&) {}

} // namespace

AppState::AppState(QObject* parent)
    : QObject(parent), _database(new DatabaseWriter(this)), _client(new IptvClientService(this)),
      _subtitles(new OpenSubtitlesService(this)), _keeper(new CatalogKeeper(this)),
      _profileState(new ProfileState(this)), _catalogState(new CatalogState(this)),
      _library(new UserLibrary(this)), _preferences(new PreferenceState(this)),
      _remoteState(new RemoteState(this)) {
    forwardSignals();
    const auto lookup = [this](const QString& rawKey) { return isFavorite(rawKey); };
    _catalogState->channels()->setFavoriteLookup(lookup);
    _catalogState->movies()->setFavoriteLookup(lookup);
    _catalogState->series()->setFavoriteLookup(lookup);
    connect(_library, &UserLibrary::favoriteMarksChanged, this, [this](const QSet<QString>& rawKeys) {
        _catalogState->channels()->favoritesChanged(rawKeys);
        _catalogState->movies()->favoritesChanged(rawKeys);
        _catalogState->series()->favoritesChanged(rawKeys);
    });
}

AppState::~AppState() = default;

void AppState::forwardSignals() {
    connect(_catalogState, &CatalogState::loadingChanged, this, &AppState::loadingChanged);
    connect(_catalogState, &CatalogState::errorChanged, this, &AppState::errorChanged);
    connect(_catalogState, &CatalogState::epgLoadingChanged, this, &AppState::epgLoadingChanged);
    connect(_catalogState, &CatalogState::catalogChanged, this, &AppState::catalogChanged);
    connect(_profileState, &ProfileState::profilesChanged, this, &AppState::profilesChanged);
    connect(_profileState, &ProfileState::activeChanged, this, &AppState::activeChanged);
    connect(_library, &UserLibrary::favoritesChanged, this, &AppState::favoritesChanged);
    connect(_library, &UserLibrary::historyChanged, this, &AppState::historyChanged);
    connect(_remoteState, &RemoteState::remoteChanged, this, &AppState::remoteChanged);
    connect(_preferences, &PreferenceState::autoSubtitlesChanged, this, &AppState::autoSubtitlesChanged);
    connect(_preferences, &PreferenceState::subtitleLangChanged, this, &AppState::subtitleLangChanged);
    connect(_preferences, &PreferenceState::subtitleScaleChanged, this, &AppState::subtitleScaleChanged);
}

AppState::RootScreen AppState::rootScreen() const {
    if (!_ready)
        return RootScreen::Splash;
    if (updateRequired())
        return RootScreen::Update;
    if (profiles().isEmpty())
        return RootScreen::AddAccount;
    return RootScreen::Shell;
}

void AppState::notify() {
    if (std::exchange(_readyPending, false))
        emit readyChanged();
    _catalogState->flush();
    _profileState->flush();
    _library->flush();
    _remoteState->flush();
    _preferences->flush();
    if (const RootScreen root = rootScreen(); root != _notifiedRoot) {
        _notifiedRoot = root;
        emit rootScreenChanged();
    }
    emit changed();
}

// --- Start-up ---------------------------------------------------------------------------

QCoro::Task<void> AppState::_openStorage() {
    const QPointer<AppState> self(this);
    whenDone opened(_database->open()); // a local: g++ 12 mishandles temporaries in co_await
    co_await opened;
    if (!self)
        co_return;
    _preferences->open();
    _remoteState->applyCached(_preferences->store()->textValue(Preferences::remoteConfigKey));
}

QCoro::Task<void> AppState::_pickActive() {
    const QPointer<AppState> self(this);
    whenDone read(_database->run([](LocalCacheDb& db) { return db.loadProfiles(); }));
    QList<IptvProfile> stored = co_await read;
    if (!self)
        co_return;
    if (_runOnly) {
        stored.prepend(*_runOnly);
        _profileState->setProfiles(std::move(stored));
        _profileState->setActive(*_runOnly);
        co_return;
    }
    _profileState->setProfiles(std::move(stored));
    if (profiles().isEmpty())
        co_return;
    // A stored id that no longer exists falls back to the newest profile; the
    // fallback is not written back.
    const std::optional<QString> remembered = _preferences->store()->textValue(Preferences::activeProfileKey);
    const auto chosen = remembered ? profileById(*remembered) : std::nullopt;
    _profileState->setActive(chosen.value_or(profiles().first()));
}

QCoro::Task<void> AppState::init() {
    const QPointer<AppState> self(this);
    const bool becameReady = co_await _startStorage(true);
    if (!self)
        co_return;
    if (_keptRead) {
        QCoro::Task<bool> keptRead = std::move(*_keptRead);
        _keptRead.reset();
        const bool shown = co_await std::move(keptRead);
        if (!self)
            co_return;
        if (shown)
            notify();
        _endLoading(); // the load takes over at once: no notification in between
    }
    if (becameReady && active())
        co_await loadCatalog();
}

void AppState::start() {
    startDetached(init());
}

QCoro::Task<void> AppState::initStorage() {
    co_await _startStorage(false);
}

QCoro::Task<bool> AppState::_startStorage(bool refreshRemote) {
    if (_ready)
        co_return false;
    const QPointer<AppState> self(this);
    co_await _openStorage();
    if (!self)
        co_return false;
    if (refreshRemote)
        startDetached(_refreshRemote());
    co_await _pickActive();
    if (!self)
        co_return false;
    // The kept catalogue is read on its own thread while the favourites and history are
    // read and the shell is built (the player's start; tools load nothing): init shows it
    // as soon as it is in, usually in the shell's first frames.
    if (refreshRemote && active()) {
        _beginLoading();
        _keptRead.emplace(_readKept(active()->id));
    }
    // Favourites and history show while the catalogue is still loading.
    co_await _reloadUserData();
    if (!self || _ready)
        co_return false;
    _ready = _readyPending = true;
    notify();
    co_return true;
}

QCoro::Task<void> AppState::flushed() {
    whenDone written(_database->flushed());
    co_await written;
    co_await _keeper->flushed();
}

// --- Catalogue --------------------------------------------------------------------------

QString AppState::catalogFailureMessage(std::exception_ptr failure, const IptvProfile& profile) {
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
        description = QStringLiteral("unknown error");
    }
    description = removeSecrets(description, {profile.username, profile.password});
    return QStringLiteral("Could not reach the server. Check the internet connection and try again.\n(") +
           description + QLatin1Char(')');
}

QString AppState::keptNoticeText(std::exception_ptr failure, const QDateTime& savedAt, const QDateTime& now) {
    const QString clock = savedAt.toString(QStringLiteral("HH:mm"));
    const QString when =
        savedAt.date() == now.date()
            ? QStringLiteral("at ") + clock
            : QStringLiteral("on %1 at %2")
                  .arg(QLocale(QLocale::English).toString(savedAt.date(), QStringLiteral("d MMM")), clock);
    QString reason = QStringLiteral("The provider could not be reached.");
    try {
        std::rethrow_exception(failure);
    } catch (const IptvLoginException& refusal) {
        reason = refusal.message();
    } catch (...) {
    }
    return QStringLiteral("Showing the list saved %1. ").arg(when) + reason;
}

QCoro::Task<void> AppState::loadCatalog(bool forceGuide) {
    if (!active())
        co_return;
    const IptvProfile profile = *active();
    const QPointer<AppState> self(this);
    ++_catalogLoadsRunning;
    _catalogState->setLoading(true);
    _catalogState->setError(std::nullopt);
    notify();

    std::optional<CatalogSnapshot> loaded;
    std::exception_ptr failure;
    try {
        // The guide follows the lists (_loadEpg), fetched once.
        loaded = co_await _client->loadProfileCatalog(profile, GuideFetch::byCaller);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Loads may overlap (a retry, a profile switch while loading): only a result for
    // the profile that is active now may replace the catalogue or set the error.
    bool current = _profileState->activeId() == profile.id;
    if (current) {
        if (loaded) {
            // The guide shown is this profile's and stays until a new one comes.
            loaded->guide = catalog().guide;
            _catalogState->setCatalog(std::move(*loaded));
            _catalogState->setCatalogKeptAt({});
            _catalogState->setKeptNotice({});
            startDetached(_keepCatalog(profile.id, catalog()));
        } else if (const QDateTime keptAt = _catalogState->catalogKeptAt(); keptAt.isValid()) {
            _catalogState->setKeptNotice(keptNoticeText(failure, keptAt, _catalogState->now()));
        } else {
            _catalogState->setError(catalogFailureMessage(failure, profile));
        }
    }
    co_await _reloadUserData();
    if (!self)
        co_return;
    --_catalogLoadsRunning;
    _catalogState->setLoading(_catalogLoadsRunning > 0);
    notify();
    current = _profileState->activeId() == profile.id;
    if (current && loaded && (forceGuide || _guideIsStale()))
        startDetached(_loadEpg());
}

void AppState::reloadCatalog() {
    startDetached(loadCatalog(true));
}

void AppState::_beginLoading() {
    ++_catalogLoadsRunning;
    _catalogState->setLoading(true);
}

void AppState::_endLoading() {
    --_catalogLoadsRunning;
    _catalogState->setLoading(_catalogLoadsRunning > 0);
}

bool AppState::_guideIsStale() const {
    const QDateTime& fetched = _catalogState->guideFetchedAt();
    return !fetched.isValid() || fetched.secsTo(_catalogState->now()) >= CatalogKeeper::guideFreshSecs;
}

QCoro::Task<bool> AppState::_readKept(QString profileId) {
    const QPointer<AppState> self(this);
    CatalogKeeper::Kept kept = co_await _keeper->read(profileId, _catalogState->now());
    if (!self)
        co_return false;
    co_return _showKept(profileId, std::move(kept));
}

bool AppState::_showKept(const QString& profileId, CatalogKeeper::Kept kept) {
    // A guide without its catalogue is of no use: the load fetches a new one.
    if (_profileState->activeId() != profileId || !kept.catalog)
        return false;
    CatalogSnapshot snapshot = std::move(kept.catalog->catalog);
    if (kept.guide)
        snapshot.guide = std::move(kept.guide->guide);
    _catalogState->setCatalog(std::move(snapshot));
    _catalogState->setCatalogKeptAt(kept.catalog->savedAt);
    _catalogState->setGuideFetchedAt(kept.guide ? kept.guide->savedAt : QDateTime());
    return true;
}

QCoro::Task<void> AppState::_openActive(bool announce) {
    if (!active())
        co_return;
    const QPointer<AppState> self(this);
    _beginLoading();
    const bool shown = co_await _readKept(active()->id);
    if (!self)
        co_return;
    if (announce || shown)
        notify();
    _endLoading(); // the load takes over at once: no notification in between
    co_await loadCatalog();
}

QCoro::Task<void> AppState::_keepCatalog(QString profileId, CatalogSnapshot kept) {
    if (_runOnly && _runOnly->id == profileId)
        co_return; // nothing of a profile for this run stays after it
    const QPointer<AppState> self(this);
    const QDateTime savedAt = QDateTime::currentDateTime();
    const bool saved = co_await _keeper->keepCatalog(profileId, kept, savedAt);
    // Only while the same lists still show: a newer load keeps its own.
    if (self && saved && _profileState->activeId() == profileId &&
        catalog().liveChannels.isSharedWith(kept.liveChannels) &&
        catalog().movies.isSharedWith(kept.movies) && catalog().series.isSharedWith(kept.series))
        _catalogState->setCatalogKeptAt(savedAt);
}

QCoro::Task<void> AppState::_keepGuide(QString profileId, EpgGuide guide) {
    if (_runOnly && _runOnly->id == profileId)
        co_return;
    co_await _keeper->keepGuide(std::move(profileId), std::move(guide), QDateTime::currentDateTime());
}

std::optional<QString> AppState::_epgUrl() const {
    if (!active())
        return std::nullopt;
    const QString given = active()->epgUrl.trimmed();
    if (!given.isEmpty())
        return given;
    if (active()->type == PlaylistProfileType::xtream)
        return IptvClientService::xtreamGuideAddress(*active());
    return std::nullopt;
}

QCoro::Task<void> AppState::_loadEpg() {
    const std::optional<QString> address = _epgUrl();
    const std::optional<QString> profileId = _profileState->activeId();
    if (!address)
        co_return;
    const QPointer<AppState> self(this);
    ++_epgLoadsRunning;
    _catalogState->setEpgLoading(true);
    notify();

    std::optional<EpgGuide> guide;
    try {
        guide = co_await _client->fetchAndParseXmltv(*address);
    } catch (...) {
        // The guide is optional: keep the one we had.
    }
    if (!self)
        co_return;
    --_epgLoadsRunning;
    if (guide && _profileState->activeId() == profileId) {
        _catalogState->setCatalog(catalog().withGuide(std::move(*guide)));
        _catalogState->setGuideFetchedAt(_catalogState->now());
        startDetached(_keepGuide(*profileId, catalog().guide));
    }
    _catalogState->setEpgLoading(_epgLoadsRunning > 0);
    notify();
}

QList<EpgProgramItem> AppState::guideFor(const LiveChannelItem& channel) const {
    return _catalogState->guideFor(channel);
}

CatalogState::NowNext AppState::nowNext(const LiveChannelItem& channel) const {
    return _catalogState->nowNext(channel);
}

// --- Profiles ---------------------------------------------------------------------------

QCoro::Task<IptvProfile> AppState::addProfile(IptvProfile profile) {
    const QPointer<AppState> self(this);
    CatalogSnapshot loaded = co_await _client->loadProfileCatalog(profile, GuideFetch::byCaller);
    if (!self)
        co_return profile;
    // The id may move on to the next free number: another profile (maybe added by
    // kivo-cli at the same moment) already has it.
    using Stored = std::pair<IptvProfile, QList<IptvProfile>>;
    whenDone added(_database->run([profile](LocalCacheDb& db) {
        IptvProfile added = db.addProfile(profile);
        return Stored{added, db.loadProfiles()};
    }));
    Stored stored = co_await added;
    if (!self)
        co_return stored.first;
    if (Preferences* store = _preferences->store();
        store && !store->setText(Preferences::activeProfileKey, stored.first.id)) {
        // Stored but not made active would say one thing and do another: taken back.
        const PreferencesError failure = store->lastFailure();
        whenDone undone(_database->run([id = stored.first.id](LocalCacheDb& db) { db.deleteProfile(id); }));
        try {
            co_await undone;
        } catch (const DatabaseError&) {
            // Nothing more to be done on a disk that refuses writes.
        }
        throw failure;
    }
    _profileState->setProfiles(std::move(stored.second));
    _profileState->setActive(stored.first);
    _catalogState->setCatalog(std::move(loaded));
    _catalogState->setError(std::nullopt);
    _catalogState->setKeptNotice({});
    _catalogState->setCatalogKeptAt({});
    _catalogState->setGuideFetchedAt({});
    startDetached(_keepCatalog(stored.first.id, catalog()));
    co_await _reloadUserData();
    if (!self)
        co_return stored.first;
    notify();
    startDetached(_loadEpg());
    co_return stored.first;
}

void AppState::_clearCatalog() {
    _catalogState->setCatalog(CatalogSnapshot{});
    _catalogState->setCatalogKeptAt({});
    _catalogState->setGuideFetchedAt({});
    _catalogState->setKeptNotice({});
}

QCoro::Task<void> AppState::switchProfile(IptvProfile profile) {
    _setActive(profile);
    _clearCatalog();
    co_await _openActive(true); // the switch's one notification before loading
}

void AppState::deleteProfile(const IptvProfile& profile) {
    forget(_database->run([id = profile.id](LocalCacheDb& db) { db.deleteProfile(id); }));
    _keeper->forget(profile.id);
    QList<IptvProfile> left = profiles();
    left.removeIf([&profile](const IptvProfile& stored) { return stored.id == profile.id; });
    _profileState->setProfiles(std::move(left));
    if (active() && active()->id == profile.id) {
        _clearCatalog();
        if (profiles().isEmpty()) {
            _profileState->setActive(std::nullopt);
        } else {
            _setActive(profiles().first());
            startDetached(_openActive(false)); // the deletion notifies below
        }
    }
    notify();
}

bool AppState::switchProfileById(const QString& id) {
    const auto profile = profileById(id);
    if (!profile)
        return false;
    startDetached(switchProfile(*profile));
    return true;
}

bool AppState::deleteProfileById(const QString& id) {
    const auto profile = profileById(id);
    if (!profile)
        return false;
    deleteProfile(*profile);
    return true;
}

bool AppState::_setActive(const IptvProfile& profile) {
    _profileState->setActive(profile);
    if (_runOnly && _runOnly->id == profile.id)
        return true; // the next start opens the account chosen before
    Preferences* store = _preferences->store();
    return !store || store->setText(Preferences::activeProfileKey, profile.id);
}

std::optional<QString> AppState::savingFailureMessage(std::exception_ptr failure) {
    const QString full = QStringLiteral("The disk is full: the account could not be saved.");
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& database) {
        if (database.cause() == DatabaseError::Cause::full)
            return full;
        return QStringLiteral("The account could not be saved: %1.").arg(database.description());
    } catch (const PreferencesError& preferences) {
        if (preferences.diskFull())
            return full;
        return QStringLiteral("The account could not be saved: %1.").arg(preferences.description());
    } catch (...) {
        return std::nullopt;
    }
}

// --- Favourites and progress ------------------------------------------------------------

QString AppState::_prefix() const {
    return itemkeys::scopePrefix(_profileState->activeId());
}

QString AppState::_key(const QString& rawKey) const {
    return _prefix() + rawKey;
}

QString AppState::rawKeyOf(const WatchHistoryEntry& entry) const {
    return entry.itemKey.mid(_prefix().size());
}

QCoro::Task<void> AppState::_reloadUserData() {
    const QPointer<AppState> self(this);
    const QString prefix = _prefix();
    try {
        whenDone read(_database->run([prefix](LocalCacheDb& db) { return UserData::read(db, prefix); }));
        UserData data = co_await read;
        // A switch while reading: the newer reload installs its own profile's rows.
        if (self && _prefix() == prefix)
            _library->replace(prefix, std::move(data));
    } catch (const DatabaseError&) {
        // Keep the lists we had; the next change reloads them.
    }
}

bool AppState::toggleFavorite(StreamContentKind kind, const QString& posterUrl, const QString& rawKey,
                              const QString& streamUrl, const QString& title) {
    if (!_ready)
        return isFavorite(rawKey); // nothing is open yet: unchanged
    const QString key = _key(rawKey);
    const bool favorite = !_library->isFavorite(key);
    _library->setFavorite(WatchHistoryEntry{.itemKey = key,
                                            .title = title,
                                            .posterUrl = posterUrl,
                                            .streamUrl = streamUrl,
                                            .isLive = kind == StreamContentKind::live},
                          favorite);
    forget(_database->run(
        [=](LocalCacheDb& db) { db.setFavorite(key, favorite, kind, posterUrl, streamUrl, title); }));
    notify();
    return favorite;
}

bool AppState::isFavorite(const QString& rawKey) const {
    return _library->isFavorite(_key(rawKey));
}

void AppState::saveProgress(bool notifyListeners, std::chrono::milliseconds position,
                            const QString& posterUrl, const QString& rawKey, const QString& streamUrl,
                            const QString& title) {
    if (!_ready)
        return;
    const QString key = _key(rawKey);
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(position).count();
    _library->recordProgress(WatchHistoryEntry{.itemKey = key,
                                               .title = title,
                                               .posterUrl = posterUrl,
                                               .streamUrl = streamUrl,
                                               .positionSec = seconds});
    forget(_database->run(
        [=](LocalCacheDb& db) { db.saveWatchProgress(key, seconds, posterUrl, streamUrl, title); }));
    if (notifyListeners) {
        _library->announceProgress();
        notify();
    }
}

std::chrono::seconds AppState::savedPosition(const QString& rawKey) const {
    return std::chrono::seconds(_library->positionOf(_key(rawKey)));
}

// --- Preferences ------------------------------------------------------------------------

void AppState::setSubtitleLang(const QString& value) {
    _preferences->setSubtitleLang(value);
    notify();
}

void AppState::setAutoSubtitles(bool value) {
    _preferences->setAutoSubtitles(value);
    notify();
}

void AppState::setSubtitleScale(double value) {
    _preferences->setSubtitleScale(value);
    notify();
}

// --- Remote configuration ---------------------------------------------------------------

QCoro::Task<void> AppState::_refreshRemote() {
    const QPointer<AppState> self(this);
    const bool replaced = co_await _remoteState->refresh(_preferences);
    if (self && replaced)
        notify();
}

} // namespace kivo
