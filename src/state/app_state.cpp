/*
 * Builds the parts of the application state, wires them together and runs the operations that
 * touch several of them: start-up and adding, switching and deleting accounts. These are mostly
 * coroutines that wait for the database, the kept files or the network, then change the parts
 * inside one PropertyUpdateGroup and call notify(). After a wait, a QPointer to the state tells
 * whether it still exists before a member is touched. Start-up must open the storage before it
 * picks a profile, and must pick a profile before it reads that profile's favourites and history.
 */
#include "state/app_state.h"

#include "base/detached_task.h"
#include "base/property_update_group.h"
#include "state/queued_write.h"

#include <QPointer>

namespace kivo {

// Members are initialised in the order the header declares them, so a part handed to another
// constructor must be declared above it: the library takes the profile state and the database, the
// remote state takes the preferences.
AppState::AppState(QObject* parent)
    : QObject(parent), _database(new DatabaseWriter(this)), _client(new IptvClientService(this)),
      _subtitles(new OpenSubtitlesService(this)), _keeper(new CatalogKeeper(this)),
      _profileState(new ProfileState(this)), _catalogState(new CatalogState(this)),
      _library(new UserLibrary(_profileState, _database, this)), _preferences(new PreferenceState(this)),
      _remoteState(new RemoteState(_preferences, this)),
      _catchup(new CatchupService(_profileState, _catalogState, _database, _client->http(), this)) {
    CatalogLoader* loader = _catalogState->loader();
    loader->use({.client = _client, .keeper = _keeper, .profiles = _profileState, .library = _library});
    connect(loader, &CatalogLoader::changed, this, &AppState::notify);
    connect(_library, &UserLibrary::changed, this, &AppState::notify);
    connect(_preferences, &PreferenceState::changed, this, &AppState::notify);
    connect(_remoteState, &RemoteState::changed, this, &AppState::notify);

    // One lookup serves the three lists. Changed keys go to each of them as well, because the
    // signal does not say which list a key belongs to.
    const auto lookup = [this](const QString& rawKey) { return _library->isFavorite(rawKey); };
    _catalogState->channels()->setFavoriteLookup(lookup);
    _catalogState->movies()->setFavoriteLookup(lookup);
    _catalogState->series()->setFavoriteLookup(lookup);
    connect(_library, &UserLibrary::favoriteMarksChanged, this, [this](const QSet<QString>& rawKeys) {
        _catalogState->channels()->favoritesChanged(rawKeys);
        _catalogState->movies()->favoritesChanged(rawKeys);
        _catalogState->series()->favoritesChanged(rawKeys);
    });
    // The binding follows the bindable properties read while choosing, so _ready turning true
    // replaces the splash without a call from here.
    _rootScreen.setBinding([this] { return chooseRootScreen(); });
}

AppState::~AppState() = default;

// A null signal and a null slot drop every connection between the pair. A new part that screens
// connect to has to join this list, or its signals still reach the receiver.
void AppState::disconnectFrom(const QObject* receiver) {
    for (const QObject* sender :
         std::initializer_list<const QObject*>{this, _profileState, _catalogState, _catalogState->loader(),
                                               _library, _preferences, _remoteState})
        disconnect(sender, nullptr, receiver, nullptr);
}

// Readiness comes first: before the profiles are read the list can be empty, and testing it
// earlier would ask for an account that already exists.
AppState::RootScreen AppState::chooseRootScreen() const {
    if (!_ready)
        return RootScreen::Splash;
    if (_remoteState->updateRequired())
        return RootScreen::Update;
    if (_profileState->profiles().isEmpty())
        return RootScreen::AddAccount;
    return RootScreen::Shell;
}

// --- Start-up ---------------------------------------------------------------------------

void AppState::useForThisRun(IptvProfile profile) {
    // The id is read before the profile is moved into _runOnly on the next line; the other order
    // would read a moved-from object.
    _profileState->useForThisRun(profile.id);
    _runOnly = std::move(profile);
}

QCoro::Task<void> AppState::_openStorage() {
    const QPointer<AppState> self(this);
    whenDone opened(_database->open()); // a local: g++ 12 mishandles temporaries in co_await
    co_await opened;
    if (!self)
        co_return;
    // The store is handed on after open(), and before _pickActive reads the remembered profile id
    // from it.
    _preferences->open();
    _profileState->useStore(_preferences->store());
    _remoteState->applyCached(_preferences->store()->textValue(Preferences::remoteConfigKey));
}

QCoro::Task<void> AppState::_pickActive() {
    const QPointer<AppState> self(this);
    whenDone read(_database->run([](LocalCacheDb& db) { return db.loadProfiles(); }));
    QList<IptvProfile> stored = co_await read;
    if (!self)
        co_return;
    // The profile list and the active profile are announced together, so a binding does not meet
    // the new list while the old active profile still stands.
    const PropertyUpdateGroup announceTogether;
    if (_runOnly) {
        stored.prepend(*_runOnly);
        _profileState->setProfiles(std::move(stored));
        _profileState->setActive(*_runOnly);
        co_return;
    }
    _profileState->setProfiles(std::move(stored));
    if (_profileState->profiles().isEmpty())
        co_return;
    // A stored id that no longer exists falls back to the newest profile; the
    // fallback is not written back.
    const std::optional<QString> remembered = _preferences->store()->textValue(Preferences::activeProfileKey);
    const auto chosen = remembered ? _profileState->profileById(*remembered) : std::nullopt;
    _profileState->setActive(chosen.value_or(_profileState->profiles().first()));
}

// Start-up may have begun a kept read that raised the loader's count of running loads. Each path
// past that read must hand the count to loadAfterKept() or give it back with endKeptRead(),
// otherwise the catalogue shows as loading for good.
QCoro::Task<void> AppState::init() {
    const QPointer<AppState> self(this);
    const bool becameReady = co_await _startStorage(true);
    if (!self)
        co_return;
    CatalogLoader* loader = _catalogState->loader();
    const bool opens = becameReady && _profileState->active();
    if (_keptRead) {
        // Moved out of the member before the wait, so _keptRead is already empty while this
        // coroutine is suspended and the task is awaited once.
        QCoro::Task<bool> keptRead = std::move(*_keptRead);
        _keptRead.reset();
        const bool shown = co_await std::move(keptRead);
        if (!self)
            co_return;
        if (shown)
            notify();
        if (!opens) {
            loader->endKeptRead();
            co_return;
        }
        co_await loader->loadAfterKept(); // takes over at once: no notification in between
        co_return;
    }
    if (opens)
        co_await loader->load();
}

void AppState::start() {
    startDetached(init());
}

QCoro::Task<void> AppState::initStorage() {
    co_await _startStorage(false);
}

// Returns true only to the call that set _ready. Two calls can overlap, so _ready is tested on
// entry and again after the last wait; the later one then returns false and installs nothing.
QCoro::Task<bool> AppState::_startStorage(bool refreshRemote) {
    if (_ready)
        co_return false;
    const QPointer<AppState> self(this);
    co_await _openStorage();
    if (!self)
        co_return false;
    // Detached, so a slow server does not hold up the start. The pointer is a parameter and not a
    // capture because a coroutine keeps its parameters in its own frame, while captures die with
    // the temporary lambda.
    if (refreshRemote)
        startDetached([](QPointer<RemoteState> remote) -> QCoro::Task<void> {
            co_await remote->refresh();
        }(_remoteState));
    co_await _pickActive();
    if (!self)
        co_return false;
    // The kept catalogue is read on its own thread while the favourites and history are
    // read and the shell is built (the player's start; tools load nothing): init shows it
    // as soon as it is in, usually in the shell's first frames.
    if (refreshRemote && _profileState->active()) {
        CatalogLoader* loader = _catalogState->loader();
        // The count is raised before the read starts, so loading shows from the beginning. The
        // task runs as soon as it is created; the member just holds it until init awaits it.
        loader->beginKeptRead();
        _keptRead.emplace(loader->readAndShowKept(_profileState->active()->id));
    }
    // Favourites and history show while the catalogue is still loading.
    const QString prefix = _library->scopePrefix();
    std::optional<UserData> userData = co_await _library->read(prefix);
    if (!self || _ready)
        co_return false;
    {
        // The favourites and history are in place when readiness is announced, so the shell does
        // not first appear without them. If none could be read, the state becomes ready all the
        // same.
        const PropertyUpdateGroup announceTogether;
        if (userData)
            _library->install(prefix, std::move(*userData));
        _ready = true;
    }
    _library->acceptChanges();
    notify();
    co_return true;
}

QCoro::Task<void> AppState::flushed() {
    whenDone written(_database->flushed());
    co_await written;
    co_await _keeper->flushed();
}

// --- Accounts ---------------------------------------------------------------------------

QCoro::Task<IptvProfile> AppState::addProfile(IptvProfile profile, std::function<bool()> stillWanted) {
    const QPointer<AppState> self(this);
    CatalogSnapshot loaded = co_await _client->loadProfileCatalog(profile, GuideFetch::byCaller);
    if (!self)
        co_return profile;
    if (stillWanted && !stillWanted())
        throw ProfileCheckCancelled{};
    // The id may move on to the next free number: another profile (maybe added by
    // kivo-cli at the same moment) already has it.
    using Stored = std::pair<IptvProfile, QList<IptvProfile>>;
    // Adding and listing are one job on the database thread, so the list that comes back contains
    // the new profile under the id it was given.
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
        // A database error from the deletion is swallowed here, so the caller receives the
        // preferences failure that caused it, copied before the wait.
        try {
            co_await undone;
        } catch (const DatabaseError&) {
            // Nothing more to be done on a disk that refuses writes.
        }
        throw failure;
    }
    // The new profile's favourites and history (kivo-cli may have written some) show
    // with its catalogue.
    const QString prefix = itemkeys::scopePrefix(stored.first.id);
    std::optional<UserData> userData = co_await _library->read(prefix);
    if (!self)
        co_return stored.first;
    {
        // The waits are finished by now: nothing in this block suspends, so the group ends in the
        // same run and does not hold signals back across a wait. The profile becomes active before
        // showAdded, whose save marks the list as kept only for the active profile.
        const PropertyUpdateGroup announceTogether;
        _profileState->setProfiles(std::move(stored.second));
        _profileState->setActive(stored.first);
        _catalogState->loader()->showAdded(stored.first.id, std::move(loaded));
        if (userData)
            _library->install(prefix, std::move(*userData));
    }
    notify();
    // The catalogue was loaded without its guide, so that is fetched now. It is not awaited: the
    // caller gets the stored profile without waiting for it.
    startDetached(_catalogState->loader()->loadGuide());
    co_return stored.first;
}

