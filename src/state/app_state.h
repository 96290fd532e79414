#pragma once

#include "base/property_signal.h"
#include "data/iptv_client_service.h"
#include "data/iptv_models.h"
#include "state/catalog_loader.h"
#include "state/catalog_state.h"
#include "state/catchup_service.h"
#include "state/database_writer.h"
#include "state/kept/catalog_keeper.h"
#include "state/preference_state.h"
#include "state/profile_state.h"
#include "state/remote_state.h"
#include "state/user_library.h"
#include "subtitles/opensubtitles_service.h"

#include <QObject>
#include <QProperty>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace kivo {

// addProfile's check was cancelled: nothing was stored.
struct ProfileCheckCancelled : std::exception {};

// The owner of the application's state and the wiring between its parts, which are
// the API screens and tools use: the profiles (ProfileState), the active catalogue
// and guide with their list models and loader (CatalogState, CatalogLoader),
// favourites, history and saved positions (UserLibrary), the subtitle preferences
// (PreferenceState) and the remote configuration (RemoteState). It owns the
// database thread, the catalogue client, the kept files and the subtitle service,
// runs the start-up, and does the account operations that span the parts (add,
// switch, delete). Which root screen shows follows from the parts.
//
// Every operation, of the parts or its own, ends with changed() once, after the
// property signals of what it changed. Database writes are queued to the database
// thread and never waited for on the interface: the in-memory parts change at once.
// flushed() tells when the file holds every write made so far, and the kept
// catalogue and guide every save.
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
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged BINDABLE bindableReady)
    Q_PROPERTY(RootScreen rootScreen READ rootScreen NOTIFY rootScreenChanged BINDABLE bindableRootScreen)

public:
    // What the root chooser shows, first match wins: the splash until start-up is
    // done, the update screen while the remote configuration retires this build,
    // the add-account screen while no profile exists, else the shell.
    enum class RootScreen { Splash, Update, AddAccount, Shell };
    Q_ENUM(RootScreen)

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
    // Past programmes of the active account (the guide's marks and their addresses).
    CatchupService& catchup() { return *_catchup; }

    // Ends every connection from the state and its parts to the receiver (a screen
    // that moves to another state).
    void disconnectFrom(const QObject* receiver);

    bool ready() const { return _ready; }
    RootScreen rootScreen() const { return _rootScreen; }
    QBindable<bool> bindableReady() { return &_ready; }
    QBindable<RootScreen> bindableRootScreen() { return &_rootScreen; }

    // --- Start-up -----------------------------------------------------------------------
    // Opens the database and preferences, applies the cached remote configuration,
    // starts fetching a fresh one, picks the active profile, becomes ready and loads
    // its catalogue. Fails only when the database cannot be opened (ready stays false).
    QCoro::Task<void> init();
    // A profile that is active for this run only, before every stored one ("--demo"):
    // it is never stored, its catalogue never kept, and choosing it never changes the
    // account the next start opens. Before init.
    void useForThisRun(IptvProfile profile);
    // Starts init without waiting; a failure leaves the splash showing.
    Q_INVOKABLE void start();
    // Start-up for headless tools: everything init does but the remote fetch and the
    // catalogue load (database, preferences, cached remote configuration, profiles,
    // the active profile and its favourites and history).
    QCoro::Task<void> initStorage();
    // Finishes once every database write made so far is in the file.
    QCoro::Task<void> flushed();

    // --- Accounts -----------------------------------------------------------------------
    // Loads the catalogue (its failure reaches the caller, nothing is stored), stores
    // the profile under an id no other profile has (the next free number when its
    // own is taken) and makes it active. Returns the profile as stored. When
    // `stillWanted` says no once the catalogue has loaded (the check was cancelled),
    // nothing is stored and it throws ProfileCheckCancelled.
    QCoro::Task<IptvProfile> addProfile(IptvProfile profile, std::function<bool()> stillWanted = {});
    // The profile's kept catalogue is read, then it becomes active with it (one
    // notification), then its catalogue loads.
    QCoro::Task<void> switchProfile(IptvProfile profile);
    void deleteProfile(const IptvProfile& profile);
    Q_INVOKABLE bool switchProfileById(const QString& id);
    Q_INVOKABLE bool deleteProfileById(const QString& id);
    // The sentence for an account that could not be stored or made active: "The disk is
    // full: the account could not be saved." when there is no room left, otherwise
    // the reason in words. None for a failure of another kind (a catalogue load).
    static std::optional<QString> savingFailureMessage(std::exception_ptr failure);

signals:
    // Once per operation, after its changes (the fine-grained signals come first).
    void changed();
    void readyChanged();
    void rootScreenChanged();

private:
    void notify() { emit changed(); }
    RootScreen chooseRootScreen() const;
    // Start-up up to ready; true when this call made the state ready.
    QCoro::Task<bool> _startStorage(bool refreshRemote);
    QCoro::Task<void> _openStorage(); // database, preferences, cached remote configuration
    QCoro::Task<void> _pickActive();  // stored profiles and the active one

    DatabaseWriter* _database; // child; runs what is queued before it goes
    IptvClientService* _client;
    OpenSubtitlesService* _subtitles;
    CatalogKeeper* _keeper;
    ProfileState* _profileState;
    CatalogState* _catalogState;
    UserLibrary* _library;
    PreferenceState* _preferences;
    RemoteState* _remoteState;
    CatchupService* _catchup;
    Q_OBJECT_BINDABLE_PROPERTY(AppState, bool, _ready)
    QPropertyNotifier _readySignal = signalOnChange(_ready, this, &AppState::readyChanged);
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AppState, RootScreen, _rootScreen, RootScreen::Splash)
    QPropertyNotifier _rootScreenSignal = signalOnChange(_rootScreen, this, &AppState::rootScreenChanged);
    std::optional<QCoro::Task<bool>> _keptRead; // started by the start-up, awaited by init
    std::optional<IptvProfile> _runOnly;
};

} // namespace kivo
