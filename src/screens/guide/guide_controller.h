#pragma once

#include "guide_navigation.h"
#include "guide_preview_policy.h"
#include "guide_rows.h"
#include "guide_settings.h"
#include "base/clock.h"
#include "ui/remote_keys.h"
#include "ui/screen_controller.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

namespace kivo {

class CategoryEntries;

// What OK does on a tile.
enum class GuideAction {
    playLive,    // the channel full screen (a tile on now, programme or gap)
    playCatchUp, // a past programme of a channel with catch-up, from its start
    showDetails, // anything else: its details
};
GuideAction guideActionFor(const GuideSlot& slot, qint64 nowMs, bool channelHasCatchUp);

// The TV guide page: the rows of the chosen category over the loaded guide, the focus
// and the visible window (GuideNavigator), the remote's keys, the details strip, the
// day strip, the mini preview's policy, and OK / hold OK on a tile. The view draws only
// the visible window: a list of channel rows whose tiles come from GuideRowTilesModel.
class GuideController : public ScreenController, public RemoteKeyReceiver {
    Q_OBJECT
    Q_INTERFACES(kivo::RemoteKeyReceiver)
    QML_ELEMENT
    Q_PROPERTY(QStringList categoryLabels READ categoryLabels NOTIFY categoryLabelsChanged)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY categoryIndexChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
    Q_PROPERTY(int rowsRevision READ rowsRevision NOTIFY rowsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY rowsChanged)
    Q_PROPERTY(int topRow READ topRow NOTIFY viewChanged)
    Q_PROPERTY(double viewStartMs READ viewStartMs NOTIFY viewChanged)
    Q_PROPERTY(double visibleMs READ visibleMs NOTIFY viewChanged)
    Q_PROPERTY(double tilesFromMs READ tilesFromMs NOTIFY tilesChanged)
    Q_PROPERTY(double tilesToMs READ tilesToMs NOTIFY tilesChanged)
    Q_PROPERTY(double nowMs READ nowMs NOTIFY nowChanged)
    Q_PROPERTY(int focusRow READ focusRow NOTIFY focusChanged)
    Q_PROPERTY(double focusStartMs READ focusStartMs NOTIFY focusChanged)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY focusChanged)
    Q_PROPERTY(QString detailChannel READ detailChannel NOTIFY focusChanged)
    Q_PROPERTY(QString detailTime READ detailTime NOTIFY focusChanged)
    Q_PROPERTY(double detailProgress READ detailProgress NOTIFY detailProgressChanged)
    Q_PROPERTY(bool detailCatchUp READ detailCatchUp NOTIFY focusChanged)
    Q_PROPERTY(QStringList dayLabels READ dayLabels NOTIFY daysChanged)
    Q_PROPERTY(int dayIndex READ dayIndex NOTIFY focusChanged)
    Q_PROPERTY(bool genreColours READ genreColours WRITE setGenreColours NOTIFY genreColoursChanged)
    Q_PROPERTY(bool previewEnabled READ previewEnabled WRITE setPreviewEnabled NOTIFY previewEnabledChanged)
    Q_PROPERTY(QString previewKey READ previewKey NOTIFY previewChanged)
    // A screen (the player) is over the page: the preview gives way.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
public:
    static constexpr int favoritesEntry = 0;
    static constexpr int allChannelsEntry = 1;
    // The now line and the tiles on now follow the clock in steps of this.
    static constexpr std::chrono::milliseconds nowStep{10000};
    // Preference keys of the page.
    static constexpr const char* categoryKey = "guideCategory";
    static constexpr const char* genreColoursKey = GuideSettings::genreColoursKey;
    static constexpr const char* previewSettingKey = GuideSettings::previewKey;
    // The stream id of the channel the grid played last: the focus opens on it.
    static constexpr const char* playedChannelKey = "guideChannel";

    explicit GuideController(QObject* parent = nullptr);
    ~GuideController() override;

    // Tests move time by hand; the view runs on real time.
    void setClock(Clock& clock);

