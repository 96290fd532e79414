#pragma once

#include "player/playback_state.h"
#include "player/track_info.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

// A subtitle file handed to the engine with an item, or added while it plays.
struct SubtitleFile {
    QString path; // a file on disk or a network address
    QString label;
    QString lang = QStringLiteral("und");

    friend bool operator==(const SubtitleFile&, const SubtitleFile&) = default;
};

// What to play and how.
struct PlaybackRequest {
    QString url;
    bool live = false;
    // Where a film or episode starts; a live stream always joins at its live point.
    std::chrono::milliseconds start{0};
    QList<SubtitleFile> subtitles;
    // The two-letter code of the preferred subtitle language.
    QString textLang = QStringLiteral("en");
};

// What plays the media. The desktop engine over libmpv implements it; screen tests put a
// fake engine in its place. Reports come as signals on the UI thread.
class PlayerEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~PlayerEngine() override = default;

    virtual QCoro::Task<void> open(PlaybackRequest request) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> seekTo(std::chrono::milliseconds position) = 0;
    virtual QCoro::Task<void> stop() = 0;
    // A track by the id the engine reported for it; an id it does not know changes nothing.
    virtual QCoro::Task<void> setAudioTrack(int id) = 0;
    // None, or an id the engine does not know, turns subtitles off.
    virtual QCoro::Task<void> setSubtitleTrack(std::optional<int> id) = 0;
    virtual QCoro::Task<void> addSubtitle(SubtitleFile file) = 0;
    // Subtitles are shown this much later (earlier when negative).
    virtual QCoro::Task<void> setSubtitleDelay(std::chrono::milliseconds delay) = 0;
    virtual QCoro::Task<void> setSubtitleScale(double scale) = 0;

    // Read by the video surface.
    virtual double subtitleScale() const = 0;
    // The text subtitle line on screen now (empty when none); the video surface draws it.
    virtual QString subtitleText() const { return {}; }

signals:
    // The whole playback state, each time anything of it may have moved.
    void playbackStateChanged(const kivo::PlaybackState& state);
    void tracksChanged(const kivo::TrackList& tracks);
    void subtitleTextChanged();
};

} // namespace kivo
