#pragma once

#include "data/iptv_models.h"
#include "subtitles/subtitle_models.h"
#include "base/clock.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

class PlayerController;
class TrackInfo;

// The panels at the right of the player: subtitles (tracks, timing, size, the online search
// and the automatic download switch), audio tracks, and the online results. As a model its
// rows are the open panel's rows; the automatic subtitle fetch of a film lives here too.
class PlayerPanels : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The player screen owns its panels.")
    Q_PROPERTY(Panel panel READ panel NOTIFY panelChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY panelChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY panelChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY panelChanged)
    Q_PROPERTY(QString message READ message NOTIFY panelChanged)
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY focusedRowChanged)

public:
    enum class Panel { None, Subtitles, Audio, OnlineResults };
    Q_ENUM(Panel)
    enum Role { TextRole = Qt::UserRole + 1, DetailRole, CheckedRole, IsSwitchRole, SwitchOnRole };
    // Rows past this many cannot be reached with Up and Down (only with the pointer).
    static constexpr int maxFocusableRows = 40;
    static constexpr std::chrono::milliseconds offsetDelay{150};
    static constexpr int maxResults = 12;

    explicit PlayerPanels(PlayerController& screen);
    ~PlayerPanels() override;

    Panel panel() const { return _panel; }
    bool isOpen() const { return _panel != Panel::None; }
    QString heading() const;
    bool searching() const { return _searching; }
    QString message() const;
    int focusedRow() const { return _focusedRow; }
    const QList<OnlineSubtitleResult>& results() const { return _results; }
    QStringList rowTexts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void openPanel(Panel panel);
    // Closes the panel and shows the bars with the play button focused.
    void closePanel();
    // Closes the panel without touching the bars (the bars are being hidden).
    void dismiss();
    // Back inside a panel: the results go back to the subtitles panel; the others close.
    void back();
    // Tracks, preferences or the favourite changed: the rows follow.
    void rebuild();
    // Up and Down among the rows; false when no panel is open.
    void moveFocus(int step);
    void activateFocused();
    Q_INVOKABLE void activateRow(int row);

    // A new item starts: timing back to zero, old results dropped.
    void resetForItem();
    void moveSubtitles(int deltaMs);
    QCoro::Task<void> searchOnline();
    QCoro::Task<bool> useOnline(OnlineSubtitleResult result, bool closeAfter);
    // Once per film or episode, when playback has reached 1 s with the automatic download on.
    QCoro::Task<void> autoFetch(std::optional<QFuture<QList<SubtitleSource>>> pending);
    QCoro::Task<bool> downloadFirst(QString lang);
    bool hasEmbedded(const QString& lang) const;

signals:
    void panelChanged();
    void focusedRowChanged();

private:
    struct Row {
        QString text;
        QString detail;
        bool checked = false;
        bool isSwitch = false;
        bool switchOn = false;
        std::function<void()> action;
    };
    QList<Row> _buildRows(); // the rows' actions act on this panel
    void _setRows(QList<Row> rows);
    void _setFocusedRow(int row);
    void _focusFirst();
    void _sendOffset();
    QString _query() const;

    PlayerController& _screen;
    Panel _panel = Panel::None;
    QList<Row> _rows;
    int _focusedRow = -1;
    bool _searching = false;
    bool _searchFailed = false; // no results because no service could be asked
    QList<OnlineSubtitleResult> _results;
    int _offsetMs = 0;
    std::unique_ptr<ClockTimer> _offsetTimer;
    // Each search or item start makes earlier searches' answers stale.
    quint64 _generation = 0;
};

} // namespace kivo
