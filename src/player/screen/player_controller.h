#pragma once

#include "player/screen/hold_to_seek.h"
#include "player/screen/play_item.h"
#include "player/screen/play_request.h"
#include "player/screen/playback_rules.h"
#include "player/screen/player_control.h"
#include "player/screen/player_panels.h"
#include "state/app_state.h"
#include "base/clock.h"
#include "ui/remote_keys.h"
#include "ui/route.h"
#include "ui/screen_controller.h"

#include <QPointer>
#include <QProperty>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class KivoPlayer;

// The rules of the full-screen player: starting, resuming, saving and recovering playback,
// the end of an item and the next episode, channel changes, the control bars and every
// remote key, the panels (through PlayerPanels). The view draws what the properties say and
// hands keys, taps and the first frame here; nothing of this needs a window.
class PlayerController : public ScreenController, public RemoteKeyReceiver, public BackHandler {
    Q_OBJECT
    Q_INTERFACES(kivo::RemoteKeyReceiver kivo::BackHandler)
    QML_ELEMENT

    Q_PROPERTY(kivo::PlayRequest* request READ request WRITE setRequest NOTIFY requestChanged)
    Q_PROPERTY(kivo::PlayerPanels* panels READ panels CONSTANT)

    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString subtitleLine READ subtitleLine NOTIFY subtitleLineChanged)
    Q_PROPERTY(bool live READ live NOTIFY itemChanged)
    Q_PROPERTY(bool channelHint READ channelHint NOTIFY itemChanged)

    Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY overlayChanged)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY overlayChanged)
    Q_PROPERTY(QList<int> visibleControls READ visibleControls NOTIFY controlsChanged)
    Q_PROPERTY(int focusedControl READ focusedControl NOTIFY focusChanged)
    Q_PROPERTY(bool barFocused READ barFocused NOTIFY focusChanged)

    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged)
    Q_PROPERTY(QString audioChipText READ audioChipText NOTIFY controlsChanged)
    Q_PROPERTY(QString subtitlesChipText READ subtitlesChipText NOTIFY controlsChanged)

    Q_PROPERTY(bool scrubbing READ scrubbing NOTIFY progressChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

    Q_PROPERTY(bool hasError READ hasError NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY statusChanged)
    Q_PROPERTY(QString reconnectText READ reconnectText NOTIFY statusChanged)
    Q_PROPERTY(bool nextPromptVisible READ nextPromptVisible NOTIFY statusChanged)
    Q_PROPERTY(QString nextPromptText READ nextPromptText NOTIFY statusChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)

public:
    static constexpr std::chrono::milliseconds hideDelay{6000};
    static constexpr std::chrono::milliseconds saveInterval{15000};
    static constexpr std::chrono::milliseconds toastDuration{4000};

    explicit PlayerController(QObject* parent = nullptr);
    // Tests give their own facade and clock; the view uses the process's facade and real time.
    PlayerController(KivoPlayer& player, Clock& clock, QObject* parent = nullptr);
    // Closing: the last save (which refreshes the browsing screens), then playback stops.
    ~PlayerController() override;

    PlayRequest* request() const { return _request; }
    void setRequest(PlayRequest* request);
    PlayerPanels* panels() const { return _panels.get(); }

    // The view calls this once its first frame is on screen: playback starts then.
    Q_INVOKABLE void firstFrame();
    // The application came back to the foreground.
    Q_INVOKABLE void applicationResumed();
    // The window lost the keyboard: a held seek key will never report its release.
    Q_INVOKABLE void keyboardLost();

    bool remoteKey(RemoteKey key, KeyPhase phase) override;
    // Back from the remote or the navigator: true when the screen dealt with it itself,
    // false when the route should close.
    Q_INVOKABLE bool back();
    bool handleBack() override { return back(); }

    // Pointer and touch.
    Q_INVOKABLE void tapVideo();
    Q_INVOKABLE void doubleTapVideo(double xFraction);
    Q_INVOKABLE void tapProgress(double fraction);
    Q_INVOKABLE void activateControl(kivo::PlayerControl::Control control);
    // The top bar's back arrow.
    Q_INVOKABLE void close();
    // A tap on the next-episode prompt.
    Q_INVOKABLE void playNextEpisode() { _playNext(); }

    const PlayItem& item() const { return _item; }
    qsizetype index() const { return _index; }
    qsizetype channelIndex() const { return _channelIndex; }
    int stallRestarts() const { return _stall.restarts(); }
    bool hasNext() const;
    KivoPlayer& player() const { return *_player; }
    Clock& clock() const { return *_clock; }

    QString title() const { return _item.title; }
    QString subtitleLine() const { return _subtitleLine; }
    bool live() const { return _item.isLive(); }
    bool channelHint() const { return live() && !_channels.isEmpty(); }
    bool overlayVisible() const { return _overlayVisible; }
    bool controlsShown() const;
    QList<int> visibleControls() const;
    int focusedControl() const { return _focusedControl; }
    bool barFocused() const;
    bool favorite() const;
    QString audioChipText() const;
    QString subtitlesChipText() const;
    bool scrubbing() const { return _scrub.target().has_value(); }
    QString positionText() const;
    QString remainingText() const;
    double progress() const;
    bool hasError() const;
    QString errorText() const;
    bool busy() const;
    QString reconnectText() const;
    bool nextPromptVisible() const;
    QString nextPromptText() const;
    QString toast() const { return _toast; }

    // For the panels.
    void say(const QString& text);
    void showOverlay(bool focusButtons = true);
    void armHide();
    void hideOverlay();
    void cancelHide();
    bool open() const { return !_closing; }
    // The user chose a subtitle track (or none) in the panel: that choice stays for the item.
    void subtitlesChosen() { _subtitlesChosen = true; }

signals:
    void requestChanged();
    void itemChanged();
    void subtitleLineChanged();
    void overlayChanged();
    void controlsChanged();
    void focusChanged();
    void favoriteChanged();
    void progressChanged();
    void statusChanged();
    void toastChanged();
    // The screen wants to close (Back with nothing else to close, the back arrow, the end
    // of the last item); the view pops its route.
    void closeRequested();

protected:
    void followState() override;

private:
    void _onPlayer();
    QCoro::Task<void> _start(PlayItem item, std::chrono::milliseconds start);
    void _startDetached(PlayItem item, std::chrono::milliseconds start);
    QCoro::Task<void> _awaitPendingList(QFuture<QList<PlayItem>> pending);
    void _checkStall();
    void _onEnded();
    void _playNext();
    void _zap(int delta);
    void _saveProgress(bool notify = false);
    void _toggleFavorite();
    bool _canFavorite() const;
    void _refreshSubtitleLine();
    void _preferSubtitleLanguage();
    // Notifies the groups of properties whose values moved since the view was last told.
    void _notifyMoved();
    void _setFocusedControl(int node);
    void _moveControlFocus(int step);
    void _scrubStart(RemoteKey key);
    void _scrubTick();
    void _scrubEnd();
    // A relative seek from the buttons, the double tap or a short press.
    void _seekBy(std::chrono::milliseconds delta);
    bool _onRootKey(RemoteKey key, KeyPhase phase);
    bool _panelKey(RemoteKey key, KeyPhase phase);
    void _runControl(int node);
    std::chrono::milliseconds _shownPosition() const;
    playback::StallWatch::Facts _facts() const;

    KivoPlayer* _player;
    Clock* _clock;
    QPointer<PlayRequest> _request;
    std::unique_ptr<PlayerPanels> _panels;

    PlayItem _item;
    QList<LiveChannelItem> _channels;
    qsizetype _channelIndex = 0;
    QList<PlayItem> _list;
    qsizetype _index = 0;
    std::chrono::milliseconds _startAt{0};
    bool _started = false;
    bool _closing = false;
    bool _endHandled = false;
    quint64 _startGeneration = 0; // the latest _start, so that an earlier one's open does not count
    // Why a portal gave no address for the item (its create_link failed); shown as the
    // player's error until the next item starts.
    std::optional<QString> _linkFailure;
    bool _autoFetched = false;
    bool _subtitlesChosen = false;
    playback::StallWatch _stall;

    bool _overlayVisible = true;
    int _focusedControl = -1; // -1: the screen itself holds the focus
    bool _okDown = false;     // OK went down on the focused control
    QString _toast;
    QString _subtitleLine;
    HoldToSeek _scrub;
    std::optional<RemoteKey> _scrubKey;
    // What the view was last told of each group of properties, so that a position tick
    // notifies only the groups that moved; each group's signal goes out through
    // signalOnChange.
    struct ShownProgress {
        QString position;
        QString remaining;
        double progress = 0;
        bool scrubbing = false;
        friend bool operator==(const ShownProgress&, const ShownProgress&) = default;
    };
    struct ShownStatus {
        bool hasError = false;
        QString errorText;
        bool busy = false;
        QString reconnectText;
        bool nextPromptVisible = false;
        QString nextPromptText;
        friend bool operator==(const ShownStatus&, const ShownStatus&) = default;
    };
    struct ShownControls {
        QList<int> visible;
        QString audioChip;
        QString subtitlesChip;
        friend bool operator==(const ShownControls&, const ShownControls&) = default;
    };
    // None until the view was first told.
    Q_OBJECT_BINDABLE_PROPERTY(PlayerController, std::optional<ShownProgress>, _shownProgress)
    Q_OBJECT_BINDABLE_PROPERTY(PlayerController, std::optional<ShownStatus>, _shownStatus)
    Q_OBJECT_BINDABLE_PROPERTY(PlayerController, std::optional<ShownControls>, _shownControls)
    std::vector<QPropertyNotifier> _shownNotifiers;

    std::unique_ptr<ClockTimer> _hideTimer;
    std::unique_ptr<ClockTimer> _saveTimer;
    std::unique_ptr<ClockTimer> _toastTimer;
    std::unique_ptr<ClockTimer> _scrubTimer;
    QMetaObject::Connection _playerConnection;
    QList<QMetaObject::Connection> _trackConnections;
};

} // namespace kivo
