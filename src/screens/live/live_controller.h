#pragma once

#include "base/clock.h"
#include "state/models/category_filter_model.h"
#include "state/models/guide_rows_model.h"
#include "ui/screen_controller.h"

#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

class CategoryEntries;
class CatchupService;

// The Live TV page's rules: the category entries ("★ Favorites", "All channels", then
// the provider's live categories), the channels of the selected entry as a filter over
// the state's channel model, the channel the information panel shows with its guide
// rows, starting a channel with its list to zap through, and the favourite toggle
// with its confirmation (the window's Snack). A timer moves the present moment on, so a programme that ends
// while the page is shown gives way to the next one without a key press.
class LiveController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList categoryLabels READ categoryLabels NOTIFY categoryLabelsChanged)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY categoryIndexChanged)
    Q_PROPERTY(kivo::CategoryFilterModel* channels READ channels CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)
    Q_PROPERTY(bool hasInfoChannel READ hasInfoChannel NOTIFY infoChannelChanged)
    Q_PROPERTY(QString infoTitle READ infoTitle NOTIFY infoChannelChanged)
    Q_PROPERTY(QString infoLogoUrl READ infoLogoUrl NOTIFY infoChannelChanged)
    // The channel keeps past programmes: its mark, and its guide shows the last of them.
    Q_PROPERTY(bool infoHasCatchup READ infoHasCatchup NOTIFY infoChannelChanged)
    Q_PROPERTY(kivo::GuideRowsModel* guide READ guide CONSTANT)
    Q_PROPERTY(QString guideEmptyText READ guideEmptyText NOTIFY guideEmptyTextChanged)
    // Counts the present moment's steps; progress bindings read it to follow the clock.
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)
public:
    static constexpr int favoritesEntry = 0;
    static constexpr int allChannelsEntry = 1;
    // A programme that ends gives way within this.
    static constexpr std::chrono::milliseconds refreshInterval{30000};

    explicit LiveController(QObject* parent = nullptr);
    ~LiveController() override;

    // Tests move time by hand; the view runs on real time.
    void setClock(Clock& clock);

    QStringList categoryLabels() const;
    int categoryIndex() const;
    CategoryFilterModel* channels() const { return _channels; }
    QString emptyText() const;
    bool hasInfoChannel() const { return _info.has_value(); }
    QString infoTitle() const;
    QString infoLogoUrl() const;
    bool infoHasCatchup() const;
    // How many ended programmes the guide panel shows for a channel with catch-up.
    static constexpr int pastProgrammesShown = 3;
    GuideRowsModel* guide() const { return _guide; }
    QString guideEmptyText() const;
    int tick() const { return _tick; }

    // The channels of a category entry, in catalogue order.
    QList<LiveChannelItem> channelsFor(int index) const;
    // The channel of a row of `channels`, none when out of range.
    std::optional<LiveChannelItem> channelAt(int row) const;

    // The focus passed over a category entry (or it was tapped): it is selected.
    Q_INVOKABLE void pickCategory(int index);
    // A channel row gained the focus: the information panel follows it.
    Q_INVOKABLE void focusChannel(int row);
    // OK on a channel row: the player opens with the entry's channels to zap through.
    Q_INVOKABLE bool play(int row);
    // Hold OK on a channel row: the favourite mark flips and the user is told.
    Q_INVOKABLE void toggleFavorite(int row);
    // The share of a programme already shown, 0 to 1; -1 when it has no length to show.
    Q_INVOKABLE double progressOf(const QDateTime& start, const QDateTime& stop) const;

signals:
    void categoryLabelsChanged();
    void categoryIndexChanged();
    void emptyTextChanged();
    void infoChannelChanged();
    void guideEmptyTextChanged();
    void tickChanged();

protected:
    void followState() override;

private:
    void _catalogChanged();
    void _applyFilter();
    void _updateInfo();
    void _onTick();
    void _showArchive();
    QCoro::Task<void> _takeListing(QPointer<CatchupService> catchup, LiveChannelItem channel);

    Clock* _clock;
    std::unique_ptr<ClockTimer> _refreshTimer;
    CategoryFilterModel* _channels; // children
    GuideRowsModel* _guide;
    CategoryEntries* _categories;
    QString _focusedKey; // raw key of the channel whose row last gained the focus
    std::optional<LiveChannelItem> _info;
    int _tick = 0;
};

} // namespace kivo
