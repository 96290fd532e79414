#include "state/app_state.h"

#include "data/item_keys.h"
#include "net/http_client.h"
#include "net/secrets.h"
#include "state/build_settings.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>

namespace kivo {

namespace {

using namespace std::chrono_literals;

// Runs a task nobody waits for; its failures end with it.
QCoro::Task<void> swallowFailures(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

void startDetached(QCoro::Task<void> task) {
    [[maybe_unused]] auto detached = swallowFailures(std::move(task));
}

std::optional<QString> idOf(const std::optional<IptvProfile>& profile) {
    return profile ? std::optional<QString>(profile->id) : std::nullopt;
}

QVariantMap publicMapOf(const IptvProfile& profile) {
    // Everything a screen shows about an account; the password stays in C++.
    return {{QStringLiteral("id"), profile.id},
            {QStringLiteral("name"), profile.name},
            {QStringLiteral("type"), playlistProfileTypeName(profile.type)},
            {QStringLiteral("serverUrl"), profile.serverUrl},
            {QStringLiteral("username"), profile.username},
            {QStringLiteral("m3uUrl"), profile.m3uUrl},
            {QStringLiteral("epgUrl"), profile.epgUrl}};
}

} // namespace

AppState::AppState(QObject* parent)
    : QObject(parent), _client(new IptvClientService(this)), _subtitles(new OpenSubtitlesService(this)) {}

AppState::~AppState() = default;

AppState::RootScreen AppState::rootScreen() const {
    if (!_ready)
        return RootScreen::Splash;
    if (updateRequired())
        return RootScreen::Update;
    if (_profiles.isEmpty())
        return RootScreen::AddAccount;
    return RootScreen::Shell;
}

void AppState::notify() {
    const quint32 pending = std::exchange(_pending, 0);
    const std::pair<Change, void (AppState::*)()> signalsByChange[] = {
        {ReadyChange, &AppState::readyChanged},
        {LoadingChange, &AppState::loadingChanged},
        {ErrorChange, &AppState::errorChanged},
        {EpgLoadingChange, &AppState::epgLoadingChanged},
        {ProfilesChange, &AppState::profilesChanged},
        {ActiveChange, &AppState::activeChanged},
        {CatalogChange, &AppState::catalogChanged},
        {FavoritesChange, &AppState::favoritesChanged},
        {HistoryChange, &AppState::historyChanged},
        {RemoteChange, &AppState::remoteChanged},
        {AutoSubtitlesChange, &AppState::autoSubtitlesChanged},
        {SubtitleLangChange, &AppState::subtitleLangChanged},
        {SubtitleScaleChange, &AppState::subtitleScaleChanged},
    };
    for (const auto& [change, signal] : signalsByChange) {
        if (pending & change)
            emit(this->*signal)();
    }
    if (const RootScreen root = rootScreen(); root != _notifiedRoot) {
        _notifiedRoot = root;
        emit rootScreenChanged();
    }
    emit changed();
}

void AppState::setCatalog(CatalogSnapshot catalog) {
    // Freeing a catalogue of a hundred thousand rows takes 20-160 ms; the one being
    // replaced is let go on a worker thread so that a reload never stalls the interface.
    // (Lists still shared with the new catalogue, as after withGuide, only lose a reference.)
    QThreadPool::globalInstance()->start(
        [old = std::exchange(_catalog, std::move(catalog))]() mutable { old = CatalogSnapshot{}; });
    _pending |= CatalogChange;
}

void AppState::setProfiles(QList<IptvProfile> profiles) {
    assign(_profiles, std::move(profiles), ProfilesChange);
}

void AppState::setRemote(RemoteConfig remote) {
    assign(_remote, std::move(remote), RemoteChange);
}

Preferences& AppState::prefs() {
    Q_ASSERT_X(_prefs, "AppState", "preferences used before init");
    return *_prefs;
}

// --- Start-up ---------------------------------------------------------------------------

void AppState::_openStorage() {
    _db.init();
    _prefs = std::make_unique<Preferences>();
    assign(_autoSubtitles, prefs().boolValue(Preferences::autoSubtitlesKey).value_or(true),
           AutoSubtitlesChange);
    assign(_subtitleLang, prefs().textValue(Preferences::subtitleLangKey).value_or(QStringLiteral("en")),
           SubtitleLangChange);
    assign(_subtitleScale, prefs().doubleValue(Preferences::subtitleScaleKey).value_or(1.0),
           SubtitleScaleChange);
    if (const auto cached = prefs().textValue(Preferences::remoteConfigKey))
        setRemote(RemoteConfig::parse(*cached));
}

void AppState::_pickActive() {
    setProfiles(_db.loadProfiles());
    if (_profiles.isEmpty())
        return;
    // A stored id that no longer exists falls back to the newest profile; the
    // fallback is not written back.
    const std::optional<QString> stored = prefs().textValue(Preferences::activeProfileKey);
    const auto chosen = stored ? profileById(*stored) : std::nullopt;
    assign(_active, std::optional<IptvProfile>(chosen.value_or(_profiles.first())), ActiveChange);
}

QCoro::Task<void> AppState::init() {
    if (_ready)
        co_return;
    _openStorage();
    startDetached(_refreshRemote());
    _pickActive();
    assign(_ready, true, ReadyChange);
    notify();
    if (_active)
        co_await loadCatalog();
}

void AppState::start() {
    startDetached(init());
}

void AppState::initStorage() {
    if (_ready)
        return;
    _openStorage();
    _pickActive();
    assign(_ready, true, ReadyChange);
    _reloadUserData();
    notify();
}

// --- Catalogue --------------------------------------------------------------------------

QString AppState::catalogFailureMessage(std::exception_ptr failure, const IptvProfile& profile) {
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const IptvLoginException& refusal) {
        return refusal.message();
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

QCoro::Task<void> AppState::loadCatalog() {
    if (!_active)
        co_return;
    const IptvProfile profile = *_active;
    const QPointer<AppState> self(this);
    ++_catalogLoadsRunning;
    assign(_loading, true, LoadingChange);
    assign(_error, std::optional<QString>(), ErrorChange);
    notify();

    std::optional<CatalogSnapshot> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await _client->loadProfileCatalog(profile);
    } catch (...) {
        failure = catalogFailureMessage(std::current_exception(), profile);
    }
    if (!self)
        co_return;
    --_catalogLoadsRunning;
    // Loads may overlap (a retry, a profile switch while loading): only a result for
    // the profile that is active now may replace the catalogue or set the error.
    const bool current = idOf(_active) == profile.id;
    if (current) {
        if (loaded)
            setCatalog(std::move(*loaded));
        else
            assign(_error, failure, ErrorChange);
    }
    assign(_loading, _catalogLoadsRunning > 0, LoadingChange);
    _reloadUserData();
    notify();
    if (current && loaded)
        startDetached(_loadEpg());
}

void AppState::reloadCatalog() {
    startDetached(loadCatalog());
}

std::optional<QString> AppState::_epgUrl() const {
    if (!_active)
        return std::nullopt;
    const QString given = _active->epgUrl.trimmed();
    if (!given.isEmpty())
        return given;
    if (_active->type == PlaylistProfileType::xtream)
        return IptvClientService::xtreamGuideAddress(*_active);
    return std::nullopt;
}

QCoro::Task<void> AppState::_loadEpg() {
    const std::optional<QString> address = _epgUrl();
    const std::optional<QString> profileId = idOf(_active);
    if (!address)
        co_return;
    const QPointer<AppState> self(this);
    ++_epgLoadsRunning;
    assign(_epgLoading, true, EpgLoadingChange);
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
    if (guide && idOf(_active) == profileId)
        setCatalog(_catalog.withGuide(std::move(*guide)));
    assign(_epgLoading, _epgLoadsRunning > 0, EpgLoadingChange);
    notify();
}

QList<EpgProgramItem> AppState::guideFor(const LiveChannelItem& channel) const {
    return guideFor(_catalog.guide, channel, QDateTime::currentDateTime());
}

std::pair<std::optional<EpgProgramItem>, std::optional<EpgProgramItem>>
AppState::nowNext(const LiveChannelItem& channel) const {
    return nowNext(_catalog.guide, channel, QDateTime::currentDateTime());
}

QList<EpgProgramItem> AppState::guideFor(const EpgGuide& guide, const LiveChannelItem& channel,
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

std::pair<std::optional<EpgProgramItem>, std::optional<EpgProgramItem>>
AppState::nowNext(const EpgGuide& guide, const LiveChannelItem& channel, const QDateTime& now) {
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

// --- Profiles ---------------------------------------------------------------------------

QCoro::Task<void> AppState::addProfile(IptvProfile profile) {
    const QPointer<AppState> self(this);
    CatalogSnapshot loaded = co_await _client->loadProfileCatalog(profile);
    if (!self)
        co_return;
    _db.saveProfile(profile);
    setProfiles(_db.loadProfiles());
    _setActive(profile);
    setCatalog(std::move(loaded));
    assign(_error, std::optional<QString>(), ErrorChange);
    _reloadUserData();
    notify();
    startDetached(_loadEpg());
}

QCoro::Task<void> AppState::switchProfile(IptvProfile profile) {
    _setActive(profile);
    setCatalog(CatalogSnapshot{});
    notify();
    co_await loadCatalog();
}

void AppState::deleteProfile(const IptvProfile& profile) {
    try {
        _db.deleteProfile(profile.id);
        setProfiles(_db.loadProfiles());
    } catch (const DatabaseError&) {
        return; // nothing changed
    }
    if (_active && _active->id == profile.id) {
        setCatalog(CatalogSnapshot{});
        if (_profiles.isEmpty()) {
            assign(_active, std::optional<IptvProfile>(), ActiveChange);
        } else {
            _setActive(_profiles.first());
            startDetached(loadCatalog());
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

std::optional<IptvProfile> AppState::profileById(const QString& id) const {
    for (const IptvProfile& profile : _profiles) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

void AppState::_setActive(const IptvProfile& profile) {
    assign(_active, std::optional<IptvProfile>(profile), ActiveChange);
    if (_prefs)
        _prefs->setText(Preferences::activeProfileKey, profile.id);
}

// --- Favourites and progress ------------------------------------------------------------

QString AppState::_prefix() const {
    return itemkeys::scopePrefix(idOf(_active));
}

QString AppState::_key(const QString& rawKey) const {
    return _prefix() + rawKey;
}

QString AppState::rawKeyOf(const WatchHistoryEntry& entry) const {
    return entry.itemKey.mid(_prefix().size());
}

void AppState::_reloadUserData() {
    const QString prefix = _prefix();
    try {
        QSet<QString> keys;
        for (const QString& key : _db.loadFavoriteKeys()) {
            if (key.startsWith(prefix))
                keys.insert(key);
        }
        QList<WatchHistoryEntry> favorites;
        for (const WatchHistoryEntry& entry : _db.loadFavoriteEntries()) {
            if (entry.itemKey.startsWith(prefix))
                favorites.append(entry);
        }
        QList<WatchHistoryEntry> history;
        for (const WatchHistoryEntry& entry : _db.loadHistoryEntries()) {
            if (history.size() == historyLimit)
                break;
            if (entry.itemKey.startsWith(prefix))
                history.append(entry);
        }
        assign(_favoriteKeys, std::move(keys), FavoritesChange);
        assign(_favorites, std::move(favorites), FavoritesChange);
        assign(_history, std::move(history), HistoryChange);
    } catch (const DatabaseError&) {
        // Keep the lists we had; the next change reloads them.
    }
}

bool AppState::toggleFavorite(StreamContentKind kind, const QString& posterUrl, const QString& rawKey,
                              const QString& streamUrl, const QString& title) {
    bool added = false;
    try {
        added = _db.toggleFavorite(_key(rawKey), kind, posterUrl, streamUrl, title);
    } catch (const DatabaseError&) {
        return isFavorite(rawKey); // unchanged
    }
    _reloadUserData();
    notify();
    return added;
}

bool AppState::isFavorite(const QString& rawKey) const {
    return _favoriteKeys.contains(_key(rawKey));
}

void AppState::saveProgress(bool notifyListeners, std::chrono::milliseconds position,
                            const QString& posterUrl, const QString& rawKey, const QString& streamUrl,
                            const QString& title) {
    try {
        _db.saveWatchProgress(_key(rawKey),
                              std::chrono::duration_cast<std::chrono::seconds>(position).count(), posterUrl,
                              streamUrl, title);
    } catch (const DatabaseError&) {
        return; // the next periodic save tries again
    }
    if (notifyListeners) {
        _reloadUserData();
        notify();
    }
}

std::chrono::seconds AppState::savedPosition(const QString& rawKey) const {
    try {
        return std::chrono::seconds(_db.getSavedPositionSeconds(_key(rawKey)));
    } catch (const DatabaseError&) {
        return 0s;
    }
}

// --- Preferences ------------------------------------------------------------------------

void AppState::setSubtitleLang(const QString& value) {
    assign(_subtitleLang, value, SubtitleLangChange);
    if (_prefs)
        _prefs->setText(Preferences::subtitleLangKey, value);
    notify();
}

void AppState::setAutoSubtitles(bool value) {
    assign(_autoSubtitles, value, AutoSubtitlesChange);
    if (_prefs)
        _prefs->setBool(Preferences::autoSubtitlesKey, value);
    notify();
}

void AppState::setSubtitleScale(double value) {
    assign(_subtitleScale, value, SubtitleScaleChange);
    if (_prefs)
        _prefs->setDouble(Preferences::subtitleScaleKey, value);
    notify();
}

// --- Remote configuration ---------------------------------------------------------------

QCoro::Task<void> AppState::_refreshRemote() {
    const QPointer<AppState> self(this);
    ++_remoteRefreshesRunning;
    // Its own client: the remote configuration has shorter time-outs and no headers.
    const QPointer<HttpClient> http =
        new HttpClient(HttpOptions{.connectTimeout = 6s, .receiveTimeout = 6s}, this);
    std::optional<QString> body;
    try {
        const HttpResponse response = co_await http->get(QUrl(settings::remoteConfigUrl()));
        body = QString::fromUtf8(response.body);
    } catch (...) {
        // No connection, a time-out or an error status: the configuration we had stays.
    }
    if (!self)
        co_return;
    --_remoteRefreshesRunning;
    if (http)
        http->deleteLater();
    if (!body || body->isEmpty())
        co_return;
    setRemote(RemoteConfig::parse(*body));
    if (!_prefs || !_prefs->setText(Preferences::remoteConfigKey, *body))
        co_return;
    notify();
}

// --- QML views --------------------------------------------------------------------------

QVariantList AppState::profileList() const {
    QVariantList list;
    for (const IptvProfile& profile : _profiles)
        list.append(publicMapOf(profile));
    return list;
}

QVariantMap AppState::activeProfileMap() const {
    return _active ? publicMapOf(*_active) : QVariantMap();
}

bool AppState::updateRequired() const {
    return _remote.retires(settings::appBuildNumber);
}

bool AppState::hasUpdateNotice() const {
    return _remote.hasNotice(settings::appBuildNumber);
}

QString AppState::updateNotice() const {
    return hasUpdateNotice() ? _remote.noticeText() : QString();
}

} // namespace kivo
