#pragma once

#include "data/iptv_client_service.h"
#include "data/iptv_models.h"
#include "state/catalog_state.h"
#include "state/database_writer.h"
#include "state/kept/catalog_keeper.h"
#include "state/preference_state.h"
#include "state/profile_state.h"
#include "state/remote_state.h"
#include "state/user_library.h"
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

// The application's one state object, a thin façade over its parts: the profiles
// (ProfileState), the active catalogue and guide with their list models
// (CatalogState), favourites, history and saved positions (UserLibrary), the
// subtitle preferences (PreferenceState) and the remote configuration (RemoteState).
// It owns the database thread, the catalogue client and the subtitle service.
// Screens read it and its parts, bind to them and change them only through the
// operations here; each operation notifies once through changed(), after the
// parts' and the façade's property signals of the fields that changed.
//
// Database writes are queued to the database thread and never waited for on the
// interface: the in-memory parts change at once. flushed() tells when the file
// holds every write made so far, and the kept catalogue and guide every save.
//
// Coroutines take their arguments by value (they outlive the caller's temporaries).
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one AppState; reach it through AppScope.")

    Q_PROPERTY(ProfileState* profileState READ profileState CONSTANT)
    Q_PROPERTY(CatalogState* catalogState READ catalogState CONSTANT)
    Q_PROPERTY(UserLibrary* library READ library CONSTANT)
    Q_PROPERTY(PreferenceState* preferences READ preferences CONSTANT)
    Q_PROPERTY(RemoteState* remoteState READ remoteState CONSTANT)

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

    static constexpr qsizetype historyLimit = UserLibrary::historyLimit;
    static constexpr qsizetype guideLimit = CatalogState::guideLimit;

    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    // --- Parts and services -----------------------------------------------------------
    ProfileState* profileState() const { return _profileState; }
    CatalogState* catalogState() const { return _catalogState; }
    UserLibrary* library() const { return _library; }
    PreferenceState* preferences() const { return _preferences; }
    RemoteState* remoteState() const { return _remoteState; }
    DatabaseWriter& database() { return *_database; }
    IptvClientService& client() { return *_client; }
    OpenSubtitlesService& subtitles() { return *_subtitles; }
    CatalogKeeper& keeper() { return *_keeper; }

    // --- Fields -------------------------------------------------------------------------
    bool ready() const { return _ready; }
    const QList<IptvProfile>& profiles() const { return _profileState->profiles(); }
    const std::optional<IptvProfile>& active() const { return _profileState->active(); }
    const CatalogSnapshot& catalog() const { return _catalogState->catalog(); }
    bool loading() const { return _catalogState->loading(); }
    const std::optional<QString>& error() const { return _catalogState->error(); }
    bool epgLoading() const { return _catalogState->epgLoading(); }
    const QSet<QString>& favoriteKeys() const { return _library->favoriteKeys(); }
    const QList<WatchHistoryEntry>& history() const { return _library->history(); }
    const QList<WatchHistoryEntry>& favorites() const { return _library->favorites(); }
    const RemoteConfig& remote() const { return _remoteState->remote(); }
    bool autoSubtitles() const { return _preferences->autoSubtitles(); }
    QString subtitleLang() const { return _preferences->subtitleLang(); }
    double subtitleScale() const { return _preferences->subtitleScale(); }
    RootScreen rootScreen() const;

    // --- Start-up -----------------------------------------------------------------------
    // Opens the database and preferences, applies the cached remote configuration,
    // starts fetching a fresh one, picks the active profile, becomes ready and loads
    // its catalogue. Fails only when the database cannot be opened (ready stays false).
    QCoro::Task<void> init();
    // A profile that is active for this run only, before every stored one ("--demo"):
    // it is never stored, its catalogue never kept, and choosing it never changes the
    // account the next start opens. Before init.
    void useForThisRun(IptvProfile profile) { _runOnly = std::move(profile); }
    // Starts init without waiting; a failure leaves the splash showing.
    Q_INVOKABLE void start();
    // Start-up for headless tools: everything init does but the remote fetch and the
    // catalogue load (database, preferences, cached remote configuration, profiles,
    // the active profile and its favourites and history).
    QCoro::Task<void> initStorage();
    // Finishes once every database write made so far is in the file.
    QCoro::Task<void> flushed();

    // --- Catalogue ----------------------------------------------------------------------
    // Loads the active profile's catalogue from the provider while the one kept from
    // the last load (if any) shows. A success replaces the rows that changed and is
    // kept on disk; a failure leaves a kept catalogue showing with keptNotice, and sets
    // the error only when nothing is kept. The guide is fetched after a success when
    // forceGuide is set or the guide shown is missing or older than 12 hours.
    QCoro::Task<void> loadCatalog(bool forceGuide = false);
    // Both loads without waiting ("Try again", "Reload channels and guide").
    Q_INVOKABLE void reloadCatalog();
    QCoro::Task<void> _loadEpg();
    std::optional<QString> _epgUrl() const;
    QList<EpgProgramItem> guideFor(const LiveChannelItem& channel) const;
    CatalogState::NowNext nowNext(const LiveChannelItem& channel) const;
    static QList<EpgProgramItem> guideFor(const EpgGuide& guide, const LiveChannelItem& channel,
                                          const QDateTime& now) {
        return CatalogState::guideFor(guide, channel, now);
    }
    static CatalogState::NowNext nowNext(const EpgGuide& guide, const LiveChannelItem& channel,
                                         const QDateTime& now) {
        return CatalogState::nowNext(guide, channel, now);
    }

    // The sentence shown for a failed catalogue load: a provider's refusal as it is,
    // anything else after the fixed "Could not reach the server" wording, with the
    // profile's user name and password removed from the description.
    static QString catalogFailureMessage(std::exception_ptr failure, const IptvProfile& profile);
    // The quiet line shown over a kept catalogue after a failed load.
    static QString keptNoticeText(std::exception_ptr failure, const QDateTime& savedAt, const QDateTime& now);

    // --- Profiles -----------------------------------------------------------------------
    // Loads the catalogue (its failure reaches the caller, nothing is stored), stores
    // the profile under an id no other profile has (the next free number when its
    // own is taken) and makes it active. Returns the profile as stored.
    QCoro::Task<IptvProfile> addProfile(IptvProfile profile);
    QCoro::Task<void> switchProfile(IptvProfile profile);
    void deleteProfile(const IptvProfile& profile);
    Q_INVOKABLE bool switchProfileById(const QString& id);
    Q_INVOKABLE bool deleteProfileById(const QString& id);
    std::optional<IptvProfile> profileById(const QString& id) const { return _profileState->profileById(id); }
    // Makes the profile active and remembers it; no notification, no load. Public
    // for headless tools that select an account without loading it. False when the
    // choice could not be written (the profile is active for this run only).
    bool _setActive(const IptvProfile& profile);
    // The sentence for an account that could not be stored or made active: "The disk is
    // full: the account could not be saved." when there is no room left, otherwise
    // the reason in words. None for a failure of another kind (a catalogue load).
    static std::optional<QString> savingFailureMessage(std::exception_ptr failure);

    // --- Favourites and progress --------------------------------------------------------
    bool toggleFavorite(StreamContentKind kind, const QString& posterUrl, const QString& rawKey,
                        const QString& streamUrl, const QString& title);
    Q_INVOKABLE bool isFavorite(const QString& rawKey) const;
    void saveProgress(bool notify, std::chrono::milliseconds position, const QString& posterUrl,
                      const QString& rawKey, const QString& streamUrl, const QString& title);
    std::chrono::seconds savedPosition(const QString& rawKey) const;
    // Reads the active profile's favourites, history and positions (after every
    // write queued before) into the library.
    QCoro::Task<void> _reloadUserData();
    QString _key(const QString& rawKey) const;
    QString _prefix() const;
    QString rawKeyOf(const WatchHistoryEntry& entry) const;

    // --- Preferences --------------------------------------------------------------------
    void setSubtitleLang(const QString& value);
    void setAutoSubtitles(bool value);
    void setSubtitleScale(double value);

    // --- Remote configuration -----------------------------------------------------------
    QCoro::Task<void> _refreshRemote();
    bool refreshingRemote() const { return _remoteState->refreshing(); }

    // QML views of the fields.
    QString errorText() const { return _catalogState->errorText(); }
    bool hasError() const { return _catalogState->hasError(); }
    int profileCount() const { return _profileState->count(); }
    QVariantList profileList() const { return _profileState->list(); }
    bool hasActiveProfile() const { return _profileState->hasActive(); }
    QVariantMap activeProfileMap() const { return _profileState->activeMap(); }
    bool updateRequired() const { return _remoteState->updateRequired(); }
    QString updateTitle() const { return RemoteState::updateTitle(); }
    QString updateScreenText() const { return _remoteState->updateScreenText(); }
    QString updateUrl() const { return _remoteState->updateUrl(); }
    bool hasChannelsOrMovies() const { return _catalogState->hasChannelsOrMovies(); }
    bool hasUpdateNotice() const { return _remoteState->hasUpdateNotice(); }
    QString updateNotice() const { return _remoteState->updateNotice(); }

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
    void notify();
    // Start-up up to ready; true when this call made the state ready.
    QCoro::Task<bool> _startStorage(bool refreshRemote);
    QCoro::Task<void> _openStorage(); // database, preferences, cached remote configuration
    QCoro::Task<void> _pickActive();  // stored profiles and the active one
    void forwardSignals();
    // Shows the profile's kept catalogue and guide, if it is still the active one.
    bool _showKept(const QString& profileId, CatalogKeeper::Kept kept);
    QCoro::Task<bool> _readKept(QString profileId); // true when it showed something
    // The kept catalogue of the newly active profile, then its load; notifies between
    // them when announce is set or something kept was shown.
    QCoro::Task<void> _openActive(bool announce);
    QCoro::Task<void> _keepCatalog(QString profileId, CatalogSnapshot catalog);
    QCoro::Task<void> _keepGuide(QString profileId, EpgGuide guide);
    bool _guideIsStale() const;
    // A load counts as running from the moment its kept catalogue is being read.
    void _beginLoading();
    void _endLoading();
    void _clearCatalog(); // the empty snapshot, nothing kept shown

    DatabaseWriter* _database; // child; runs what is queued before it goes
    IptvClientService* _client;
    OpenSubtitlesService* _subtitles;
    CatalogKeeper* _keeper;
    ProfileState* _profileState;
    CatalogState* _catalogState;
    UserLibrary* _library;
    PreferenceState* _preferences;
    RemoteState* _remoteState;
    bool _ready = false;
    bool _readyPending = false;
    std::optional<QCoro::Task<bool>> _keptRead; // started by the start-up, awaited by init
    int _catalogLoadsRunning = 0;
    int _epgLoadsRunning = 0;
    RootScreen _notifiedRoot = RootScreen::Splash;
    std::optional<IptvProfile> _runOnly;
};

} // namespace kivo
