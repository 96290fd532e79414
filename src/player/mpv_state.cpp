#include "player/mpv_state.h"

#include "player/mpv_client.h"
#include "player/mpv_library.h"
#include "player/mpv_node.h"

#include <algorithm>
#include <utility>

namespace kivo {

namespace {

// Observed properties, dispatched by number.
enum Observed : quint64 {
    TimePos = 1,
    Duration,
    DemuxerCacheTime,
    Pause,
    PausedForCache,
    EofReached,
    TrackListProperty,
    Aid,
    Sid,
    SubText,
};

// A missing key gives false, and so does a string such as "no", which toBool() alone would turn
// into true.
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

// A property that is unavailable (while seeking or unloading) has no value: 0 or false.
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
    // data points to a char pointer, hence the extra dereference. The text is copied because mpv's
    // event data lasts only until the next mpv_wait_event.
    if (property.format == MPV_FORMAT_STRING && property.data)
        return QString::fromUtf8(*static_cast<char* const*>(property.data));
    return {};
}

// What FFmpeg and mpv log when a read in the middle of a file fails: the source's body
// ended before its declared length, the connection was reset, a read timed out.
bool isReadFailure(const QString& text) {
    static const QLatin1StringView markers[] = {
        QLatin1StringView("Stream ends prematurely"), QLatin1StringView("Connection reset"),
        QLatin1StringView("timed out"), QLatin1StringView("Input/output error")};
    for (const QLatin1StringView marker : markers)
        if (text.contains(marker, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

void MpvState::observe(MpvClient& client) {
    client.observe(TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    client.observe(Duration, "duration", MPV_FORMAT_DOUBLE);
    client.observe(DemuxerCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    client.observe(Pause, "pause", MPV_FORMAT_FLAG);
    client.observe(PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    client.observe(EofReached, "eof-reached", MPV_FORMAT_FLAG);
    client.observe(TrackListProperty, "track-list", MPV_FORMAT_NODE);
    client.observe(Aid, "aid", MPV_FORMAT_STRING);
    client.observe(Sid, "sid", MPV_FORMAT_STRING);
    client.observe(SubText, "sub-text", MPV_FORMAT_STRING);
    // Warnings and errors say why an open failed (see PlaybackFailure).
    client.requestLogMessages("warn");
}

MpvState::Change MpvState::apply(const mpv_event& event) {
    Change change;
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        return _onProperty(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
    case MPV_EVENT_LOG_MESSAGE: {
        const QString text = QString::fromUtf8(static_cast<const mpv_event_log_message*>(event.data)->text);
        _failure.noteLogLine(text);
        _readFailed = _readFailed || isReadFailure(text);
        break;
    }
    case MPV_EVENT_NONE:
        // mpv gives out log lines after the events queued with them: a failure is told
        // once the queue is empty, with the cause its lines gave.
        if (_pendingFailure)
            change.failure = _failure.message(*std::exchange(_pendingFailure, std::nullopt));
        break;
    case MPV_EVENT_START_FILE:
        _failure.reset();
        _readFailed = false;
        // mpv tells the previous file's end is gone only after this event: until then the
        // new file would show as ended, and the old length would judge its position.
        _eofReached = false;
        _durationSec = 0;
        _loading = true;
        _restarted = false;
        change.nowPlaying = _updatePlaying();
        change.state = true;
        break;
    case MPV_EVENT_SEEK:
        _seeking = true;
        change.state = true;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        _loading = false;
        _seeking = false;
        _restarted = true;
        change.nowPlaying = _updatePlaying();
        change.state = true;
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        _loading = false;
        _seeking = false;
        _restarted = false;
        change.nowPlaying = _updatePlaying();
        if (end && end->reason == MPV_END_FILE_REASON_ERROR)
            _pendingFailure = end->error;
        else
            change.state = true;
        break;
    }
    default:
        break;
    }
    return change;
}

MpvState::Change MpvState::_onProperty(quint64 id, const mpv_event_property& property) {
    Change change;
    switch (static_cast<Observed>(id)) {
    case TimePos:
        _timePos = doubleOf(property);
        change.state = true;
        break;
    case Duration:
        _durationSec = doubleOf(property);
        change.state = true;
        break;
    case DemuxerCacheTime:
        _cacheTime = doubleOf(property);
        change.state = true;
        break;
    case Pause:
        _paused = flagOf(property);
        change.nowPlaying = _updatePlaying();
        change.state = true;
        break;
    case PausedForCache:
        _pausedForCache = flagOf(property);
        change.state = true;
        break;
    case EofReached:
        _eofReached = flagOf(property);
        change.nowPlaying = _updatePlaying();
        change.reachedEnd = _eofReached;
        change.state = true;
        break;
    case TrackListProperty:
        _setTracks(property);
        change.tracks = true;
        break;
    case Aid:
    case Sid:
        change.tracks = true;
        break;
    case SubText: {
        const QString text = stringOf(property);
        change.subtitleText = text != _subtitleText;
        _subtitleText = text;
        break;
    }
    }
    return change;
}

void MpvState::_setTracks(const mpv_event_property& property) {
    // Cleared before the check, so an unavailable list leaves no tracks rather than the previous
    // ones.
    _audioTracks.clear();
    _textTracks.clear();
    if (property.format != MPV_FORMAT_NODE || !property.data)
        return;
    const QVariantList list = mpvNodeToVariant(*static_cast<const mpv_node*>(property.data)).toList();
    for (const QVariant& entry : list) {
        const QVariantMap map = entry.toMap();
        const Track track{
            .id = map.value(QStringLiteral("id")).toLongLong(),
            .type = map.value(QStringLiteral("type")).toString(),
            .title = map.value(QStringLiteral("title")).toString(),
            .language = map.value(QStringLiteral("lang")).toString(),
            .codec = map.value(QStringLiteral("codec")).toString(),
            .externalFile = map.value(QStringLiteral("external-filename")).toString(),
            .external = exactlyTrue(map.value(QStringLiteral("external"))),
            .selected = exactlyTrue(map.value(QStringLiteral("selected"))),
        };
        // Other types, such as video, are dropped, and positions count within one type: from video
        // 1, audio 1, audio 2, sub 1, the track at _audioTracks[1] has id 2.
        if (track.type == QLatin1String("audio"))
            _audioTracks.append(track);
        else if (track.type == QLatin1String("sub"))
            _textTracks.append(track);
    }
}

// True when playback has just begun or resumed.
bool MpvState::_updatePlaying() {
    // At the end mpv keeps the last frame: that is not playing.
    const bool playing = !_paused && _restarted && !_eofReached;
    // Only a change from not playing to playing returns true: with a file under way, pausing gives
    // false, unpausing true, and a repeated report of the same value false.
    if (playing == _playing)
        return false;
    _playing = playing;
    return playing;
}

bool MpvState::cutShort(bool live) const {
    if (live || !_eofReached)
        return false;
    // mpv ends a file whose source stopped (a read that timed out, a body cut off) as if
    // it were complete; only the position tells, or the failure FFmpeg logged on the way.
    return _readFailed || (_durationSec > 0 && _timePos < _durationSec * kEndShare);
}

PlaybackState MpvState::state(bool live) const {
    // A file cut short waits for data that will not come by itself: the player screen
    // treats that as a stall (it reopens the file where it stopped), never as the end.
    const bool waiting = cutShort(live);
    const auto duration = PlaybackState::Duration(qint64(_durationSec * 1000.0));
    PlaybackState state;
    state.status = !live && _eofReached && !waiting ? PlaybackState::Status::Ended
                   : _playing                       ? PlaybackState::Status::Playing
                                                    : PlaybackState::Status::Paused;
    state.position = PlaybackState::Duration(positionMs());
    state.duration = live || duration.count() < 1 ? std::nullopt : std::optional(duration);
    state.buffered = PlaybackState::Duration(qint64(_cacheTime * 1000.0));
    state.buffering = _pausedForCache || _loading || _seeking || waiting;
    state.live = live;
    return state;
}

namespace {

// mpv's id of the track in use; with secondary subtitles on, the last one listed.
std::optional<qint64> selectedId(const auto& tracks) {
    std::optional<qint64> id;
    for (const auto& track : tracks)
        if (track.selected)
            id = track.id;
    return id;
}

} // namespace

TrackList MpvState::tracks(const QStringList& added) const {
    const auto info = [](TrackInfo::Kind kind, const Track& track, std::optional<qint64> selected,
                         bool external) {
        return TrackInfo(TrackInfo::Fields{
            .id = int(track.id),
            .kind = kind,
            .label = track.title,
            .language = track.language.isEmpty() ? QStringLiteral("und") : track.language,
            .selected = selected == track.id,
            .external = external,
        });
    };
    const std::optional<qint64> audioId = selectedId(_audioTracks);
    const std::optional<qint64> textId = selectedId(_textTracks);
    TrackList list;
    for (const Track& track : _audioTracks)
        list.audio.append(info(TrackInfo::Kind::Audio, track, audioId, false));
    for (const Track& track : _textTracks)
        list.text.append(info(TrackInfo::Kind::Subtitle, track, textId,
                              track.external || added.contains(track.externalFile)));
    list.textOn = textId.has_value();
    return list;
}

bool MpvState::hasAudioTrack(qint64 id) const {
    return std::any_of(_audioTracks.begin(), _audioTracks.end(),
                       [id](const Track& track) { return track.id == id; });
}

bool MpvState::hasTextTrack(qint64 id) const {
    return std::any_of(_textTracks.begin(), _textTracks.end(),
                       [id](const Track& track) { return track.id == id; });
}

// The first call always returns a value, as an empty _subVisibility equals neither true nor false.
// Later calls return one only when the answer flips, and it is remembered at once, so a caller
// that drops the result does not get it again.
std::optional<bool> MpvState::subtitleVisibilityChange() {
    bool bitmap = false;
    for (const Track& track : std::as_const(_textTracks))
        bitmap = bitmap || (track.selected && isBitmapCodec(track.codec));
    if (_subVisibility == bitmap)
        return std::nullopt;
    _subVisibility = bitmap;
    return bitmap;
}

} // namespace kivo
