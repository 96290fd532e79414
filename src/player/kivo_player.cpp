/*
 * Turns playback commands into named calls on one engine, and the engine's event maps into fields
 * QML can bind to. Commands go through _call, which gets the engine from desktop() and awaits the
 * matching method; the engine reports back through its sink, which leads to _onEvent. That method,
 * open and seekTo change fields through assign, gather one bit per real change and let _notify
 * send the signals before changed().
 */
#include "player/kivo_player.h"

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

// Strict on type: a missing key, the number 1 or the string "true" all count as false.
bool exactlyTrue(const QVariant& value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

qint64 wholeMs(const QVariant& value) {
    return static_cast<qint64>(value.toDouble());
}

QList<TrackInfo> tracksFrom(const QVariant& list) {
    QList<TrackInfo> tracks;
    for (const QVariant& entry : list.toList())
        tracks.append(TrackInfo::fromMap(entry.toMap()));
    return tracks;
}

// Stores the value; gives `bit` when it differed from the old one, else 0.
template <typename T> unsigned assign(T& field, T value, unsigned bit) {
    // T is deduced from both field and value, so callers must pass the field's exact type, such as
    // an empty optional of that type rather than std::nullopt.
    if (field == value)
        return 0;
    field = std::move(value);
    return bit;
}

QVariantList asVariants(const QList<TrackInfo>& tracks) {
    QVariantList list;
    list.reserve(tracks.size());
    for (const TrackInfo& track : tracks)
        list.append(QVariant::fromValue(track));
    return list;
}

} // namespace

KivoPlayer::KivoPlayer() = default;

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

bool KivoPlayer::native() {
    // Evaluated once; on the desktop there is only the libmpv engine.
    static const bool value = false;
    return value;
}

PlayerEngine* KivoPlayer::desktop() {
    if (!_desktop) {
        PlayerEngine::EventSink sink = [this](const QVariant& event) { _onEvent(event); };
        if (engineFactory())
            _desktop = engineFactory()(std::move(sink));
        else
            _desktop = std::make_unique<DesktopPlayer>(std::move(sink));
    }
    return _desktop.get();
}

// Picks the engine method by name and completes when that method's task does. Name and arguments
// are taken by value because the coroutine may outlive the caller's copies. Names and keys must
// match what the public methods write; an unknown name matches no branch and completes without a
// command.
QCoro::Task<void> KivoPlayer::_call(QString name, QVariantMap arguments) {
    (void)native();
    PlayerEngine* engine = desktop();
    if (name == QLatin1String("open"))
        co_await engine->open(std::move(arguments));
    else if (name == QLatin1String("play"))
        co_await engine->play();
    else if (name == QLatin1String("pause"))
        co_await engine->pause();
    else if (name == QLatin1String("seekTo"))
        co_await engine->seekTo(wholeMs(arguments.value(QStringLiteral("ms"))));
    else if (name == QLatin1String("stop"))
        co_await engine->stop();
    else if (name == QLatin1String("selectTrack"))
        co_await engine->selectTrack(std::move(arguments));
    else if (name == QLatin1String("addSubtitle"))
        co_await engine->addSubtitle(std::move(arguments));
    else if (name == QLatin1String("setSubtitleOffset"))
        co_await engine->setSubtitleOffset(wholeMs(arguments.value(QStringLiteral("ms"))));
    else if (name == QLatin1String("setSubtitleScale"))
        co_await engine->setSubtitleScale(arguments.value(QStringLiteral("scale")).toDouble());
}

