#pragma once

#include "player/player_engine.h"
#include "player/track_info.h"
#include "player/tracks_model.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace kivo {

// The one object through which the player screen controls playback and learns what the
// engine does. Each report of the engine updates the fields below at once; each field has
// its own signal, sent only when its value changed and only once the whole report is in,
// so that a position tick re-evaluates only what binds to the position and nothing sees
// half of a report. changed() follows every report all the same.
class KivoPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionMsChanged)
    Q_PROPERTY(QVariant durationMs READ durationMsValue NOTIFY durationMsChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)
    Q_PROPERTY(kivo::TracksModel* audioTracks READ audioTrackModel NOTIFY audioTracksChanged)
    Q_PROPERTY(kivo::TracksModel* textTracks READ textTrackModel NOTIFY textTracksChanged)
    Q_PROPERTY(bool textOn READ textOn NOTIFY textOnChanged)
    Q_PROPERTY(QVariant error READ errorValue NOTIFY errorChanged)
    Q_PROPERTY(int reconnectAttempt READ reconnectAttempt NOTIFY reconnectAttemptChanged)

public:
    using Duration = std::chrono::milliseconds;
    using EngineFactory = std::function<std::unique_ptr<PlayerEngine>()>;

    // The facade of this process, created on first use.
    static KivoPlayer& instance();
    static KivoPlayer* create(QQmlEngine*, QJSEngine*);

    // Chooses how the engine is made; call before the engine is first used.
    // kivo-cli uses it for an engine without video or audio output, screen
    // tests for a fake engine. Without it the desktop engine is made.
    static void setEngineFactory(EngineFactory factory);

    // The engine that carries out every command, created on first use.
    PlayerEngine* engine();

    Duration position() const { return _position.value(); }
    std::optional<Duration> duration() const { return _duration.value(); }
    bool playing() const { return _playing.value(); }
    bool buffering() const { return _buffering.value(); }
    bool ended() const { return _ended.value(); }
    const QList<TrackInfo>& audioTracks() const { return _audioTracks.value(); }
    const QList<TrackInfo>& textTracks() const { return _textTracks.value(); }
    bool textOn() const { return _textOn.value(); }
    std::optional<QString> error() const { return _error.value(); }
    int reconnectAttempt() const { return _reconnectAttempt.value(); }

    qint64 positionMs() const { return position().count(); }
    TracksModel* audioTrackModel() { return &_audioModel; }
    TracksModel* textTrackModel() { return &_textModel; }

    QCoro::Task<void> open(PlaybackRequest request);
    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> togglePlay();
    QCoro::Task<void> seekTo(Duration target);
    QCoro::Task<void> seekBy(Duration delta);
    QCoro::Task<void> stop();
    QCoro::Task<void> selectAudio(TrackInfo track);
    // None turns subtitles off.
    QCoro::Task<void> selectText(std::optional<TrackInfo> track);
    QCoro::Task<void> addSubtitle(SubtitleFile file);
    QCoro::Task<void> setSubtitleOffset(Duration offset);
    QCoro::Task<void> setSubtitleScale(double scale);

signals:
    // Each only when its field's value changed, after the whole report is in; before
    // the report's own signal and changed().
    void positionMsChanged();
    void durationMsChanged();
    void playingChanged();
    void bufferingChanged();
    void endedChanged();
    void audioTracksChanged();
    void textTracksChanged();
    void textOnChanged();
    void errorChanged();
    void reconnectAttemptChanged();
    // After every report and every change made by open and seekTo, whether or not a
    // value changed.
    void changed();
    // The report just applied, before changed(); kivo-cli prints these.
    void stateReported(const kivo::PlaybackState& state);
    void tracksReported(const kivo::TrackList& tracks);

private:
    KivoPlayer();

    void _onState(const PlaybackState& state);
    void _onTracks(const TrackList& tracks);

    QVariant durationMsValue() const;
    QVariant errorValue() const;

    std::unique_ptr<PlayerEngine> _engine;
    TracksModel _audioModel;
    TracksModel _textModel;
    // Their signals go out through signalOnChange, once a whole report is in.
    Q_OBJECT_BINDABLE_PROPERTY(KivoPlayer, Duration, _position)
    Q_OBJECT_BINDABLE_PROPERTY(KivoPlayer, std::optional<Duration>, _duration)
    Q_OBJECT_BINDABLE_PROPERTY(KivoPlayer, bool, _playing)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(KivoPlayer, bool, _buffering, true)
    Q_OBJECT_BINDABLE_PROPERTY(KivoPlayer, bool, _ended)
    Q_OBJECT_BINDABLE_PROPERTY(KivoPlayer, QList<TrackInfo>, _audioTracks)
    Q_OBJECT_BINDABLE_PROPERTY(KivoPlayer, QList<TrackInfo>, _textTracks)
    Q_OBJECT_BINDABLE_PROPERTY(KivoPlayer, bool, _textOn)
    Q_OBJECT_BINDABLE_PROPERTY(KivoPlayer, std::optional<QString>, _error)
    Q_OBJECT_BINDABLE_PROPERTY(KivoPlayer, int, _reconnectAttempt)
    std::vector<QPropertyNotifier> _notifiers;
};

} // namespace kivo
