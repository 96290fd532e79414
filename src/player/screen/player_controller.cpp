/*
 * Drives one playback session, from the request to the last save, and works out what the screen
 * shows. setRequest copies the request, firstFrame starts playback, and _start finds the address
 * and opens it in the player. The player's change signal then runs _onPlayer, which looks after
 * automatic subtitles, stalls, the end of the item and the view's signals. _startGeneration marks
 * the newest start, so one that was overtaken during a wait gives up, and _endHandled keeps an end
 * from being handled twice.
 */
#include "player/screen/player_controller.h"

#include "base/property_signal.h"
#include "base/property_update_group.h"
#include "data/portal_address.h"
#include "player/kivo_player.h"
#include "state/app_state.h"
#include "ui/format.h"

#include <qcoro/qcorofuture.h>

namespace kivo {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

PlayerController::PlayerController(QObject* parent)
    : PlayerController(KivoPlayer::instance(), Clock::system(), parent) {}

PlayerController::PlayerController(KivoPlayer& player, Clock& clock, QObject* parent)
    : ScreenController(parent), _player(&player), _clock(&clock) {
    // Each group's signal once its values are all in (see _notifyMoved).
    _shownNotifiers.push_back(signalOnChange(_shownProgress, this, &PlayerController::progressChanged));
    _shownNotifiers.push_back(signalOnChange(_shownStatus, this, &PlayerController::statusChanged));
    _shownNotifiers.push_back(signalOnChange(_shownControls, this, &PlayerController::controlsChanged));
    // Made before the timers and connections below, whose callbacks use _panels without a null
    // check.
    _panels = std::make_unique<PlayerPanels>(*this);
    _hideTimer = clock.makeTimer([this] {
        if (!_panels->isOpen())
            hideOverlay();
    });
    _saveTimer = clock.makeTimer([this] { _saveProgress(); });
    _toastTimer = clock.makeTimer([this] {
        _toast.clear();
        emit toastChanged();
    });
    _scrubTimer = clock.makeTimer([this] { _scrubTick(); });
    _playerConnection = connect(_player, &KivoPlayer::changed, this, &PlayerController::_onPlayer);
    // The panels show tracks: they follow the track lists, not every position tick.
    for (auto trackSignal :
         {&KivoPlayer::audioTracksChanged, &KivoPlayer::textTracksChanged, &KivoPlayer::textOnChanged})
        _trackConnections << connect(_player, trackSignal, this, [this] {
            if (_panels->isOpen())
                _panels->rebuild();
        });
    // Once per track report (both of its signals may come from one).
    _trackConnections << connect(_player, &KivoPlayer::tracksReported, this,
                                 [this] { _preferSubtitleLanguage(); });
}

// The order matters. _closing is set and the connections are cut first, so that a change reported
// by stop() cannot run _onPlayer on an object being destroyed. The save reads the position from
// the player, so it comes before the stop. A screen that never started leaves the player alone.
PlayerController::~PlayerController() {
    _closing = true;
    disconnect(_playerConnection);
    for (const QMetaObject::Connection& connection : std::as_const(_trackConnections))
        disconnect(connection);
    if (_started) {
        _saveProgress(true);
        _player->stop();
    }
}

void PlayerController::followState() {
    emit favoriteChanged();
    _refreshSubtitleLine();
}

// Ignored once playback has started, since it would swap the item under the running file. The
// fields are copied out, so playback does not need the request object to live on. Setting null
// keeps the item copied before.
void PlayerController::setRequest(PlayRequest* request) {
    if (_request == request || _started)
        return;
    _request = request;
    if (request) {
        _item = request->item;
        _channels = request->channels;
        _channelIndex = request->channelIndex;
        _list = request->list;
        _index = request->index;
        _startAt = request->start;
        if (request->pendingList)
            _awaitPendingList(*request->pendingList);
    }
    emit requestChanged();
    emit itemChanged();
    emit controlsChanged();
    emit favoriteChanged();
    _refreshSubtitleLine();
}

// Finds the current item in the late list by its key. A list already present wins, and one without
// the item is dropped, so hasNext() stays false. An episode found at 4 in a list of 10 sets _index
// to 4, and hasNext() turns true, as 5 < 10.
QCoro::Task<void> PlayerController::_awaitPendingList(QFuture<QList<PlayItem>> pending) {
    QPointer<PlayerController> self(this);
    QList<PlayItem> list = co_await pending;
    if (!self || _closing || !_list.isEmpty())
        co_return;
    const qsizetype at = indexOfKey(list, _item.key);
    if (at < 0)
        co_return;
    _list = std::move(list);
    _index = at;
    emit controlsChanged();
    emit statusChanged();
}

void PlayerController::firstFrame() {
    if (_started)
        return;
    _started = true;
    if (_state)
        _player->setSubtitleScale(_state->preferences()->subtitleScale());
    _startDetached(_item, _startAt);
    showOverlay(true);
    _saveTimer->start(saveInterval, true);
}

// Drops the task, as a QCoro coroutine runs on without it. The item is taken by value because some
// callers pass _item itself, which _start overwrites.
void PlayerController::_startDetached(PlayItem item, milliseconds start) {
    _start(std::move(item), start);
}

// Runs in one go up to its first wait, so _item, the flags and the generation have already changed
// when the caller goes on. After a stall or an error the same item starts again, without the item
// signals.
QCoro::Task<void> PlayerController::_start(PlayItem item, milliseconds start) {
    _autoFetched = false;
    _subtitlesChosen = false;
    // Until the engine has taken this item, what it reports may still be the previous
    // file's (its end among them, when that file had reached its end): no end counts yet.
    _endHandled = true;
    // Two quick channel changes show the use: the first start gets 5, the second 6. When the first
    // address arrives, 5 no longer matches and that start returns without opening it.
    const quint64 generation = ++_startGeneration;
    _scrub.forgetSeek();
    _panels->resetForItem();
    const bool itemChangedNow = !(_item == item);
    _item = std::move(item);
    if (itemChangedNow) {
        emit itemChanged();
        emit favoriteChanged();
        emit controlsChanged();
    }
    _refreshSubtitleLine();

    QPointer<PlayerController> self(this);
    QString url = _item.streamUrl;
    // Cleared and announced now, so the old error does not stay up during the wait for a new
    // address.
    if (_linkFailure) {
        _linkFailure.reset();
        _notifyMoved();
    }
    if (portal::isLinkRequest(url) && _state && _state->profileState()->active()) {
        // A portal makes the item's address right before it plays: its links expire.
        const IptvProfile profile = *_state->profileState()->active();
        // Only noted in the handlers and shown after the generation check: an overtaken start must
        // not put its error over the newer item.
        std::optional<QString> failure;
        try {
            QCoro::Task<QString> asking = _state->client().playableAddress(profile, url);
            url = co_await std::move(asking);
        } catch (const IptvLoginException& refusal) {
            failure = refusal.message();
        } catch (const TransferError& transfer) {
            failure = tr("The portal gave no address to play this (%1).").arg(transfer.description());
        }
        if (!self || generation != _startGeneration)
            co_return;
        if (failure) {
            // The previous file may still be playing under the new title. _endHandled stays true
            // on this path, so stopping that file cannot count as the new item's end.
            _player->stop();
            _linkFailure = std::move(failure);
            _notifyMoved();
            co_return;
        }
    }

    PlaybackRequest request{.url = url, .live = _item.isLive(), .start = start};
    // Sources without an address are skipped. A missing title becomes "Provider" and a missing
    // language "und", the standard code for undetermined.
    for (const SubtitleSource& source : _item.subtitleSources) {
        if (source.url.isEmpty())
            continue;
        request.subtitles << SubtitleFile{.path = source.url,
                                          .label = source.title.isEmpty() ? tr("Provider") : source.title,
                                          .lang =
                                              source.lang.isEmpty() ? QStringLiteral("und") : source.lang};
    }
    if (_state)
        request.textLang = _state->preferences()->subtitleLang();
    co_await _player->open(std::move(request));
    // Only the newest start lets an end count again; an overtaken one finishing late would let the
    // previous file's end through.
    if (self && generation == _startGeneration)
        _endHandled = false;
}

// The engine shows the provider's subtitle files first, whatever their language; until the
// user chooses, a track of the preferred language takes their place.
void PlayerController::_preferSubtitleLanguage() {
    if (_closing || !_started || _subtitlesChosen || !_state)
        return;
    const QList<TrackInfo>& tracks = _player->textTracks();
    if (const auto index =
            playback::preferredTextTrack(tracks, _player->textOn(), _state->preferences()->subtitleLang()))
        _player->selectText(tracks.at(*index));
}

// With a single item, 0 + 1 < 1 is false; an empty list gives 1 < 0, false as well.
bool PlayerController::hasNext() const {
    return !_item.isLive() && _index + 1 < _list.size();
}

// Episodes do not qualify. A key that does not parse gives false too, which is why _toggleFavorite
// may dereference its parsed key.
bool PlayerController::_canFavorite() const {
    const std::optional<ItemKey> key = ItemKey::parse(_item.key);
    return key && (key->kind() == ItemKey::Kind::live || key->kind() == ItemKey::Kind::movie);
}

playback::StallWatch::Facts PlayerController::_facts() const {
    return {.live = _item.isLive(),
            .error = _player->error().has_value(),
            .ended = _player->ended(),
            .buffering = _player->buffering(),
            .playing = _player->playing(),
            .scrubbing = _scrub.target().has_value(),
            .duration = _player->duration(),
            .position = _player->position()};
}

void PlayerController::_onPlayer() {
    if (_closing || !_started)
        return;
    if (_player->error() && controlsShown())
        hideOverlay();
    // Once per start, when playing at one second or later. The flag is set before the preference
    // is read, so turning the preference on later has no effect until another start.
    if (!_autoFetched && !_item.isLive() && _player->playing() && _player->position() >= 1s) {
        _autoFetched = true;
        if (_state && _state->preferences()->autoSubtitles()) {
            std::optional<QFuture<QList<SubtitleSource>>> pending;
            // The request's subtitles were looked up for its own item; after a move to the next
            // episode the keys differ and none are passed.
            if (_request && _request->pendingSubtitles && _item.key == _request->item.key)
                pending = _request->pendingSubtitles;
            _panels->autoFetch(pending);
        }
    }
    // Comes before the end test, because both answers to a stall set _endHandled, which keeps the
    // test below from handling the same end twice.
    _checkStall();
    // A player error this close to the end counts as the end, so the next episode can follow.
    const bool nearEnd = playback::nearEnd(_item.isLive(), _player->duration(), _player->position());
    if ((_player->ended() || (_player->error() && nearEnd)) && !_endHandled) {
        _endHandled = true;
        _onEnded();
    }
    if (_closing)
        return;
    _notifyMoved();
    _refreshSubtitleLine();
}

// Recomputes the three groups, whose signals wait for the update group to end. A group equal to
// its last value stays silent: a tick that moves only the position sends progressChanged and not
// the other two.
void PlayerController::_notifyMoved() {
    const PropertyUpdateGroup group;
    _shownProgress = ShownProgress{positionText(), remainingText(), progress(), scrubbing()};
    _shownStatus =
        ShownStatus{hasError(), errorText(), busy(), reconnectText(), nextPromptVisible(), nextPromptText()};
    _shownControls = ShownControls{visibleControls(), audioChipText(), subtitlesChipText()};
}

void PlayerController::_checkStall() {
    switch (_stall.check(_facts(), _clock->now(), _endHandled)) {
    case playback::StallWatch::Action::none:
        break;
    case playback::StallWatch::Action::end:
        _endHandled = true;
        _onEnded();
        break;
    case playback::StallWatch::Action::restart:
        _startDetached(_item, _player->position());
        break;
    }
}

void PlayerController::_onEnded() {
    _saveProgress();
    if (_index + 1 < _list.size()) {
        _playNext();
        return;
    }
    // The end of the last item asks to close, which goes through Back once: bars or a
    // panel shown are only put away, and the ended item stays until the user leaves.
    if (!back())
        emit closeRequested();
}

void PlayerController::_playNext() {
    if (_index + 1 >= _list.size())
        return;
    // Must come before the start, which replaces _item at once: the old position would otherwise
    // be saved under the next episode's key.
    _saveProgress();
    ++_index;
    _startDetached(_list.at(_index), 0ms);
    showOverlay(true);
    emit controlsChanged();
}

// Shows the bars without moving the focus to a button, unlike _playNext, which focuses PlayPause
// when no panel is open.
void PlayerController::_zap(int delta) {
    if (_channels.isEmpty())
        return;
    _channelIndex = playback::wrapIndex(_channelIndex, delta, _channels.size());
    _startDetached(PlayItem::channel(_channels.at(_channelIndex)), 0ms);
    showOverlay(false);
}

void PlayerController::_saveProgress(bool notify) {
    // An address played from the command line belongs to no account's history.
    const std::optional<ItemKey> key = ItemKey::parse(_item.key);
    if (!_state || !key)
        return;
    const auto position = playback::positionToSave(_item.isLive(), _player->duration(), _player->position());
    if (!position)
        return;
    _state->library()->saveProgress(LibraryItem{*key, _item.storedTitle(), _item.imageUrl, _item.streamUrl},
                                    *position,
                                    notify ? UserLibrary::Announce::now : UserLibrary::Announce::later);
}

void PlayerController::_toggleFavorite() {
    if (!_state || !_canFavorite())
        return;
    const bool now = _state->library()->toggleFavorite(
        LibraryItem{*ItemKey::parse(_item.key), _item.title, _item.imageUrl, _item.streamUrl});
    say(now ? tr("Added to favorites") : tr("Removed from favorites"));
    emit favoriteChanged();
}

void PlayerController::say(const QString& text) {
    _toast = text;
    _toastTimer->start(toastDuration);
    emit toastChanged();
}

// A channel's current programme takes the place of the item's detail. Player changes call this
// often, so it signals only when the text differs.
void PlayerController::_refreshSubtitleLine() {
    QString line = _item.detail;
    if (_item.isLive() && !_channels.isEmpty() && _state && _channelIndex < _channels.size()) {
        const auto [now, next] = _state->catalogState()->nowNext(_channels.at(_channelIndex));
        Q_UNUSED(next)
        if (now) {
            line = tr("Now: %1 · %2–%3").arg(now->title, formatClock(now->start), formatClock(now->stop));
        }
    }
    if (line != _subtitleLine) {
        _subtitleLine = line;
        emit subtitleLineChanged();
    }
}

void PlayerController::applicationResumed() {
    if (!_item.isLive())
        showOverlay(true);
}

// --- What the view shows ------------------------------------------------------------

bool PlayerController::controlsShown() const {
    return _overlayVisible || _panels->isOpen();
}

QList<int> PlayerController::visibleControls() const {
    return playback::visibleControls(_item.isLive(), _canFavorite(), _player->audioTracks().size(),
                                     hasNext());
}

bool PlayerController::barFocused() const {
    return _overlayVisible && !_panels->isOpen() && _focusedControl < 0;
}

bool PlayerController::favorite() const {
    return _state && _state->library()->isFavorite(_item.key);
}

QString PlayerController::audioChipText() const {
    for (const TrackInfo& track : _player->audioTracks()) {
        if (track.selected())
            return tr("Audio · %1").arg(track.title());
    }
    return tr("Audio · Auto");
}

QString PlayerController::subtitlesChipText() const {
    if (!_player->textOn())
        return tr("Subtitles · Off");
    for (const TrackInfo& track : _player->textTracks()) {
        if (track.selected())
            return tr("Subtitles · %1").arg(track.languageName());
    }
    return tr("Subtitles · On");
}

// During a held seek this is the target, not the player's place: at 60 s with a target of 90 s,
// the bar and both times use 90 s.
milliseconds PlayerController::_shownPosition() const {
    return _scrub.target().value_or(_player->position());
}

QString PlayerController::positionText() const {
    return formatDuration(_shownPosition());
}

QString PlayerController::remainingText() const {
    const auto duration = _player->duration();
    if (!duration)
        return QStringLiteral("--:--");
    return u'-' + formatDuration(*duration - _shownPosition());
}

// An unknown or zero duration gives 0 and avoids the division. 30 s of 120 s gives 0.25, and a
// position past the end is held at 1.
double PlayerController::progress() const {
    const auto duration = _player->duration();
    if (!duration || duration->count() <= 0)
        return 0;
    return std::clamp(double(_shownPosition().count()) / double(duration->count()), 0.0, 1.0);
}

bool PlayerController::hasError() const {
    return _linkFailure || _player->error().has_value();
}

QString PlayerController::errorText() const {
    return _linkFailure ? *_linkFailure : _player->error().value_or(QString());
}

bool PlayerController::busy() const {
    return _player->buffering() || _player->reconnectAttempt() > 0;
}

QString PlayerController::reconnectText() const {
    const int attempt = _player->reconnectAttempt();
    return attempt > 0 ? tr("Reconnecting… (%1)").arg(attempt) : QString();
}

// Needs bars and panels hidden, so that OK can mean the prompt without competing with a focused
// control.
bool PlayerController::nextPromptVisible() const {
    return !_overlayVisible && !_panels->isOpen() &&
           playback::showNextPrompt(hasNext(), _player->duration(), hasError(), _player->position());
}

QString PlayerController::nextPromptText() const {
    if (!hasNext())
        return {};
    return tr("Next episode  ·  %1  (OK)").arg(_list.at(_index + 1).episodeCodeOfDetail());
}

} // namespace kivo