// Resets the fields before asking the engine, so the screen drops the previous error, tracks and
// duration at once. QCoro tasks start running when called, so this part is done even if the caller
// never awaits the task.
QCoro::Task<void> KivoPlayer::open(QString url, bool isLive, Duration start, QList<QVariantMap> subtitles,
                                   QString textLang) {
    unsigned fields = 0;
    fields |= assign(_error, std::optional<QString>(), ErrorField);
    fields |= assign(_ended, false, EndedField);
    fields |= assign(_buffering, true, BufferingField);
    fields |= assign(_playing, false, PlayingField);
    fields |= assign(_position, start, PositionField);
    fields |= assign(_duration, std::optional<Duration>(), DurationField);
    fields |= assign(_reconnectAttempt, 0, ReconnectAttemptField);
    fields |= assign(_audioTracks, QList<TrackInfo>(), AudioTracksField);
    fields |= assign(_textTracks, QList<TrackInfo>(), TextTracksField);
    // On a fresh player with start 0 each value equals its default, so fields is 0 and only
    // changed() goes out. Had just the position (42000 before) and buffering (false before)
    // differed, fields would be 1 | 8 = 9 and those two signals would come first.
    _notify(fields);
    emit changed();

    QVariantList subtitleList;
    for (const QVariantMap& entry : subtitles)
        subtitleList.append(entry);
    // Built step by step: g++ 12 rejects a braced map of string literals inside a coroutine.
    QVariantMap arguments;
    arguments.insert(QStringLiteral("url"), url);
    arguments.insert(QStringLiteral("isLive"), isLive);
    arguments.insert(QStringLiteral("startMs"), qint64(start.count()));
    arguments.insert(QStringLiteral("subtitles"), subtitleList);
    arguments.insert(QStringLiteral("textLang"), textLang);
    arguments.insert(QStringLiteral("headers"), QVariantMap());
    co_await _call(QStringLiteral("open"), arguments);
}

QCoro::Task<void> KivoPlayer::play() {
    return _call(QStringLiteral("play"));
}

QCoro::Task<void> KivoPlayer::pause() {
    return _call(QStringLiteral("pause"));
}

QCoro::Task<void> KivoPlayer::togglePlay() {
    // Goes by the last reported state: play() and pause() leave _playing alone, so until a state
    // event changes it, a second call picks the same command again.
    return _playing ? pause() : play();
}

QCoro::Task<void> KivoPlayer::seekTo(Duration target) {
    // Shows the target at once; the next state event replaces it with the engine's own position.
    // Repeated seekBy calls therefore add up: two steps of +10000 from 5000 reach 25000 even if no
    // event comes between them.
    _notify(assign(_position, target, PositionField));
    emit changed();
    return _call(QStringLiteral("seekTo"), {{QStringLiteral("ms"), qint64(target.count())}});
}

QCoro::Task<void> KivoPlayer::seekBy(Duration delta) {
    // With a duration of 60000, a step of +10000 from 55000 gives 65000, which is past the end and
    // becomes 59000; a step of -10000 from 4000 becomes 0. While the duration is unknown there is
    // no upper limit.
    Duration target = _position + delta;
    if (target < Duration::zero())
        target = Duration::zero();
    if (_duration && target > *_duration)
        target = *_duration - std::chrono::seconds(1);
    return seekTo(target);
}

QCoro::Task<void> KivoPlayer::stop() {
    return _call(QStringLiteral("stop"));
}

QCoro::Task<void> KivoPlayer::selectAudio(TrackInfo track) {
    return _call(QStringLiteral("selectTrack"), {{QStringLiteral("kind"), QStringLiteral("audio")},
                                                 {QStringLiteral("group"), track.group()},
                                                 {QStringLiteral("track"), track.track()}});
}

QCoro::Task<void> KivoPlayer::selectText(std::optional<TrackInfo> track) {
    return _call(QStringLiteral("selectTrack"), {{QStringLiteral("kind"), QStringLiteral("text")},
                                                 {QStringLiteral("group"), track ? track->group() : -1},
                                                 {QStringLiteral("track"), track ? track->track() : -1}});
}

QCoro::Task<void> KivoPlayer::addSubtitle(QString path, QString label, QString lang) {
    return _call(
        QStringLiteral("addSubtitle"),
        {{QStringLiteral("path"), path}, {QStringLiteral("lang"), lang}, {QStringLiteral("label"), label}});
}

QCoro::Task<void> KivoPlayer::setSubtitleOffset(int ms) {
    return _call(QStringLiteral("setSubtitleOffset"), {{QStringLiteral("ms"), ms}});
}

