#pragma once

#include "data/iptv_client_service.h"
#include "data/iptv_models.h"
#include "data/local_cache_db.h"
#include "state/preferences.h"
#include "state/remote_config.h"
#include "subtitles/opensubtitles_service.h"

#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace kivo {

// The application's one state object: stored profiles, the active profile with its
// catalogue and guide, favourites, watch history, subtitle preferences and the
// remote configuration. Screens read it, bind to it and change it only through its
// operations; each operation notifies once through changed(), and the fine-grained
// property signals fire at the same moment for the fields that changed.
//
// Coroutines take their arguments by value (they outlive the caller's temporaries).
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one AppState; reach it through AppScope.")

    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool epgLoading READ epgLoading NOTIFY epgLoadingChanged)
    Q_PROPERTY(int profileCount READ profileCount NOTIFY profilesChanged)
    Q_PROPERTY(QVariantList profileList READ profileList NOTIFY profilesChanged)
    Q_PROPERTY(bool hasActiveProfile READ hasActiveProfile NOTIFY activeChanged)
    Q_PROPERTY(QVariantMap activeProfile READ activeProfileMap NOTIFY activeChanged)
    Q_PROPERTY(bool autoSubtitles READ autoSubtitles WRITE setAutoSubtitles NOTIFY autoSubtitlesChanged)
    Q_PROPERTY(QString subtitleLang READ subtitleLang WRITE setSubtitleLang NOTIFY subtitleLangChanged)
    Q_PROPERTY(double subtitleScale READ subtitleScale WRITE setSubtitleScale NOTIFY subtitleScaleChanged)
    Q_PROPERTY(bool updateRequired READ updateRequired NOTIFY remoteChanged)
    Q_PROPERTY(QString updateTitle READ updateTitle CONSTANT)
    Q_PROPERTY(QString updateScreenText READ updateScreenText NOTIFY remoteChanged)
    Q_PROPERTY(QString updateUrl READ updateUrl NOTIFY remoteChanged)
    Q_PROPERTY(bool hasChannelsOrMovies READ hasChannelsOrMovies NOTIFY catalogChanged)
    Q_PROPERTY(bool hasUpdateNotice READ hasUpdateNotice NOTIFY remoteChanged)
    Q_PROPERTY(QString updateNotice READ updateNotice NOTIFY remoteChanged)
    Q_PROPERTY(RootScreen rootScreen READ rootScreen NOTIFY rootScreenChanged)

public:
    // What the root chooser shows, first match wins: the splash until start-up is
    // done, the update screen while the remote configuration retires this build,
    // the add-account screen while no profile exists, else the shell.
    enum class RootScreen { Splash, Update, AddAccount, Shell };
    Q_ENUM(RootScreen)

    static constexpr qsizetype historyLimit = 40;
    static constexpr qsizetype guideLimit = 6;

    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    // --- Fields ---------------------------------------------------------------------
    LocalCacheDb& db() { return _db; }
    IptvClientService& client() { return *_client; }
    OpenSubtitlesService& subtitles() { return *_subtitles; }
    bool ready() const { return _ready; }
    const QList<IptvProfile>& profiles() const { return _profiles; }
    const std::optional<IptvProfile>& active() const { return _active; }
    const CatalogSnapshot& catalog() const { return _catalog; }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    bool epgLoading() const { return _epgLoading; }
    const QSet<QString>& favoriteKeys() const { return _favoriteKeys; }
    const QList<WatchHistoryEntry>& history() const { return _history; }
    const QList<WatchHistoryEntry>& favorites() const { return _favorites; }
    const RemoteConfig& remote() const { return _remote; }
    bool autoSubtitles() const { return _autoSubtitles; }
    QString subtitleLang() const { return _subtitleLang; }
    double subtitleScale() const { return _subtitleScale; }
    RootScreen rootScreen() const;

    // --- Start-up -------------------------------------------------------------------
    // Opens the database and preferences, applies the cached remote configuration,
    // starts fetching a fresh one, picks the active profile, becomes ready and loads
    // its catalogue. Fails only when the database cannot be opened (ready stays false).
    QCoro::Task<void> init();
    // Starts init without waiting; a failure leaves the splash showing.
    Q_INVOKABLE void start();
    // Start-up for headless tools: everything init does but the remote fetch and the
    // catalogue load (database, preferences, cached remote configuration, profiles,
    // the active profile and its favourites and history).
    void initStorage();
    void _openStorage(); // database, preferences, cached remote configuration
    void _pickActive();  // stored profiles and the active one

    // --- Catalogue ------------------------------------------------------------------
    QCoro::Task<void> loadCatalog();
    Q_INVOKABLE void reloadCatalog(); // loadCatalog without waiting ("Try again")
    QCoro::Task<void> _loadEpg();
    std::optional<QString> _epgUrl() const;
    QList<EpgProgramItem> guideFor(const LiveChannelItem& channel) const;
    std::pair<std::optional<EpgProgramItem>, std::optional<EpgProgramItem>>
    nowNext(const LiveChannelItem& channel) const;
    static QList<EpgProgramItem> guideFor(const EpgGuide& guide, const LiveChannelItem& channel,
                                          const QDateTime& now);
    static std::pair<std::optional<EpgProgramItem>, std::optional<EpgProgramItem>>
    nowNext(const EpgGuide& guide, const LiveChannelItem& channel, const QDateTime& now);

    // The sentence shown for a failed catalogue load: a provider's refusal as it is,
    // anything else after the fixed "Could not reach the server" wording, with the
    // profile's user name and password removed from the description.
    static QString catalogFailureMessage(std::exception_ptr failure, const IptvProfile& profile);

    // --- Profiles -------------------------------------------------------------------
    QCoro::Task<void> addProfile(IptvProfile profile);
    QCoro::Task<void> switchProfile(IptvProfile profile);
    void deleteProfile(const IptvProfile& profile);
    Q_INVOKABLE bool switchProfileById(const QString& id);
    Q_INVOKABLE bool deleteProfileById(const QString& id);
    std::optional<IptvProfile> profileById(const QString& id) const;
    // Makes the profile active and remembers it; no notification, no load. Public
    // for headless tools that select an account without loading it.
    void _setActive(const IptvProfile& profile);

    // --- Favourites and progress ----------------------------------------------------
    bool toggleFavorite(StreamContentKind kind, const QString& posterUrl, const QString& rawKey,
                        const QString& streamUrl, const QString& title);
    Q_INVOKABLE bool isFavorite(const QString& rawKey) const;
    void saveProgress(bool notify, std::chrono::milliseconds position, const QString& posterUrl,
                      const QString& rawKey, const QString& streamUrl, const QString& title);
    std::chrono::seconds savedPosition(const QString& rawKey) const;
    void _reloadUserData();
    QString _key(const QString& rawKey) const;
    QString _prefix() const;
    QString rawKeyOf(const WatchHistoryEntry& entry) const;

    // --- Preferences ----------------------------------------------------------------
    void setSubtitleLang(const QString& value);
    void setAutoSubtitles(bool value);
    void setSubtitleScale(double value);

    // --- Remote configuration -------------------------------------------------------
    QCoro::Task<void> _refreshRemote();
    bool refreshingRemote() const { return _remoteRefreshesRunning > 0; }

    // QML views of the fields.
    QString errorText() const { return _error.value_or(QString()); }
    bool hasError() const { return _error.has_value(); }
    int profileCount() const { return static_cast<int>(_profiles.size()); }
    QVariantList profileList() const;
    bool hasActiveProfile() const { return _active.has_value(); }
    QVariantMap activeProfileMap() const;
    bool updateRequired() const;
    QString updateTitle() const { return RemoteConfig::updateTitle(); }
    QString updateScreenText() const { return _remote.updateScreenText(); }
    QString updateUrl() const { return _remote.updateUrl; }
    // The pages show the loading view only while there is nothing to show yet.
    bool hasChannelsOrMovies() const { return !_catalog.liveChannels.isEmpty() || !_catalog.movies.isEmpty(); }
    bool hasUpdateNotice() const;
    QString updateNotice() const;

