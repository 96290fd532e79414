#include "player/kivo_player.h"

#include "base/property_signal.h"
#include "base/property_update_group.h"
#include "player/desktop_player.h"

#include <QCoreApplication>
#include <QJSEngine>

namespace kivo {

namespace {

KivoPlayer::EngineFactory& engineFactory() {
    static KivoPlayer::EngineFactory factory;
    return factory;
}

KivoPlayer* theInstance = nullptr;

// The facade lives for the whole run; the engine (and with it libmpv) is shut
// down when the application object goes away, after every window is gone.
void destroyInstance() {
    delete theInstance;
    theInstance = nullptr;
}

} // namespace

KivoPlayer::KivoPlayer() {
    _notifiers.reserve(10);
    _notifiers.push_back(signalOnChange(_position, this, &KivoPlayer::positionMsChanged));
    _notifiers.push_back(signalOnChange(_duration, this, &KivoPlayer::durationMsChanged));
    _notifiers.push_back(signalOnChange(_playing, this, &KivoPlayer::playingChanged));
    _notifiers.push_back(signalOnChange(_buffering, this, &KivoPlayer::bufferingChanged));
    _notifiers.push_back(signalOnChange(_ended, this, &KivoPlayer::endedChanged));
    _notifiers.push_back(_audioTracks.addNotifier([this] {
        _audioModel.setTracks(_audioTracks.value());
        emit audioTracksChanged();
    }));
    _notifiers.push_back(_textTracks.addNotifier([this] {
        _textModel.setTracks(_textTracks.value());
        emit textTracksChanged();
    }));
    _notifiers.push_back(signalOnChange(_textOn, this, &KivoPlayer::textOnChanged));
    _notifiers.push_back(signalOnChange(_error, this, &KivoPlayer::errorChanged));
    _notifiers.push_back(signalOnChange(_reconnectAttempt, this, &KivoPlayer::reconnectAttemptChanged));
}

KivoPlayer& KivoPlayer::instance() {
    if (!theInstance) {
        theInstance = new KivoPlayer();
        if (QCoreApplication::instance())
            qAddPostRoutine(destroyInstance);
    }
    return *theInstance;
}

KivoPlayer* KivoPlayer::create(QQmlEngine*, QJSEngine*) {
    KivoPlayer* player = &instance();
    // Without this the QML engine could take ownership and delete the singleton, which
    // destroyInstance would then delete again.
    QJSEngine::setObjectOwnership(player, QJSEngine::CppOwnership);
    return player;
}

void KivoPlayer::setEngineFactory(EngineFactory factory) {
    engineFactory() = std::move(factory);
}

PlayerEngine* KivoPlayer::engine() {
    if (!_engine) {
        _engine = engineFactory() ? engineFactory()() : std::make_unique<DesktopPlayer>();
        connect(_engine.get(), &PlayerEngine::playbackStateChanged, this, &KivoPlayer::_onState);
        connect(_engine.get(), &PlayerEngine::tracksChanged, this, &KivoPlayer::_onTracks);
    }
    return _engine.get();
}

QCoro::Task<void> KivoPlayer::open(PlaybackRequest request) {
    {
        // Listeners see the item's fresh state before the engine hears of it.
        const PropertyUpdateGroup group;
        _error = std::nullopt;
        _ended = false;
        _buffering = true;
        _playing = false;
        _position = request.start;
        _duration = std::nullopt;
        _reconnectAttempt = 0;
        _audioTracks = QList<TrackInfo>();
        _textTracks = QList<TrackInfo>();
    }
    emit changed();
    co_await engine()->open(std::move(request));
}

QCoro::Task<void> KivoPlayer::play() {
    return engine()->play();
}

QCoro::Task<void> KivoPlayer::pause() {
    return engine()->pause();
}

QCoro::Task<void> KivoPlayer::togglePlay() {
    return playing() ? pause() : play();
}

QCoro::Task<void> KivoPlayer::seekTo(Duration target) {
    _position = target;
    emit changed();
    return engine()->seekTo(target);
}

QCoro::Task<void> KivoPlayer::seekBy(Duration delta) {
    Duration target = position() + delta;
    if (target < Duration::zero())
        target = Duration::zero();
    if (const std::optional<Duration> length = duration(); length && target > *length)
        target = *length - std::chrono::seconds(1);
    return seekTo(target);
}

QCoro::Task<void> KivoPlayer::stop() {
    return engine()->stop();
}

QCoro::Task<void> KivoPlayer::selectAudio(TrackInfo track) {
    return engine()->setAudioTrack(track.id());
}

QCoro::Task<void> KivoPlayer::selectText(std::optional<TrackInfo> track) {
    return engine()->setSubtitleTrack(track ? std::optional<int>(track->id()) : std::nullopt);
}

QCoro::Task<void> KivoPlayer::addSubtitle(SubtitleFile file) {
    return engine()->addSubtitle(std::move(file));
}

QCoro::Task<void> KivoPlayer::setSubtitleOffset(Duration offset) {
    return engine()->setSubtitleDelay(offset);
}

QCoro::Task<void> KivoPlayer::setSubtitleScale(double scale) {
    return engine()->setSubtitleScale(scale);
}

void KivoPlayer::_onState(const PlaybackState& state) {
    {
        const PropertyUpdateGroup group;
        _position = state.position;
        _duration = state.duration;
        _playing = state.playing();
        _buffering = state.buffering;
        _ended = state.ended();
        // The error and the attempt stay until the next item: a report without them
        // takes neither back, but a stream that plays is no longer being reconnected.
        if (state.error)
            _error = state.error;
        if (state.playing())
            _reconnectAttempt = 0;
        else if (state.reconnectAttempt > 0)
            _reconnectAttempt = state.reconnectAttempt;
    }
    emit stateReported(state);
    emit changed();
}

void KivoPlayer::_onTracks(const TrackList& tracks) {
    {
        const PropertyUpdateGroup group;
        _audioTracks = tracks.audio;
        _textTracks = tracks.text;
        _textOn = tracks.textOn;
    }
    emit tracksReported(tracks);
    emit changed();
}

QVariant KivoPlayer::durationMsValue() const {
    const std::optional<Duration> length = duration();
    return length ? QVariant(qint64(length->count())) : QVariant();
}

QVariant KivoPlayer::errorValue() const {
    const std::optional<QString> message = error();
    return message ? QVariant(*message) : QVariant();
}

} // namespace kivo