QCoro::Task<void> KivoPlayer::setSubtitleScale(double scale) {
    return _call(QStringLiteral("setSubtitleScale"), {{QStringLiteral("scale"), scale}});
}

void KivoPlayer::_onEvent(const QVariant& event) {
    // Anything but a map is dropped without a signal. A map of unknown type changes no field, yet
    // eventApplied and changed() still go out.
    if (event.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = event.toMap();
    const QString type = map.value(QStringLiteral("type")).toString();
    unsigned fields = 0;
    if (type == QLatin1String("state")) {
        fields |=
            assign(_position, Duration(wholeMs(map.value(QStringLiteral("positionMs")))), PositionField);
        const QVariant durationMs = map.value(QStringLiteral("durationMs"));
        // Below 1 ms, which includes a missing key read as 0, the duration counts as unknown: 0.5
        // gives none, 1500.7 gives 1500 ms.
        const std::optional<Duration> duration =
            durationMs.toDouble() < 1 ? std::nullopt : std::optional<Duration>(Duration(wholeMs(durationMs)));
        fields |= assign(_duration, duration, DurationField);
        fields |= assign(_playing, exactlyTrue(map.value(QStringLiteral("playing"))), PlayingField);
        fields |= assign(_buffering, exactlyTrue(map.value(QStringLiteral("buffering"))), BufferingField);
        fields |= assign(_ended, exactlyTrue(map.value(QStringLiteral("ended"))), EndedField);
        // Must follow the assignment to _playing, since it tests the new value: once playback
        // runs, the attempt count returns to 0.
        if (_playing)
            fields |= assign(_reconnectAttempt, 0, ReconnectAttemptField);
    } else if (type == QLatin1String("tracks")) {
        fields |= assign(_audioTracks, tracksFrom(map.value(QStringLiteral("audio"))), AudioTracksField);
        fields |= assign(_textTracks, tracksFrom(map.value(QStringLiteral("text"))), TextTracksField);
        fields |= assign(_textOn, exactlyTrue(map.value(QStringLiteral("textOn"))), TextOnField);
    } else if (type == QLatin1String("reconnecting")) {
        const int attempt = static_cast<int>(map.value(QStringLiteral("attempt")).toDouble());
        fields |= assign(_reconnectAttempt, attempt, ReconnectAttemptField);
    } else if (type == QLatin1String("error")) {
        const std::optional<QString> error = map.value(QStringLiteral("message")).toString();
        // Stays set through later state events; open is what clears it.
        fields |= assign(_error, error, ErrorField);
    }
    _notify(fields);
    emit eventApplied(map);
    emit changed();
}

void KivoPlayer::_notify(unsigned fields) {
    // Callers store all their values before calling this, so a slot that reads another property
    // sees the new state, not a mix of old and new.
    if (fields & PositionField)
        emit positionMsChanged();
    if (fields & DurationField)
        emit durationMsChanged();
    if (fields & PlayingField)
        emit playingChanged();
    if (fields & BufferingField)
        emit bufferingChanged();
    if (fields & EndedField)
        emit endedChanged();
    if (fields & AudioTracksField)
        emit audioTracksChanged();
    if (fields & TextTracksField)
        emit textTracksChanged();
    if (fields & TextOnField)
        emit textOnChanged();
    if (fields & ErrorField)
        emit errorChanged();
    if (fields & ReconnectAttemptField)
        emit reconnectAttemptChanged();
}

QVariant KivoPlayer::durationMsValue() const {
    // An invalid QVariant reaches QML as undefined, which tells an unknown duration apart from 0.
    return _duration ? QVariant(qint64(_duration->count())) : QVariant();
}

QVariant KivoPlayer::errorValue() const {
    return _error ? QVariant(*_error) : QVariant();
}

QVariantList KivoPlayer::audioTrackList() const {
    return asVariants(_audioTracks);
}

QVariantList KivoPlayer::textTrackList() const {
    return asVariants(_textTracks);
}

} // namespace kivo
