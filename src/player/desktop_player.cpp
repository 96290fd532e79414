#include "player/desktop_player.h"

#include "data/address_policy.h"

#include <QHash>
#include <cmath>

namespace kivo {

namespace {

const QString kAuto = QStringLiteral("auto");
const QString kNo = QStringLiteral("no");

Clock& clockOf(const DesktopPlayer::Settings& settings) {
    return settings.clock ? *settings.clock : Clock::system();
}

// mpv's options for this one file. An address that is no network stream is a file on disk
// the viewer chose (the catalogue lets no other through), so what it names beside it may
// be read too; a network stream may pull in network streams only.
QString fileOptions(const QString& url, qint64 startMs) {
    const MpvClient::Reach reach = isPlayableAddress(url, AddressOrigin::Remote)
                                       ? MpvClient::Reach::Network
                                       : MpvClient::Reach::LocalFiles;
    // Written with its length before it (mpv's "%n%" form): the value holds commas.
    const QByteArray demuxer = MpvClient::demuxerOptions(reach).toUtf8();
    QString options = QStringLiteral("demuxer-lavf-o=%%1%").arg(demuxer.size()) + QString::fromUtf8(demuxer);
    // Playing from its first frame, whatever the file before left: mpv pauses a file that
    // reached its end (keep-open), and a pause that mpv took back at once is never reported.
    options += QStringLiteral(",pause=no");
    if (startMs >= 1)
        options += QStringLiteral(",start=") + QString::number(double(startMs) / 1000.0, 'f', 3);
    return options;
}

} // namespace

DesktopPlayer::DesktopPlayer() : DesktopPlayer(Settings{}) {}

DesktopPlayer::DesktopPlayer(Settings settings)
    : _client(MpvClient::Options{.videoOutput = settings.videoOutput, .audioOutput = settings.audioOutput},
              [this](const mpv_event& event) { _onMpvEvent(event); }),
      _reconnectPolicy(settings.reconnectStep, clockOf(settings), [this] { _reopen(); }),
      _stallTimeout(settings.stallTimeout), _openTimeout(settings.openTimeout),
      _stallWatch(clockOf(settings).makeTimer([this] { _onStalled(); })),
      _cutShortReport(settings.cutShortReport), _cutShortTimer(clockOf(settings).makeTimer([this] {
          _state();
          _reportWhileCutShort();
      })) {}

DesktopPlayer::~DesktopPlayer() {
    // Closing the client resumes whatever waits for mpv, here, while every member
    // is still alive; the new generation makes each of them stop at once.
    ++_generation;
    _url.reset();
    _reconnectPolicy.cancel();
    _stallWatch->stop();
    _cutShortTimer->stop();
    _client.close();
}

void DesktopPlayer::_start() {
    if (_started)
        return;
    _started = true;
    // Seeks land on the nearest key frame, and no stream data is written to disk.
    _client.setPropertyAsync(QStringLiteral("hr-seek"), kNo);
    _client.setPropertyAsync(QStringLiteral("hr-seek-framedrop"), QStringLiteral("yes"));
    _client.setPropertyAsync(QStringLiteral("cache-on-disk"), kNo);
    MpvState::observe(_client);
}

void DesktopPlayer::_onMpvEvent(const mpv_event& event) {
    // A failure still waiting for its log lines is told before the next file starts.
    if (event.event_id == MPV_EVENT_START_FILE)
        _onMpvEvent(mpv_event{.event_id = MPV_EVENT_NONE});
    const MpvState::Change change = _mpvState.apply(event);
    // An attempt already given up that plays on from its buffer is no success.
    if (change.nowPlaying && !_reconnectPolicy.waiting()) {
        _reconnectPolicy.onPlaying();
        if (!_opened) {
            _opened = true;
            _watchForStall();
        }
    }
    // Every step forward of a live stream puts the stall off again.
    if (_live && _stallWatch->isActive()) {
        const qint64 positionMs = _mpvState.positionMs();
        if (positionMs != _lastPositionMs) {
            _lastPositionMs = positionMs;
            _watchForStall();
        }
    }
    if (change.failure)
        _onError(*change.failure);
    else if (change.reachedEnd && _live)
        _reconnect();
    else if (change.state)
        _state();
    _reportWhileCutShort();
    if (change.tracks)
        _tracks();
    if (change.subtitleText)
        emit subtitleTextChanged();
}

QString DesktopPlayer::subDelayText(qint64 ms) {
    // ms / 1000 exactly, with at least one digit after the point: "0.5", "-1.0", "0.25".
    const qint64 whole = std::llabs(ms) / 1000;
    QString fraction = QString::number(std::llabs(ms) % 1000).rightJustified(3, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (ms < 0 ? QStringLiteral("-") : QString()) + QString::number(whole) + QLatin1Char('.') + fraction;
}

QString DesktopPlayer::slangFor(const QString& textLang) {
    static const QHash<QString, QString> codes{
        {QStringLiteral("en"), QStringLiteral("eng")},     {QStringLiteral("fa"), QStringLiteral("per,fas")},
        {QStringLiteral("ar"), QStringLiteral("ara")},     {QStringLiteral("tr"), QStringLiteral("tur")},
        {QStringLiteral("fr"), QStringLiteral("fre,fra")}, {QStringLiteral("de"), QStringLiteral("ger,deu")},
        {QStringLiteral("es"), QStringLiteral("spa")},     {QStringLiteral("it"), QStringLiteral("ita")},
        {QStringLiteral("ru"), QStringLiteral("rus")},
    };
    return textLang + QLatin1Char(',') + codes.value(textLang, textLang) + QStringLiteral(",en,eng");
}

// Coroutines compute their arguments into named locals before co_await: g++ 12
// rejects braced lists of string literals inside a coroutine, and destroys a
// temporary of a conditional expression inside a co_await twice.
// After every await, open goes on only while no newer open or stop came.
QCoro::Task<void> DesktopPlayer::open(PlaybackRequest request) {
    _start();
    const quint64 generation = ++_generation;
    _reconnectPolicy.reset();
    _externalSubtitles.clear();
    _url = request.url;
    _live = request.live;
    _pausedByUser = false;
    // Watched from the first request on: a source that accepts and then sends nothing
    // stalls before it ever plays.
    _lastPositionMs = -1;
    _opened = false;
    _watchForStall();
    const qint64 start = request.start.count();
    // The new item's state until mpv reports it, as the player facade shows it meanwhile.
    _reported = PlaybackState{.position = request.start, .live = _live};

    co_await _setProperty(QString::fromLatin1("sub-delay"), QString::fromLatin1("0"));
    if (generation != _generation)
        co_return;
    const QString slang = slangFor(request.textLang);
    co_await _setProperty(QString::fromLatin1("slang"), slang);
    if (generation != _generation)
        co_return;

    const QString url = *_url;
    // mpv reads many kinds of address of its own (edl://, av://lavfi, fd://, memory://):
    // only network streams and local files are played.
    if (!isPlayableAddress(url, AddressOrigin::Local)) {
        _url.reset();
        _fail(tr("This address cannot be played."));
        co_return;
    }
    const qint64 from = !_live && start >= 1 ? start : 0;
    co_await _load(url, from, generation);

    for (const SubtitleFile& file : std::as_const(request.subtitles)) {
        if (generation != _generation)
            co_return;
        co_await addSubtitle(file);
    }
    if (!request.subtitles.isEmpty() && generation == _generation)
        co_await _setProperty(QString::fromLatin1("sid"), kAuto);
}

// Completes once mpv has loaded the file (or given up on it): subtitle files
// can only be added to a loaded file.
QCoro::Task<void> DesktopPlayer::_load(QString url, qint64 startMs, quint64 generation) {
    // Every item starts playing by itself, also after a pause on the previous one.
    co_await _setProperty(QString::fromLatin1("pause"), kNo);
    // A stop (Back as a reconnection fires) or another open came while mpv answered.
    if (generation != _generation)
        co_return;
    QStringList args;
    args << url << QString::fromLatin1("replace") << fileOptions(url, startMs);
    const int loaded = co_await _client.load(args);
    Q_UNUSED(loaded); // a failure is reported as the state's error
}

QCoro::Task<void> DesktopPlayer::play() {
    _pausedByUser = false;
    _watchForStall();
    return _setProperty(QStringLiteral("pause"), kNo);
}

QCoro::Task<void> DesktopPlayer::pause() {
    // A paused live stream stands still on purpose.
    _pausedByUser = true;
    _stallWatch->stop();
    return _setProperty(QStringLiteral("pause"), QStringLiteral("yes"));
}

QCoro::Task<void> DesktopPlayer::seekTo(std::chrono::milliseconds position) {
    const QStringList args = QStringList() << QString::fromLatin1("seek")
                                           << QString::number(double(position.count()) / 1000.0, 'f', 3)
                                           << QString::fromLatin1("absolute");
    const int result = co_await _client.command(args);
    Q_UNUSED(result);
}

QCoro::Task<void> DesktopPlayer::stop() {
    _reconnectPolicy.cancel();
    _stallWatch->stop();
    _cutShortTimer->stop();
    _url.reset();
    ++_generation;
    const int result = co_await _client.stop();
    Q_UNUSED(result);
}

QCoro::Task<void> DesktopPlayer::setAudioTrack(int id) {
    if (!_mpvState.hasAudioTrack(id))
        co_return;
    const QString aid = QString::number(id);
    co_await _setProperty(QString::fromLatin1("aid"), aid);
}

QCoro::Task<void> DesktopPlayer::setSubtitleTrack(std::optional<int> id) {
    const QString sid = id && _mpvState.hasTextTrack(*id) ? QString::number(*id) : kNo;
    co_await _setProperty(QString::fromLatin1("sid"), sid);
}

QCoro::Task<void> DesktopPlayer::addSubtitle(SubtitleFile file) {
    if (file.path.isEmpty())
        co_return;
    _externalSubtitles.append(file.path);
    const QString language = file.lang.isEmpty() ? QString::fromLatin1("und") : file.lang;
    const QStringList command = QStringList() << QString::fromLatin1("sub-add") << file.path
                                              << QString::fromLatin1("select") << file.label << language;
    const int result = co_await _client.command(command);
    Q_UNUSED(result);
}

QCoro::Task<void> DesktopPlayer::setSubtitleDelay(std::chrono::milliseconds delay) {
    return _setProperty(QStringLiteral("sub-delay"), subDelayText(delay.count()));
}

QCoro::Task<void> DesktopPlayer::setSubtitleScale(double scale) {
    _subtitleScale = scale;
    _state();
    co_return;
}

void DesktopPlayer::_state() {
    PlaybackState state = _mpvState.state(_live);
    // A live attempt given up plays on from what it had buffered until mpv lets it go: it
    // is not playing, or "Reconnecting… (n)" would leave the screen before the next try.
    if (_live && _reconnectPolicy.waiting() && state.playing())
        state.status = PlaybackState::Status::Paused;
    state.error = _reported.error;
    state.reconnectAttempt = state.playing() ? 0 : _reported.reconnectAttempt;
    _reported = state;
    emit playbackStateChanged(_reported);
}

void DesktopPlayer::_tracks() {
    if (const std::optional<bool> visible = _mpvState.subtitleVisibilityChange())
        _client.setPropertyAsync(QStringLiteral("sub-visibility"), *visible ? QStringLiteral("yes") : kNo);
    emit tracksChanged(_mpvState.tracks(_externalSubtitles));
}

void DesktopPlayer::_onError(const QString& message) {
    if (_live) {
        _reconnect();
        return;
    }
    _fail(message);
}

void DesktopPlayer::_fail(const QString& message) {
    _reported.error = message;
    emit playbackStateChanged(_reported);
}

void DesktopPlayer::_reconnect() {
    if (!_url)
        return;
    const ReconnectPolicy::Decision decision = _reconnectPolicy.onFailure();
    switch (decision.kind) {
    case ReconnectPolicy::Decision::Retry:
        // The wait is the policy's; the reopened stream is watched again.
        _stallWatch->stop();
        // Reported as not playing: the reopen waits (see _state).
        _reported.reconnectAttempt = decision.attempt;
        _state();
        break;
    case ReconnectPolicy::Decision::GiveUp:
        _stallWatch->stop();
        _fail(tr("The channel stopped and could not reconnect."));
        break;
    case ReconnectPolicy::Decision::AlreadyWaiting:
        break;
    }
}

// From the live point, playing by itself; subtitle files, "slang" and "sub-delay" stay as they are.
void DesktopPlayer::_reopen() {
    if (!_url)
        return;
    _pausedByUser = false;
    _lastPositionMs = -1;
    _opened = false;
    _watchForStall();
    _load(*_url, 0, _generation);
}

void DesktopPlayer::_watchForStall() {
    if (_live && _url && !_pausedByUser && !_reconnectPolicy.waiting())
        _stallWatch->start(_opened ? _stallTimeout : _openTimeout);
    else
        _stallWatch->stop();
}

// The stalled attempt is given up: mpv stops it, so that nothing reports it as playing
// while the reconnection waits, and "Reconnecting… (n)" stays up until a new attempt plays.
void DesktopPlayer::_onStalled() {
    if (!_url || !_live)
        return;
    _reconnect();
    if (_reconnectPolicy.waiting())
        _client.command(QStringList() << QStringLiteral("stop"));
}

void DesktopPlayer::_reportWhileCutShort() {
    if (!_url || !_mpvState.cutShort(_live)) {
        _cutShortTimer->stop();
        return;
    }
    if (!_cutShortTimer->isActive())
        _cutShortTimer->start(_cutShortReport);
}

// Failures (also a property mpv does not accept now) are ignored.
QCoro::Task<void> DesktopPlayer::_setProperty(QString name, QString value) {
    const int result = co_await _client.setProperty(name, value);
    Q_UNUSED(result);
}

void DesktopPlayer::commandNow(const QStringList& args) {
    _client.command(args);
}

} // namespace kivo