QCoro::Task<void> AppState::switchProfile(IptvProfile profile) {
    const QPointer<AppState> self(this);
    CatalogLoader* loader = _catalogState->loader();
    // Raised before the first wait so that loading shows at once; loadAfterKept() below takes this
    // count over and lowers it when the load ends.
    loader->beginKeptRead();
    CatalogKeeper::Kept kept = co_await loader->readKept(profile.id);
    if (!self)
        co_return;
    {
        const PropertyUpdateGroup announceTogether;
        // Must come before showKept, which refuses a profile that is not active. When it returns
        // false the lists on show still belong to the previous account, so they are cleared.
        _profileState->choose(profile);
        // The kept list replaces the shown one in one go (the models never empty).
        if (!loader->showKept(profile.id, std::move(kept)))
            loader->clear();
    }
    notify(); // the switch's one notification before loading
    co_await loader->loadAfterKept();
}

void AppState::deleteProfile(const IptvProfile& profile) {
    // The job runs later on the database thread, so it captures a copy of the id and not the
    // caller's reference.
    forget(_database->run([id = profile.id](LocalCacheDb& db) { db.deleteProfile(id); }));
    _keeper->forget(profile.id);
    bool opensNext = false;
    {
        const PropertyUpdateGroup announceTogether;
        QList<IptvProfile> left = _profileState->profiles();
        left.removeIf([&profile](const IptvProfile& stored) { return stored.id == profile.id; });
        _profileState->setProfiles(std::move(left));
        // With A active and B stored, deleting A clears the lists, chooses B and sets opensNext;
        // deleting B leaves A and its catalogue as they are. Deleting the last profile leaves none
        // active, and the root screen becomes AddAccount.
        if (_profileState->activeId() == profile.id) {
            _catalogState->loader()->clear();
            if (_profileState->profiles().isEmpty()) {
                _profileState->setActive(std::nullopt);
            } else {
                _profileState->choose(_profileState->profiles().first());
                opensNext = true;
            }
        }
    }
    // Waits until the group has closed, so the opening starts with the new active profile already
    // announced.
    if (opensNext)
        startDetached(_catalogState->loader()->openActive()); // the deletion notifies below
    notify();
}

bool AppState::switchProfileById(const QString& id) {
    const auto profile = _profileState->profileById(id);
    if (!profile)
        return false;
    // True means that the profile was found and the switch has begun, not that it has finished.
    // The coroutine gets its own copy of the profile.
    startDetached(switchProfile(*profile));
    return true;
}

bool AppState::deleteProfileById(const QString& id) {
    const auto profile = _profileState->profileById(id);
    if (!profile)
        return false;
    deleteProfile(*profile);
    return true;
}

std::optional<QString> AppState::savingFailureMessage(std::exception_ptr failure) {
    const QString full = tr("The disk is full: the account could not be saved.");
    // Rethrowing is how the type behind an exception_ptr is found. A full disk gives the same
    // sentence from the database and from the preferences; an unrelated failure gives none, so the
    // caller can word it itself.
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& database) {
        if (database.cause() == DatabaseError::Cause::full)
            return full;
        return tr("The account could not be saved: %1.").arg(database.description());
    } catch (const PreferencesError& preferences) {
        if (preferences.diskFull())
            return full;
        return tr("The account could not be saved: %1.").arg(preferences.description());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace kivo