signals:
    // Once per operation, after its changes (the fine-grained signals come first).
    void changed();
    void readyChanged();
    void loadingChanged();
    void errorChanged();
    void epgLoadingChanged();
    void profilesChanged();
    void activeChanged();
    void catalogChanged();
    void favoritesChanged();
    void historyChanged();
    void remoteChanged();
    void autoSubtitlesChanged();
    void subtitleLangChanged();
    void subtitleScaleChanged();
    void rootScreenChanged();

private:
    enum Change : quint32 {
        ReadyChange = 1u << 0,
        LoadingChange = 1u << 1,
        ErrorChange = 1u << 2,
        EpgLoadingChange = 1u << 3,
        ProfilesChange = 1u << 4,
        ActiveChange = 1u << 5,
        CatalogChange = 1u << 6,
        FavoritesChange = 1u << 7,
        HistoryChange = 1u << 8,
        RemoteChange = 1u << 9,
        AutoSubtitlesChange = 1u << 10,
        SubtitleLangChange = 1u << 11,
        SubtitleScaleChange = 1u << 12,
    };

    void notify();
    template <typename T> void assign(T& field, T value, Change change) {
        if (field == value)
            return;
        field = std::move(value);
        _pending |= change;
    }
    void setCatalog(CatalogSnapshot catalog);
    void setProfiles(QList<IptvProfile> profiles);
    void setRemote(RemoteConfig remote);
    Preferences& prefs();

    LocalCacheDb _db;
    IptvClientService* _client;       // child
    OpenSubtitlesService* _subtitles; // child
    std::unique_ptr<Preferences> _prefs;
    bool _ready = false;
    QList<IptvProfile> _profiles;
    std::optional<IptvProfile> _active;
    CatalogSnapshot _catalog;
    bool _loading = false;
    std::optional<QString> _error;
    bool _epgLoading = false;
    QSet<QString> _favoriteKeys;
    QList<WatchHistoryEntry> _history;
    QList<WatchHistoryEntry> _favorites;
    RemoteConfig _remote = RemoteConfig::defaults();
    bool _autoSubtitles = true;
    QString _subtitleLang = QStringLiteral("en");
    double _subtitleScale = 1.0;

    int _remoteRefreshesRunning = 0;
    int _catalogLoadsRunning = 0;
    int _epgLoadsRunning = 0;
    quint32 _pending = 0;
    RootScreen _notifiedRoot = RootScreen::Splash;
};

} // namespace kivo
