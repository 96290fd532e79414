#include "player/desktop_player.h"

#include "player/mpv_node.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <clocale>
#include <cmath>
#include "player/mpv_library.h"

namespace kivo {

// Suspends a coroutine until mpv answers the request with this number.
struct DesktopPlayer::ReplyAwaiter {
    DesktopPlayer* player;
    quint64 id;
    int error = 0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { player->_pending[id] = Pending{waiter, &error}; }
    int await_resume() const noexcept { return error; }
};

struct DesktopPlayer::LoadWait {
    bool started = false;
    bool finished = false;
    std::coroutine_handle<> waiter;
};

// Suspends a coroutine until the file it asked for has loaded (or failed).
struct DesktopPlayer::LoadAwaiter {
    std::shared_ptr<LoadWait> load;

    bool await_ready() const noexcept { return load->finished; }
    void await_suspend(std::coroutine_handle<> waiter) { load->waiter = waiter; }
    void await_resume() const noexcept {}
};

namespace {

// Observed properties, dispatched by number.
enum Observed : quint64 {
    TimePos = 1,
    Duration,
    DemuxerCacheTime,
    Pause,
    PausedForCache,
    EofReached,
    TrackList,
    Aid,
    Sid,
    SubText,
};

constexpr int maxReconnectAttempts = 6;

const QString kAuto = QStringLiteral("auto");
const QString kNo = QStringLiteral("no");

bool exactlyTrue(const QVariant& value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// Subtitle codecs that are pictures: mpv must draw these itself.
bool isBitmapCodec(const QString& codec) {
    static const QStringList bitmap{QStringLiteral("hdmv_pgs_subtitle"), QStringLiteral("dvd_subtitle"),
                                    QStringLiteral("dvb_subtitle"), QStringLiteral("xsub"),
                                    QStringLiteral("pgssub")};
    return bitmap.contains(codec);
}

double doubleOf(const mpv_event_property& property) {
    if (property.format == MPV_FORMAT_DOUBLE && property.data)
        return *static_cast<const double*>(property.data);
    return 0;
}

bool flagOf(const mpv_event_property& property) {
    if (property.format == MPV_FORMAT_FLAG && property.data)
        return *static_cast<const int*>(property.data) != 0;
    return false;
}

QString stringOf(const mpv_event_property& property) {
    if (property.format == MPV_FORMAT_STRING && property.data)
        return QString::fromUtf8(*static_cast<char* const*>(property.data));
    return {};
}

mpv_handle* createHandle(const DesktopPlayer::Settings& settings) {
    // mpv refuses to start when the decimal separator of the locale is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv().create();
    if (!handle)
        qFatal("libmpv could not be created");
    const auto option = [handle](const char* name, const char* value) {
        mpv().set_option_string(handle, name, value);
    };
    option("config", "no");
    option("terminal", "no");
    option("input-default-bindings", "no");
    option("input-vo-keyboard", "no");
    option("osc", "no");
    option("ytdl", "no");
    option("idle", "yes");
    // Keep the last frame at the end so that eof-reached is reported.
    option("keep-open", "yes");
    // Only subtitle files handed over explicitly are loaded.
    option("sub-auto", "no");
    // Text subtitles are drawn by the video surface from "sub-text".
    option("sub-visibility", "no");
    option("vo", settings.videoOutput ? "libmpv" : "null");
    if (!settings.audioOutput)
        option("ao", "null");
    option("audio-display", "no");
    if (mpv().initialize(handle) < 0)
        qFatal("libmpv could not be initialised");
    return handle;
}

} // namespace

DesktopPlayer::DesktopPlayer(EventSink onEvent) : DesktopPlayer(std::move(onEvent), Settings{}) {}

DesktopPlayer::DesktopPlayer(EventSink onEvent, Settings settings)
    : _onEvent(std::move(onEvent)), _settings(settings), _mpv(createHandle(settings)) {
    mpv().set_wakeup_callback(_mpv, &DesktopPlayer::_wakeup, this);
}

DesktopPlayer::~DesktopPlayer() {
    _cancelReconnect();
    mpv().set_wakeup_callback(_mpv, nullptr, nullptr);
    mpv().terminate_destroy(_mpv);
}

// Called by mpv on one of its own threads: only post a queued call.
void DesktopPlayer::_wakeup(void* context) {
    auto* self = static_cast<DesktopPlayer*>(context);
    if (self->_drainQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(self, &DesktopPlayer::_drainEvents, Qt::QueuedConnection);
}

void DesktopPlayer::_drainEvents() {
    _drainQueued = false;
    while (true) {
        const mpv_event* event = mpv().wait_event(_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        _handleEvent(*event);
    }
}

void DesktopPlayer::_handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        _onPropertyChange(event.reply_userdata, event);
        break;
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        const auto it = _pending.find(event.reply_userdata);
        if (it != _pending.end()) {
            const Pending pending = it->second;
            _pending.erase(it);
            *pending.error = event.error;
            pending.waiter.resume();
        }
        break;
    }
    case MPV_EVENT_START_FILE:
        for (const auto& load : std::as_const(_loads)) {
            if (!load->started) {
                load->started = true;
                break;
            }
        }
        _loading = true;
        _restarted = false;
        _updatePlaying();
        _state();
        break;
    case MPV_EVENT_SEEK:
        _seeking = true;
        _state();
        break;
    case MPV_EVENT_FILE_LOADED:
        _finishLoads();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        _loading = false;
        _seeking = false;
        _restarted = true;
        _updatePlaying();
        _state();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        _loading = false;
        _seeking = false;
        _restarted = false;
        _updatePlaying();
        if (end && end->reason == MPV_END_FILE_REASON_ERROR)
            _onError(QString::fromUtf8(mpv().error_string(end->error)));
        else
            _state();
        _finishLoads();
        break;
    }
    default:
        break;
    }
}