    QStringList categoryLabels() const;
    int categoryIndex() const;
    int rowCount() const { return _rows.rowCount(); }
    int rowsRevision() const { return _rowsRevision; }
    QString emptyText() const;
    int topRow() const { return _navigator.view().topRow; }
    double viewStartMs() const { return double(_navigator.view().startMs); }
    double visibleMs() const { return double(_navigator.visibleMs()); }
    double tilesFromMs() const { return double(_tilesFromMs); }
    double tilesToMs() const { return double(_tilesToMs); }
    double nowMs() const { return double(_nowMs); }
    int focusRow() const { return _navigator.focus().row; }
    double focusStartMs() const { return double(_navigator.focus().slot.startMs); }
    QString detailTitle() const;
    QString detailChannel() const;
    QString detailTime() const;
    double detailProgress() const;
    bool detailCatchUp() const { return false; }
    QStringList dayLabels() const { return _dayLabels; }
    int dayIndex() const;
    bool genreColours() const { return _genreColours; }
    void setGenreColours(bool on);
    bool previewEnabled() const { return _previewEnabled; }
    void setPreviewEnabled(bool on);
    QString previewKey() const { return _preview->playingChannel().value_or(QString()); }
    bool covered() const { return _covered; }
    void setCovered(bool covered);

    const GuideNavigator& navigator() const { return _navigator; }
    const CatalogGuideRows& rows() const { return _rows; }
    // The slots of a row in the tile window, for its tile model.
    void tilesOf(int row, std::vector<GuideSlot>& out) const;

    Q_INVOKABLE void pickCategory(int index);
    // The size of the visible window: whole rows, and milliseconds across.
    Q_INVOKABLE void setWindow(int visibleRows, double visibleMs);
    Q_INVOKABLE QString channelName(int row) const;
    Q_INVOKABLE QString channelLogo(int row) const;
    Q_INVOKABLE bool channelIsFavorite(int row) const;
    // The pointer: a tile tapped (at a time across it), the wheel, a day of the strip.
    Q_INVOKABLE void tapAt(int row, double t);
    Q_INVOKABLE void scrollBy(int rows, double ms);
    Q_INVOKABLE void pickDay(int index);
    // OK on the focus (or a double tap); hold OK.
    Q_INVOKABLE void activate();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE QString clockText(double t) const;

    bool remoteKey(RemoteKey key, KeyPhase phase) override;

signals:
    void categoryLabelsChanged();
    void categoryIndexChanged();
    void rowsChanged();
    void viewChanged();
    void tilesChanged();
    void nowChanged();
    void focusChanged();
    void detailProgressChanged();
    void daysChanged();
    void genreColoursChanged();
    void previewEnabledChanged();
    void previewChanged();
    void coveredChanged();
    // OK on a programme that is not on now: the view shows its details.
    void detailsRequested();
    // OK on a past programme of a channel with catch-up.
    void catchUpRequested(int row, double startMs);

protected:
    void followState() override;

private:
    void _catalogChanged();
    void _rebuildRows(bool keepFocus);
    bool _apply(GuideMove move);
    void _afterMove(const GuideFocus& focusBefore, const GuideView& viewBefore);
    void _updateTileWindow(bool force);
    void _updatePreviewFocus();
    void _onNowStep();
    qint64 _readNow() const;
    int _openingRow() const;
    void _rememberCategory();
    int _rememberedCategory() const;

    Clock* _clock;
    std::unique_ptr<ClockTimer> _nowTimer;
    CatalogGuideRows _rows;
    GuideNavigator _navigator;
    std::unique_ptr<GuidePreviewPolicy> _preview;
    CategoryEntries* _categories; // child
    bool _categoryRestored = false;
    int _rowsRevision = 0;
    qint64 _nowMs = 0;
    qint64 _tilesFromMs = 0;
    qint64 _tilesToMs = 0;
    QStringList _dayLabels;
    bool _genreColours = true;
    bool _previewEnabled = true;
    bool _covered = false;
    bool _okDown = false;
    bool _okHeld = false;
};

} // namespace kivo
