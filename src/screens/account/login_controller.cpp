#include "login_controller.h"

#include "account_check.h"
#include "base/detached_task.h"
#include "data/portal_address.h"
#include "remote/phone_setup_server.h"
#include "state/app_state.h"

namespace kivo {

namespace {

// Stops a server the screen no longer wants and lets it go once it has closed, so that
// nothing waits on the closing.
QCoro::Task<void> stopAndRelease(std::unique_ptr<PhoneSetupServer> server) {
    // The parameter lives in the coroutine's frame, which keeps the server alive until stop() has
    // finished and then destroys it.
    co_await server->stop();
}

// The handler the phone server calls: the screen may be gone by then.
QCoro::Task<std::optional<QString>> answerPhone(QPointer<LoginController> screen, QVariantMap details) {
    if (!screen)
        co_return account::screenClosedMessage();
    std::optional<QString> answer = co_await screen->_fromPhone(std::move(details));
    co_return answer;
}

QString detail(const QVariantMap& details, const char* key) {
    // A key the phone did not send gives an invalid QVariant, which becomes an empty string, so
    // absent and blank details are treated alike.
    return details.value(QString::fromLatin1(key)).toString().trimmed();
}

bool isWebAddress(const QString& address) {
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

LoginController::LoginController(QObject* parent) : ScreenController(parent) {
    // Portals hand out MAC addresses of this maker's range: the user types the rest.
    _texts.at(MacField) = QString::fromLatin1(portal::macPrefix);
}

LoginController::~LoginController() {
    close();
}

QList<LoginController::Field> LoginController::visibleFields() const {
    if (_mode == M3uMode)
        return {NameField, M3uField, EpgField};
    if (_mode == PortalMode)
        return {NameField, PortalField, MacField};
    return {NameField, ServerField, UsernameField, PasswordField};
}

QVariantList LoginController::visibleFieldList() const {
    QVariantList list;
    for (Field field : visibleFields())
        list.append(int(field));
    return list;
}

QStringList LoginController::texts() const {
    return QStringList(_texts.begin(), _texts.end());
}

QStringList LoginController::shownTexts() const {
    QStringList shown;
    for (int field = 0; field < FieldCount; ++field)
        shown.append(shownText(field));
    return shown;
}

QVariantList LoginController::freeLists() const {
    QVariantList lists;
    for (const account::FreeChannelList& list : account::freeChannelLists())
        lists.append(QVariantMap{{QStringLiteral("label"), account::shownLabel(list)}});
    return lists;
}

QString LoginController::label(int field) {
    switch (field) {
    case NameField:
        return tr("Name (optional)");
    case ServerField:
        return tr("Server, e.g. http://tv.example.com:8080");
    case UsernameField:
        return tr("Username");
    case PasswordField:
        return tr("Password");
    case M3uField:
        return tr("Playlist link (http://…/get.php?…)");
    case EpgField:
        return tr("TV guide link, optional (XMLTV)");
    case PortalField:
        return tr("Portal address, e.g. http://tv.example.com/c/");
    case MacField:
        return tr("MAC address, e.g. 00:1A:79:12:34:56");
    default:
        return {};
    }
}

QString LoginController::shownText(int field) const {
    if (field < 0 || field >= FieldCount)
        return {};
    const QString& text = _texts.at(field);
    return masked(field) ? QString(text.size(), QChar(0x2022)) : text;
}

bool LoginController::isLastField(int field) const {
    const QList<Field> fields = visibleFields();
    return !fields.isEmpty() && fields.last() == field;
}

void LoginController::setText(int field, const QString& text) {
    // The range check must come first, because at() throws for an index outside the array. An
    // unchanged text emits nothing.
    if (field < 0 || field >= FieldCount || _texts.at(field) == text)
        return;
    _texts.at(field) = text;
    emit textsChanged();
}

void LoginController::setMode(Mode mode) {
    if (mode < XtreamMode || mode > PortalMode)
        return;
    if (mode != _mode) {
        _mode = mode;
        emit modeChanged();
    }
    _setError(std::nullopt);
    if (_mode == PhoneMode)
        startDetached(_startPhone());
    else
        _stopPhone();
}

void LoginController::startEditing(int field) {
    if (field < 0 || field >= FieldCount || field == _editing)
        return;
    _editing = field;
    emit editingChanged();
}

void LoginController::endEditing() {
    if (_editing < 0)
        return;
    const int field = _editing;
    // Cleared before the signals, so a listener that asks sees no open box and a nested call to
    // endEditing returns at once.
    _editing = -1;
    emit editingChanged();
    emit editingEnded(field);
}

void LoginController::nextField(int field) {
    const QList<Field> fields = visibleFields();
    const qsizetype at = fields.indexOf(Field(field));
    // Steps follow the visible list, not the enum numbers. In M3uMode the list is 0, 4, 5, so Next
    // on 0 opens 4 and Done on 5 submits. A field that is not visible gives -1 and also submits.
    if (at < 0 || at == fields.size() - 1) {
        endEditing();
        submit();
        return;
    }
    // Moving on changes the open field directly, without editingEnded, so no row is told to take
    // the focus back in between.
    startEditing(fields.at(at + 1));
}

bool LoginController::handleBack() {
    if (_editing >= 0) {
        endEditing();
        return true;
    }
    if (cancelCheck())
        return true;
    if (_exitDialogOpen) {
        answerExit(false);
        return true;
    }
    if (!_firstRun)
        return false;
    // As on the shell's rail: the first screen has nothing to go back to.
    _exitDialogOpen = true;
    emit exitDialogOpenChanged();
    return true;
}

void LoginController::answerExit(bool leave) {
    if (!_exitDialogOpen)
        return;
    _exitDialogOpen = false;
    emit exitDialogOpenChanged();
    if (leave)
        emit exitRequested();
}

void LoginController::setFirstRun(bool value) {
    if (value == _firstRun)
        return;
    _firstRun = value;
    emit firstRunChanged();
}

void LoginController::submit() {
    if (_busy || _closed)
        return;
    const bool m3u = _mode == M3uMode;
    QString name = _texts.at(NameField).trimmed();
    if (_mode == PortalMode) {
        IptvProfile profile{.id = account::newProfileId(),
                            .name = name.isEmpty() ? tr("My portal") : name,
                            .type = PlaylistProfileType::portal,
                            .serverUrl = _texts.at(PortalField).trimmed(),
                            .macAddress = _texts.at(MacField).trimmed()};
        if (const std::optional<QString> missing = account::missingDetails(profile)) {
            _setError(missing);
            return;
        }
        startDetached(_check(std::move(profile), false));
        return;
    }
    if (name.isEmpty())
        name = m3u ? tr("My playlist") : tr("My IPTV");
    // Texts typed under the other tab travel along.
    IptvProfile profile{.id = account::newProfileId(),
                        .name = name,
                        .type = m3u ? PlaylistProfileType::m3u : PlaylistProfileType::xtream,
                        .serverUrl = _texts.at(ServerField).trimmed(),
                        .username = _texts.at(UsernameField).trimmed(),
                        .password = _texts.at(PasswordField).trimmed(),
                        .m3uUrl = _texts.at(M3uField).trimmed(),
                        .epgUrl = _texts.at(EpgField).trimmed()};
    if (const std::optional<QString> missing = account::missingDetails(profile)) {
        _setError(missing);
        return;
    }
    startDetached(_check(std::move(profile), false));
}

void LoginController::addFree(int index) {
    const QList<account::FreeChannelList>& lists = account::freeChannelLists();
    if (_busy || _closed || index < 0 || index >= lists.size())
        return;
    const account::FreeChannelList& list = lists.at(index);
    IptvProfile profile{.id = account::newProfileId(),
                        .name = tr("Free · %1").arg(account::shownLabel(list)),
                        .type = PlaylistProfileType::m3u,
                        .serverUrl = {},
                        .username = {},
                        .password = {},
                        .m3uUrl = account::freeListAddress(list),
                        .epgUrl = {}};
    startDetached(_check(std::move(profile), true));
}

bool LoginController::cancelCheck() {
    if (!_busy || !_checkWanted)
        return false;
    *_checkWanted = false;
    _checkWanted.reset();
    _setError(std::nullopt);
    _setProgress({});
    _setBusy(false);
    return true;
}

QCoro::Task<void> LoginController::_check(IptvProfile profile, bool freeList) {
    const QPointer<LoginController> self(this);
    const QPointer<AppState> state(_state);
    if (!state)
        co_return;
    const auto wanted = std::make_shared<bool>(true);
    _checkWanted = wanted;
    _setBusy(true);
    _setError(std::nullopt);
    _setProgress(account::stageMessage(IptvClientService::LoadStage::account));
    const QMetaObject::Connection stages = connect(
        &state->client(), &IptvClientService::loadStage, this,
        [this, wanted, id = profile.id](const QString& profileId, IptvClientService::LoadStage stage) {
            if (*wanted && profileId == id)
                _setProgress(account::stageMessage(stage));
        });
    std::optional<QString> failure;
    try {
        QCoro::Task<IptvProfile> adding = state->addProfile(profile, [wanted] { return *wanted; });
        co_await std::move(adding);
    } catch (const ProfileCheckCancelled&) {
        // Given up by Back: the screen has moved on already.
    } catch (...) {
        // Whatever went wrong with a free list, the user can only try again later.
        failure = freeList ? account::freeListFailedMessage()
                           : account::checkFailureMessage(std::current_exception());
    }
    QObject::disconnect(stages);
    if (!self || _closed || !*wanted)
        co_return;
    _checkWanted.reset();
    _setError(failure);
    _setProgress({});
    _setBusy(false);
    if (!failure)
        emit finished();
}

QCoro::Task<std::optional<QString>> LoginController::_fromPhone(QVariantMap details) {
    if (_closed)
        co_return account::screenClosedMessage();
    if (_busy)
        co_return account::alreadyCheckingMessage();
    const bool m3u = detail(details, "type") == QLatin1String("m3u");
    const bool portal = detail(details, "type") == QLatin1String("portal");
    QString name = detail(details, "name");
    if (name.isEmpty())
        name = m3u ? tr("My playlist") : portal ? tr("My portal") : tr("My IPTV");
    IptvProfile profile{.id = account::newProfileId(),
                        .name = name,
                        .type = m3u      ? PlaylistProfileType::m3u
                                : portal ? PlaylistProfileType::portal
                                         : PlaylistProfileType::xtream};
    if (portal) {
        profile.serverUrl = detail(details, "portal");
        profile.macAddress = detail(details, "mac");
    } else if (m3u) {
        profile.m3uUrl = detail(details, "m3u");
        profile.epgUrl = detail(details, "epg");
    } else {
        profile.serverUrl = detail(details, "server");
        profile.username = detail(details, "username");
        profile.password = detail(details, "password");
    }
    if (const std::optional<QString> missing = account::missingDetails(profile))
        co_return missing;
    // Someone on the home network must not make the TV open its own files: from the
    // phone, a playlist or guide is a web address.
    if (m3u && !isWebAddress(profile.m3uUrl))
        co_return account::missingPlaylistMessage();
    if (m3u && !profile.epgUrl.isEmpty() && !isWebAddress(profile.epgUrl))
        co_return account::webGuideMessage();

    const QPointer<LoginController> self(this);
    const QPointer<AppState> state(_state);
    if (!state)
        co_return account::screenClosedMessage();
    _setBusy(true);
    _setError(std::nullopt);
    std::optional<QString> failure;
    try {
        QCoro::Task<IptvProfile> adding = state->addProfile(profile);
        co_await std::move(adding);
    } catch (...) {
        failure = account::checkFailureMessage(std::current_exception(), account::phoneUnreachableMessage());
    }
    if (!self || _closed)
        co_return failure;
    _setError(failure);
    _setBusy(false);
    if (!failure) {
        // The phone sees its success first; the screen leaves a moment later.
        _closeTimer = _clock->makeTimer([this] {
            if (!_closed)
                emit finished();
        });
        _closeTimer->start(phoneCloseDelay);
    }
    co_return failure;
}

QCoro::Task<void> LoginController::_startPhone() {
    // Leaving the tab and returning while a start is under way does not create a second server;
    // the first one is kept when it is ready.
    if (_phoneServer || _phoneStarting || _closed)
        co_return;
    const QPointer<LoginController> self(this);
    _phoneStarting = true;
    emit phoneChanged();
    auto server = std::make_unique<PhoneSetupServer>(
        [screen = self](QVariantMap details) { return answerPhone(screen, std::move(details)); });
    std::optional<QString> address;
    try {
        QCoro::Task<std::optional<QString>> starting = server->start();
        address = co_await std::move(starting);
    } catch (...) {
        address.reset(); // a server that cannot start is as good as no network
    }
    // The wait may have outlasted the screen or the tab. _stopPhone cannot reach a server that is
    // still starting, so it is stopped here.
    if (!self || _closed || _mode != PhoneMode) {
        if (self) {
            // Reset before waiting for the stop, so that returning to the tab can start a new
            // server meanwhile.
            _phoneStarting = false;
            emit phoneChanged();
        }
        co_await server->stop();
        co_return;
    }
    _phoneStarting = false;
    _phoneUrl = address;
    // The server is kept only with an address; otherwise _phoneServer stays null and the guard at
    // the top lets a later try through.
    if (address)
        _phoneServer = std::move(server);
    else
        startDetached(stopAndRelease(std::move(server)));
    emit phoneChanged();
}

void LoginController::_stopPhone() {
    // Noted before the move and the reset empty both members, so that phoneChanged is sent only
    // when something was there.
    const bool had = _phoneServer || _phoneUrl;
    if (_phoneServer)
        startDetached(stopAndRelease(std::move(_phoneServer)));
    _phoneUrl.reset();
    if (had)
        emit phoneChanged();
}

void LoginController::close() {
    if (_closed)
        return;
    // Set first, so every coroutine that resumes later sees it. The destructor calls close()
    // again, which then does nothing.
    _closed = true;
    _closeTimer.reset();
    _stopPhone();
}

void LoginController::_setError(std::optional<QString> error) {
    if (error == _error)
        return;
    _error = std::move(error);
    emit errorChanged();
}

void LoginController::_setProgress(const QString& progress) {
    if (progress == _progress)
        return;
    _progress = progress;
    emit progressChanged();
}

void LoginController::_setBusy(bool busy) {
    if (busy == _busy)
        return;
    _busy = busy;
    emit busyChanged();
}

} // namespace kivo