void DesktopPlayer::_onPropertyChange(quint64 id, const mpv_event& event) {
    const auto& property = *static_cast<const mpv_event_property*>(event.data);
    switch (static_cast<Observed>(id)) {
    case TimePos:
        _timePos = doubleOf(property);
        _state();
        break;
    case Duration:
        _durationSec = doubleOf(property);
        _state();
        break;
    case DemuxerCacheTime:
        _cacheTime = doubleOf(property);
        _state();
        break;
    case Pause:
        _paused = flagOf(property);
        _updatePlaying();
        _state();
        break;
    case PausedForCache:
        _pausedForCache = flagOf(property);
        _state();
        break;
    case EofReached:
        _eofReached = flagOf(property);
        _updatePlaying();
        if (_eofReached && _live)
            _reconnect();
        else
            _state();
        break;
    case TrackList: {
        _allTracks.clear();
        if (property.format == MPV_FORMAT_NODE && property.data) {
            const QVariantList list = mpvNodeToVariant(*static_cast<const mpv_node*>(property.data)).toList();
            for (const QVariant& entry : list) {
                const QVariantMap map = entry.toMap();
                _allTracks.append(Track{
                    .id = map.value(QStringLiteral("id")).toLongLong(),
                    .type = map.value(QStringLiteral("type")).toString(),
                    .title = map.value(QStringLiteral("title")).toString(),
                    .language = map.value(QStringLiteral("lang")).toString(),
                    .codec = map.value(QStringLiteral("codec")).toString(),
                    .externalFile = map.value(QStringLiteral("external-filename")).toString(),
                    .external = exactlyTrue(map.value(QStringLiteral("external"))),
                    .selected = exactlyTrue(map.value(QStringLiteral("selected"))),
                });
            }
        }
        _tracks();
        break;
    }
    case Aid:
        _selectedAudio = property.format == MPV_FORMAT_STRING ? stringOf(property) : kNo;
        _tracks();
        break;
    case Sid:
        _selectedText = property.format == MPV_FORMAT_STRING ? stringOf(property) : kNo;
        _tracks();
        break;
    case SubText: {
        const QString text = stringOf(property);
        if (text != _subtitleText) {
            _subtitleText = text;
            emit subtitleTextChanged();
        }
        break;
    }
    }
}

