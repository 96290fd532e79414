#pragma once

#include "player/playback_failure.h"
#include "player/playback_state.h"
#include "player/track_info.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <mpv/client.h>
#include <optional>

namespace kivo {

class MpvClient;

// What mpv last reported about the open file, and the playback state and track
// list the engine reports from it. mpv's values change only when mpv
// reports a change; the engine never asks mpv for them on the way.
class MpvState {
public:
    // What one mpv event changed, for the engine to act on.
    struct Change {
        bool state = false;      // the reported playback state is out of date
        bool tracks = false;     // the reported track list is out of date
        bool nowPlaying = false; // playback has just begun or resumed
        bool reachedEnd = false; // mpv is at the end of the file
        bool subtitleText = false;
        std::optional<QString> failure; // the file ended with this error
    };

    // Asks mpv to report every property this class reads.
    static void observe(MpvClient& client);

    Change apply(const mpv_event& event);

    // `live`: the open item is a live stream, which has no length and no end.
    // Without the error and the reconnection attempt, which are the engine's.
    PlaybackState state(bool live) const;
    // mpv is at the end of a film or episode that did not play to its end: a read failed
    // on the way, or the end came before 98 % of the known length. That is a stall.
    bool cutShort(bool live) const;
    // The share of a known length before which an end of file is no end.
    static constexpr double kEndShare = 0.98;
    // `added`: the subtitle files handed over since the item was opened.
    TrackList tracks(const QStringList& added) const;

    // Whether mpv last reported an audio or subtitle track with this id.
    bool hasAudioTrack(qint64 id) const;
    bool hasTextTrack(qint64 id) const;

    // The "sub-visibility" mpv needs when it changed since last asked: mpv draws
    // picture subtitles (PGS, DVD); text subtitles are drawn by the video surface.
    std::optional<bool> subtitleVisibilityChange();

    const QString& subtitleText() const { return _subtitleText; }
    qint64 positionMs() const { return qint64(_timePos * 1000.0); }

private:
    PlaybackFailure _failure;
    // mpv's error code for a file that failed, told at the next MPV_EVENT_NONE.
    std::optional<int> _pendingFailure;
    struct Track {
        qint64 id = 0;
        QString type;
        QString title;
        QString language;
        QString codec;
        QString externalFile;
        bool external = false;
        bool selected = false;
    };

    Change _onProperty(quint64 id, const mpv_event_property& property);
    void _setTracks(const mpv_event_property& property);
    bool _updatePlaying();

    double _timePos = 0;
    double _durationSec = 0;
    double _cacheTime = 0;
    bool _paused = false;
    bool _pausedForCache = false;
    bool _eofReached = false;
    bool _readFailed = false; // FFmpeg logged a failed read since the file started
    bool _loading = false;    // between start of a file and its first frame
    bool _seeking = false;    // between a seek and playback resuming
    bool _restarted = false;  // playback has begun for the current file
    bool _playing = false;
    QList<Track> _audioTracks;
    QList<Track> _textTracks;
    QString _subtitleText;
    std::optional<bool> _subVisibility;
};

} // namespace kivo
