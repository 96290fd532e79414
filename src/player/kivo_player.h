#pragma once

#include "player/player_engine.h"
#include "player/track_info.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

// The one object through which the player screen controls playback and learns
// what the engine does. Commands go to the engine as named argument maps; the
// engine's event maps update the fields below. Each field has its own signal,
// sent only when its value changed, so that a position tick re-evaluates only
// what binds to the position; changed() follows every event all the same.
class KivoPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionMsChanged)
    Q_PROPERTY(QVariant durationMs READ durationMsValue NOTIFY durationMsChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)
    Q_PROPERTY(QVariantList audioTracks READ audioTrackList NOTIFY audioTracksChanged)
    Q_PROPERTY(QVariantList textTracks READ textTrackList NOTIFY textTracksChanged)
    Q_PROPERTY(bool textOn READ textOn NOTIFY textOnChanged)
    Q_PROPERTY(QVariant error READ errorValue NOTIFY errorChanged)
    Q_PROPERTY(int reconnectAttempt READ reconnectAttempt NOTIFY reconnectAttemptChanged)

public:
    using Duration = std::chrono::milliseconds;
    using EngineFactory = std::function<std::unique_ptr<PlayerEngine>(PlayerEngine::EventSink)>;

    // The facade of this process, created on first use.
    static KivoPlayer& instance();
    static KivoPlayer* create(QQmlEngine*, QJSEngine*);

    // Chooses how the engine is made; call before the engine is first used.
    // kivo-cli uses it for an engine without video or audio output, screen
    // tests for a fake engine. Without it the desktop engine is made.
    static void setEngineFactory(EngineFactory factory);

    // The engine that carries out every command, created on first use.
    PlayerEngine* desktop();
    // Which kind of engine the platform would prefer; every command still goes
    // to the desktop engine.
    static bool native();

    Duration position() const { return _position; }
    std::optional<Duration> duration() const { return _duration; }
    bool playing() const { return _playing; }
    bool buffering() const { return _buffering; }
    bool ended() const { return _ended; }
    const QList<TrackInfo>& audioTracks() const { return _audioTracks; }
    const QList<TrackInfo>& textTracks() const { return _textTracks; }
    bool textOn() const { return _textOn; }
    const std::optional<QString>& error() const { return _error; }
    int reconnectAttempt() const { return _reconnectAttempt; }

    qint64 positionMs() const { return _position.count(); }

    QCoro::Task<void> open(QString url, bool isLive, Duration start, QList<QVariantMap> subtitles,
                           QString textLang);
    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> togglePlay();
    QCoro::Task<void> seekTo(Duration target);
    QCoro::Task<void> seekBy(Duration delta);
    QCoro::Task<void> stop();
    QCoro::Task<void> selectAudio(TrackInfo track);
    QCoro::Task<void> selectText(std::optional<TrackInfo> track);
    QCoro::Task<void> addSubtitle(QString path, QString label, QString lang);
    QCoro::Task<void> setSubtitleOffset(int ms);
    QCoro::Task<void> setSubtitleScale(double scale);

signals:
    // Each only when its field's value changed; before eventApplied and changed.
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
    // After every event map and every change made by open and seekTo, whether
    // or not a value changed.
    void changed();
    // The event map just applied, before changed(); kivo-cli prints these.
    void eventApplied(const QVariantMap& event);

private:
    // One bit per observable field, to notify only those that changed.
    enum Field : unsigned {
        PositionField = 1u << 0,
        DurationField = 1u << 1,
        PlayingField = 1u << 2,
        BufferingField = 1u << 3,
        EndedField = 1u << 4,
        AudioTracksField = 1u << 5,
        TextTracksField = 1u << 6,
        TextOnField = 1u << 7,
        ErrorField = 1u << 8,
        ReconnectAttemptField = 1u << 9,
    };

    KivoPlayer();

    void _notify(unsigned fields);

    QCoro::Task<void> _call(QString name, QVariantMap arguments = {});
    // Where the engine delivers its events, on the UI thread.
    void _onEvent(const QVariant& event);

    QVariant durationMsValue() const;
    QVariant errorValue() const;
    QVariantList audioTrackList() const;
    QVariantList textTrackList() const;

    std::unique_ptr<PlayerEngine> _desktop;
    Duration _position{0};
    std::optional<Duration> _duration;
    bool _playing = false;
    bool _buffering = true;
    bool _ended = false;
    QList<TrackInfo> _audioTracks;
    QList<TrackInfo> _textTracks;
    bool _textOn = false;
    std::optional<QString> _error;
    int _reconnectAttempt = 0;
};

} // namespace kivo
