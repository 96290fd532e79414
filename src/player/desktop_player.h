#pragma once

#include "player/mpv_client.h"
#include "player/mpv_state.h"
#include "player/player_engine.h"
#include "player/reconnect_policy.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct mpv_handle;

namespace kivo {

// Carries out the player's commands over libmpv and reports what mpv does as the
// playback state and the track list. Made of three parts: the mpv client (handle,
// events, answers), the mapping of mpv's state to the reports, and the reconnection
// policy of live streams.
class DesktopPlayer : public PlayerEngine {
    Q_OBJECT

public:
    struct Settings {
        bool videoOutput = true; // false: vo=null (kivo-cli, engine tests)
        bool audioOutput = true; // false: ao=null
        // A live stream is reopened after attempt × this.
        std::chrono::milliseconds reconnectStep{2000};
        // A live stream whose position has not moved for this long, while nobody paused
        // it, has stalled (a source that keeps its connection open and sends nothing)
        // and is reconnected like a failed one.
        std::chrono::milliseconds stallTimeout{8000};
        // Until an attempt shows its first frame it may wait longer: opening a channel
        // takes a few requests one after the other (the playlist twice, a segment; a look
        // at the end of a stream), and a server may take up to mpv's network time-out
        // (10 s) for the first byte of each. A request that waits longer fails by itself.
        std::chrono::milliseconds openTimeout{30000};
        // A film cut short stands still, and mpv reports nothing more: its state is told
        // again this often, so that the player screen's stall check, which runs on each
        // report, gets to reopen it.
        std::chrono::milliseconds cutShortReport{1000};
        // The reconnection, the stall watch and those reports wait on timers of this
        // clock (made in that order); empty: the system's. Tests move theirs by hand.
        Clock* clock = nullptr;
    };

    DesktopPlayer();
    explicit DesktopPlayer(Settings settings);
    // Every operation still waiting for mpv completes here, doing nothing more.
    ~DesktopPlayer() override;

    QCoro::Task<void> open(PlaybackRequest request) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seekTo(std::chrono::milliseconds position) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> setAudioTrack(int id) override;
    QCoro::Task<void> setSubtitleTrack(std::optional<int> id) override;
    QCoro::Task<void> addSubtitle(SubtitleFile file) override;
    QCoro::Task<void> setSubtitleDelay(std::chrono::milliseconds delay) override;
    QCoro::Task<void> setSubtitleScale(double scale) override;

    double subtitleScale() const override { return _subtitleScale; }
    QString subtitleText() const override { return _mpvState.subtitleText(); }

    // The video surface builds its render context on this handle.
    mpv_handle* mpvHandle() const { return _client.handle(); }
    // Tests and diagnostics watch mpv's answers and what still waits for one, and ask it
    // something to be sure what it reported before has arrived.
    const MpvClient& client() const { return _client; }
    MpvClient& client() { return _client; }
    // Reads an mpv property synchronously; for tests and diagnostics only,
    // never on a hot path of the UI.
    QVariant propertyValue(const char* name) const { return _client.property(name); }
    // Sets an mpv property as text at once (tests use "speed").
    void setPropertyNow(const char* name, const QString& value) { _client.setPropertyNow(name, value); }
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
    void _start();
    void _onMpvEvent(const mpv_event& event);
    void _state();
    void _tracks();
    void _reconnect();
    void _reopen();
    void _onError(const QString& message);
    // Reports the state last reported with `message` as its error.
    void _fail(const QString& message);
    void _watchForStall();
    void _onStalled();
    void _reportWhileCutShort();
    QCoro::Task<void> _setProperty(QString name, QString value);
    QCoro::Task<void> _load(QString url, qint64 startMs, quint64 generation);

    MpvClient _client;
    MpvState _mpvState;
    ReconnectPolicy _reconnectPolicy;
    std::chrono::milliseconds _stallTimeout;
    std::chrono::milliseconds _openTimeout;
    // The attempt under way has shown its first frame.
    bool _opened = false;
    std::unique_ptr<ClockTimer> _stallWatch;
    std::chrono::milliseconds _cutShortReport;
    std::unique_ptr<ClockTimer> _cutShortTimer;
    qint64 _lastPositionMs = -1;
    bool _pausedByUser = false;
    bool _started = false;
    bool _live = false;
    std::optional<QString> _url;
    QStringList _externalSubtitles;
    double _subtitleScale = 1.0;
    // What was reported last: an error or a reconnection attempt stays in every report
    // until the next item.
    PlaybackState _reported;
    // Every open and stop starts a new generation; an operation of an older one
    // stops at its next step, so the newest open or stop wins.
    quint64 _generation = 0;
};

} // namespace kivo
