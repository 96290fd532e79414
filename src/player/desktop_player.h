#pragma once

#include "player/player_engine.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <unordered_map>

struct mpv_handle;
struct mpv_event;

namespace kivo {

// Carries out the player's commands over libmpv's client API and reports what
// mpv does as "state", "tracks", "reconnecting" and "error" events. Owns the
// mpv handle; mpv's notifications are drained on the UI thread.
class DesktopPlayer : public PlayerEngine {
    Q_OBJECT

public:
    struct Settings {
        bool videoOutput = true; // false: vo=null (kivo-cli, engine tests)
        bool audioOutput = true; // false: ao=null
        // A live stream is reopened after attempt × this; tests shorten it.
        std::chrono::milliseconds reconnectStep{2000};
    };

    explicit DesktopPlayer(EventSink onEvent);
    DesktopPlayer(EventSink onEvent, Settings settings);
    ~DesktopPlayer() override;

    QCoro::Task<void> open(QVariantMap arguments) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seekTo(qint64 ms) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> selectTrack(QVariantMap arguments) override;
    QCoro::Task<void> addSubtitle(QVariantMap arguments) override;
    QCoro::Task<void> setSubtitleOffset(qint64 ms) override;
    QCoro::Task<void> setSubtitleScale(double scale) override;

    double subtitleScale() const override { return _subtitleScale; }
    QString subtitleText() const override { return _subtitleText; }

    // The video surface builds its render context on this handle.
    mpv_handle* mpvHandle() const { return _mpv; }
    // Reads an mpv property synchronously; for tests and diagnostics only,
    // never on a hot path of the UI.
    QVariant propertyValue(const char* name) const;
    // Sets an mpv property as text at once (tests use "speed").
    void setPropertyNow(const char* name, const QString& value);
    // Sends an mpv command without waiting; tests use it to make the stream fail.
    void commandNow(const QStringList& args);

    // "sub-delay" as mpv receives it: seconds with at least one decimal.
    static QString subDelayText(qint64 ms);
    // The subtitle language list handed to mpv for a preferred language.
    static QString slangFor(const QString& textLang);

signals:
    // mpv has a new video frame for the render context (queued from mpv's thread).
    void videoFrameReady();

private:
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

    void _start();
    void _state();
    void _tracks();
    void _reconnect();
    void _onError(const QString& message);
    static bool _real(const QString& identity);
    QCoro::Task<void> _setProperty(QString name, QString value);

    // Everything below is how the engine talks to libmpv.
    static void _wakeup(void* context);
    void _drainEvents();
    void _handleEvent(const mpv_event& event);
    void _onPropertyChange(quint64 id, const mpv_event& event);
    void _updatePlaying();
    void _updateSubtitleVisibility();
    QCoro::Task<int> _command(QStringList args);
    struct ReplyAwaiter;
    ReplyAwaiter _reply(quint64 id);
    struct LoadWait;
    struct LoadAwaiter;
    void _setPropertyAsync(const QString& name, const QString& value);
    QCoro::Task<void> _load(QString url, qint64 startMs);
    void _cancelReconnect();
    void _finishLoads();

    EventSink _onEvent;
    Settings _settings;
    mpv_handle* _mpv = nullptr;
    bool _started = false;
    bool _live = false;
    std::optional<QString> _url;
    int _reconnectAttempts = 0;
    QTimer* _reconnectTimer = nullptr;
    QList<Track> _audioTracks;
    QList<Track> _textTracks;
    QStringList _externalSubtitles;
    double _subtitleScale = 1.0;
    // Each open makes the earlier one stale: a stale open stops after its current step.
    quint64 _openGeneration = 0;

    // Values last reported by mpv ("no value" while unavailable).
    double _timePos = 0;
    double _durationSec = 0;
    double _cacheTime = 0;
    bool _paused = false;
    bool _pausedForCache = false;
    bool _eofReached = false;
    bool _loading = false;   // between start of a file and its first frame
    bool _seeking = false;   // between a seek and playback resuming
    bool _restarted = false; // playback has begun for the current file
    bool _playingReported = false;
    QList<Track> _allTracks;
    QString _selectedAudio = QStringLiteral("no");
    QString _selectedText = QStringLiteral("no");
    QString _subtitleText;
    std::optional<bool> _subVisibility;

    std::atomic<bool> _drainQueued{false};
    quint64 _nextReplyId = 1;
    // Coroutines waiting for mpv's answer to a request, by request number.
    struct Pending {
        std::coroutine_handle<> waiter;
        int* error;
    };
    std::unordered_map<quint64, Pending> _pending;
    // Loads under way, oldest first: each is started by mpv's next start of a
    // file and finished when that file has loaded or ended.
    QList<std::shared_ptr<LoadWait>> _loads;
};

} // namespace kivo