void DesktopPlayer::_start() {
    if (_started)
        return;
    _started = true;
    _setPropertyAsync(QStringLiteral("hr-seek"), QStringLiteral("no"));
    _setPropertyAsync(QStringLiteral("hr-seek-framedrop"), QStringLiteral("yes"));
    _setPropertyAsync(QStringLiteral("cache-on-disk"), QStringLiteral("no"));

    mpv().observe_property(_mpv, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv().observe_property(_mpv, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv().observe_property(_mpv, DemuxerCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv().observe_property(_mpv, Pause, "pause", MPV_FORMAT_FLAG);
    mpv().observe_property(_mpv, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv().observe_property(_mpv, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv().observe_property(_mpv, TrackList, "track-list", MPV_FORMAT_NODE);
    mpv().observe_property(_mpv, Aid, "aid", MPV_FORMAT_STRING);
    mpv().observe_property(_mpv, Sid, "sid", MPV_FORMAT_STRING);
    mpv().observe_property(_mpv, SubText, "sub-text", MPV_FORMAT_STRING);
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
QCoro::Task<void> DesktopPlayer::open(QVariantMap arguments) {
    _start();
    const quint64 generation = ++_openGeneration;
    _cancelReconnect();
    _reconnectAttempts = 0;
    _externalSubtitles.clear();
    _url = arguments.value(QString::fromLatin1("url")).toString();
    _live = exactlyTrue(arguments.value(QString::fromLatin1("isLive")));
    const qint64 start = arguments.value(QString::fromLatin1("startMs")).toLongLong();

    co_await _setProperty(QString::fromLatin1("sub-delay"), QString::fromLatin1("0"));
    if (generation != _openGeneration)
        co_return;
    const QVariant textLang = arguments.value(QString::fromLatin1("textLang"));
    const QString slang = slangFor(textLang.isValid() ? textLang.toString() : QString::fromLatin1("en"));
    co_await _setProperty(QString::fromLatin1("slang"), slang);
    if (generation != _openGeneration)
        co_return;

    const QString url = *_url;
    const qint64 from = !_live && start >= 1 ? start : 0;
    co_await _load(url, from);

    const QVariantList subtitles = arguments.value(QString::fromLatin1("subtitles")).toList();
    for (const QVariant& entry : subtitles) {
        if (generation != _openGeneration)
            co_return;
        const QVariantMap map = entry.toMap();
        const QVariant fileUrl = map.value(QString::fromLatin1("url"));
        const QVariant fileLang = map.value(QString::fromLatin1("lang"));
        QVariantMap subtitle;
        subtitle.insert(QString::fromLatin1("path"),
                        fileUrl.isValid() ? fileUrl : map.value(QString::fromLatin1("path")));
        subtitle.insert(QString::fromLatin1("lang"),
                        fileLang.isValid() ? fileLang.toString() : QString::fromLatin1("und"));
        subtitle.insert(QString::fromLatin1("label"), map.value(QString::fromLatin1("label")).toString());
        co_await addSubtitle(subtitle);
    }
    if (!subtitles.isEmpty() && generation == _openGeneration)
        co_await _setProperty(QString::fromLatin1("sid"), kAuto);
}

// Completes once mpv has loaded the file (or given up on it): subtitle files
// can only be added to a loaded file.
QCoro::Task<void> DesktopPlayer::_load(QString url, qint64 startMs) {
    // Every item starts playing by itself, also after a pause on the previous one.
    co_await _setProperty(QString::fromLatin1("pause"), kNo);
    QStringList args;
    args << QString::fromLatin1("loadfile") << url << QString::fromLatin1("replace");
    if (startMs >= 1)
        args.append(QString::fromLatin1("start=") + QString::number(double(startMs) / 1000.0, 'f', 3));
    auto load = std::make_shared<LoadWait>();
    _loads.append(load);
    const int error = co_await _command(args);
    if (error < 0) {
        _loads.removeOne(load);
        co_return;
    }
    LoadAwaiter loaded{load};
    co_await loaded;
}

void DesktopPlayer::_finishLoads() {
    QList<std::coroutine_handle<>> waiters;
    for (qsizetype i = 0; i < _loads.size();) {
        const std::shared_ptr<LoadWait> load = _loads[i];
        if (!load->started) {
            ++i;
            continue;
        }
        load->finished = true;
        if (load->waiter)
            waiters.append(load->waiter);
        _loads.removeAt(i);
    }
    for (const std::coroutine_handle<>& waiter : waiters)
        waiter.resume();
}

QCoro::Task<void> DesktopPlayer::play() {
    return _setProperty(QStringLiteral("pause"), kNo);
}

QCoro::Task<void> DesktopPlayer::pause() {
    return _setProperty(QStringLiteral("pause"), QStringLiteral("yes"));
}

QCoro::Task<void> DesktopPlayer::seekTo(qint64 ms) {
    co_await _command(QStringList() << QString::fromLatin1("seek")
                                    << QString::number(double(ms) / 1000.0, 'f', 3)
                                    << QString::fromLatin1("absolute"));
}

QCoro::Task<void> DesktopPlayer::stop() {
    _cancelReconnect();
    _url.reset();
    ++_openGeneration;
    co_await _command(QStringList() << QString::fromLatin1("stop"));
}

QCoro::Task<void> DesktopPlayer::selectTrack(QVariantMap arguments) {
    const QVariant track = arguments.value(QString::fromLatin1("track"));
    const qsizetype index = track.isValid() ? track.toLongLong() : -1;
    if (arguments.value(QString::fromLatin1("kind")).toString() == QLatin1String("audio")) {
        if (index >= 0 && index < _audioTracks.size())
            co_await _setProperty(QString::fromLatin1("aid"), QString::number(_audioTracks[index].id));
        co_return;
    }
    if (index >= 0 && index < _textTracks.size())
        co_await _setProperty(QString::fromLatin1("sid"), QString::number(_textTracks[index].id));
    else
        co_await _setProperty(QString::fromLatin1("sid"), kNo);
}

QCoro::Task<void> DesktopPlayer::addSubtitle(QVariantMap arguments) {
    const QString path = arguments.value(QString::fromLatin1("path")).toString();
    if (path.isEmpty())
        co_return;
    const QString label = arguments.value(QString::fromLatin1("label")).toString();
    const QVariant lang = arguments.value(QString::fromLatin1("lang"));
    _externalSubtitles.append(path);
    const QString language = lang.isValid() ? lang.toString() : QString::fromLatin1("und");
    const QStringList command = QStringList() << QString::fromLatin1("sub-add") << path
                                              << QString::fromLatin1("select") << label << language;
    co_await _command(command);
}

QCoro::Task<void> DesktopPlayer::setSubtitleOffset(qint64 ms) {
    return _setProperty(QStringLiteral("sub-delay"), subDelayText(ms));
}

QCoro::Task<void> DesktopPlayer::setSubtitleScale(double scale) {
    _subtitleScale = scale;
    _state();
    co_return;
}

void DesktopPlayer::_updatePlaying() {
    // At the end mpv keeps the last frame: that is not playing.
    const bool playing = !_paused && _restarted && !_eofReached;
    if (playing == _playingReported)
        return;
    _playingReported = playing;
    if (playing)
        _reconnectAttempts = 0;
}

void DesktopPlayer::_state() {
    _onEvent(QVariantMap{
        {QStringLiteral("type"), QStringLiteral("state")},
        {QStringLiteral("positionMs"), qint64(_timePos * 1000.0)},
        {QStringLiteral("durationMs"), _live ? qint64(0) : qint64(_durationSec * 1000.0)},
        {QStringLiteral("bufferedMs"), qint64(_cacheTime * 1000.0)},
        {QStringLiteral("playing"), _playingReported},
        {QStringLiteral("buffering"), _pausedForCache || _loading || _seeking},
        {QStringLiteral("ended"), !_live && _eofReached},
        {QStringLiteral("live"), _live},
    });
}

void DesktopPlayer::_tracks() {
    _audioTracks.clear();
    _textTracks.clear();
    QString selectedAudio = kNo;
    QString selectedText = kNo;
    for (const Track& track : std::as_const(_allTracks)) {
        if (track.type == QLatin1String("audio")) {
            _audioTracks.append(track);
            if (track.selected)
                selectedAudio = QString::number(track.id);
        } else if (track.type == QLatin1String("sub")) {
            _textTracks.append(track);
            if (track.selected)
                selectedText = QString::number(track.id);
        }
    }
    _updateSubtitleVisibility();

    const auto trackMap = [](int group, qsizetype index, const Track& track, const QString& selected) {
        return QVariantMap{
            {QStringLiteral("group"), group},
            {QStringLiteral("track"), int(index)},
            {QStringLiteral("label"), track.title},
            {QStringLiteral("language"), track.language.isEmpty() ? QStringLiteral("und") : track.language},
            {QStringLiteral("codec"), QString()},
            {QStringLiteral("channels"), -1},
            {QStringLiteral("selected"), QString::number(track.id) == selected},
        };
    };
    QVariantList audio;
    for (qsizetype i = 0; i < _audioTracks.size(); ++i)
        audio.append(trackMap(0, i, _audioTracks[i], selectedAudio));
    QVariantList text;
    for (qsizetype i = 0; i < _textTracks.size(); ++i) {
        QVariantMap map = trackMap(1, i, _textTracks[i], selectedText);
        map.insert(QStringLiteral("external"),
                   _textTracks[i].external || _externalSubtitles.contains(_textTracks[i].externalFile));
        text.append(map);
    }
    _onEvent(QVariantMap{
        {QStringLiteral("type"), QStringLiteral("tracks")},
        {QStringLiteral("audio"), audio},
        {QStringLiteral("text"), text},
        {QStringLiteral("textOn"), _real(selectedText)},
    });
}

// Picture subtitles (PGS, DVD) are drawn by mpv; text subtitles by the video
// surface from "sub-text", so mpv must not draw those a second time.
void DesktopPlayer::_updateSubtitleVisibility() {
    bool bitmap = false;
    for (const Track& track : std::as_const(_textTracks))
        bitmap = bitmap || (track.selected && isBitmapCodec(track.codec));
    if (_subVisibility == bitmap)
        return;
    _subVisibility = bitmap;
    _setPropertyAsync(QStringLiteral("sub-visibility"), bitmap ? QStringLiteral("yes") : kNo);
}

bool DesktopPlayer::_real(const QString& identity) {
    return identity != kAuto && identity != kNo;
}

void DesktopPlayer::_onError(const QString& message) {
    if (_live) {
        _reconnect();
        return;
    }
    _onEvent(
        QVariantMap{{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("message"), message}});
}

void DesktopPlayer::_reconnect() {
    if ((_reconnectTimer && _reconnectTimer->isActive()) || !_url)
        return;
    ++_reconnectAttempts;
    if (_reconnectAttempts > maxReconnectAttempts) {
        _onEvent(QVariantMap{
            {QStringLiteral("type"), QStringLiteral("error")},
            {QStringLiteral("message"), QStringLiteral("The channel stopped and could not reconnect.")}});
        return;
    }
    _onEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("reconnecting")},
                         {QStringLiteral("attempt"), _reconnectAttempts}});
    if (!_reconnectTimer) {
        _reconnectTimer = new QTimer(this);
        _reconnectTimer->setSingleShot(true);
        connect(_reconnectTimer, &QTimer::timeout, this, [this] {
            if (_url)
                _load(*_url, 0);
        });
    }
    _reconnectTimer->start(_settings.reconnectStep * _reconnectAttempts);
}

void DesktopPlayer::_cancelReconnect() {
    if (_reconnectTimer)
        _reconnectTimer->stop();
}

void DesktopPlayer::_setPropertyAsync(const QString& name, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    const char* data = utf8.constData();
    mpv().set_property_async(_mpv, 0, name.toUtf8().constData(), MPV_FORMAT_STRING, &data);
}

// Failures (also a property mpv does not accept now) are ignored.
QCoro::Task<void> DesktopPlayer::_setProperty(QString name, QString value) {
    const quint64 id = _nextReplyId++;
    const QByteArray utf8 = value.toUtf8();
    const char* data = utf8.constData();
    if (mpv().set_property_async(_mpv, id, name.toUtf8().constData(), MPV_FORMAT_STRING, &data) < 0)
        co_return;
    ReplyAwaiter reply = _reply(id);
    co_await reply;
}

QCoro::Task<int> DesktopPlayer::_command(QStringList args) {
    QList<QByteArray> utf8;
    for (const QString& arg : args)
        utf8.append(arg.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& arg : utf8)
        argv.push_back(arg.constData());
    argv.push_back(nullptr);
    const quint64 id = _nextReplyId++;
    const int queued = mpv().command_async(_mpv, id, argv.data());
    if (queued < 0)
        co_return queued;
    // A named awaiter: it must live in the coroutine frame while mpv answers.
    ReplyAwaiter reply = _reply(id);
    co_return co_await reply;
}

DesktopPlayer::ReplyAwaiter DesktopPlayer::_reply(quint64 id) {
    return ReplyAwaiter{this, id};
}

QVariant DesktopPlayer::propertyValue(const char* name) const {
    return MpvNode::read(_mpv, name);
}

void DesktopPlayer::setPropertyNow(const char* name, const QString& value) {
    mpv().set_property_string(_mpv, name, value.toUtf8().constData());
}

void DesktopPlayer::commandNow(const QStringList& args) {
    _command(args);
}

} // namespace kivo
