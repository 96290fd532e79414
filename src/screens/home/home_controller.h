#pragma once

#include "data/iptv_models.h"
#include "screens/common/tile_row_models.h"
#include "state/models/catalog_models.h"
#include "state/models/watch_entry_list_model.h"
#include "ui/screen_controller.h"

#include <QtQml/qqmlregistration.h>
#include <optional>

namespace kivo {

class AppState;

// The Home page's rules: the update notice, the hero (the most recent unfinished movie or
// episode to resume, or a welcome with the size of the catalogue), "Continue watching"
// with the rest of the unfinished entries, the favourite channels, and samples of the
// catalogue with their totals. Every row is a list model that changes row by row, so a
// saved position or a favourite toggled elsewhere leaves the focus where it is.
class HomeController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasUpdateNotice READ hasUpdateNotice NOTIFY updateNoticeChanged)
    Q_PROPERTY(QString updateNotice READ updateNotice NOTIFY updateNoticeChanged)
    // When the list shown is the kept one because the provider could not give a new one.
    Q_PROPERTY(QString keptNotice READ keptNotice NOTIFY keptNoticeChanged)
    // With a hero entry: "CONTINUE WATCHING", the title's first part, the rest of it with
    // where it stopped, its poster. Without: "Welcome", the profile, the catalogue's size.
    Q_PROPERTY(bool hasHeroEntry READ hasHeroEntry NOTIFY heroChanged)
    Q_PROPERTY(QString heroKicker READ heroKicker NOTIFY heroChanged)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY heroChanged)
    Q_PROPERTY(QString heroLine READ heroLine NOTIFY heroChanged)
    Q_PROPERTY(QString heroPosterUrl READ heroPosterUrl NOTIFY heroChanged)
    // The raw item key of the hero's entry (empty without one): a card of "Continue
    // watching" that moves into the hero hands its focus to "Resume".
    Q_PROPERTY(QString heroKey READ heroKey NOTIFY heroChanged)
    Q_PROPERTY(kivo::WatchEntryListModel* continueRow READ continueRow CONSTANT)
    Q_PROPERTY(kivo::ChannelListModel* favoriteChannels READ favoriteChannels CONSTANT)
    Q_PROPERTY(kivo::ChannelListModel* channelSample READ channelSample CONSTANT)
    Q_PROPERTY(kivo::PosterTilesModel* movieSample READ movieSample CONSTANT)
    Q_PROPERTY(kivo::PosterTilesModel* seriesSample READ seriesSample CONSTANT)
    Q_PROPERTY(QString channelTotal READ channelTotal NOTIFY totalsChanged)
    Q_PROPERTY(QString movieTotal READ movieTotal NOTIFY totalsChanged)
    Q_PROPERTY(QString seriesTotal READ seriesTotal NOTIFY totalsChanged)
public:
    // Entries stopped this early are not worth resuming.
    static constexpr qint64 resumeAfterSec = 10;
    // The catalogue samples: channels only when there is nothing else to show.
    static constexpr qsizetype channelSampleSize = 40;
    static constexpr qsizetype posterSampleSize = 24;

    explicit HomeController(QObject* parent = nullptr);
    ~HomeController() override;

    bool hasUpdateNotice() const;
    QString updateNotice() const;
    QString keptNotice() const;
    bool hasHeroEntry() const { return _hero.has_value(); }
    QString heroKicker() const { return _heroTexts.kicker; }
    QString heroTitle() const { return _heroTexts.title; }
    QString heroLine() const { return _heroTexts.line; }
    QString heroPosterUrl() const { return _heroTexts.posterUrl; }
    QString heroKey() const { return _heroTexts.key; }
    WatchEntryListModel* continueRow() const { return _continueRow; }
    ChannelListModel* favoriteChannels() const { return _favoriteChannels; }
    ChannelListModel* channelSample() const { return _channelSample; }
    PosterTilesModel* movieSample() const { return _movieSample; }
    PosterTilesModel* seriesSample() const { return _seriesSample; }
    QString channelTotal() const;
    QString movieTotal() const;
    QString seriesTotal() const;

    // The history entries worth resuming, most recent first: not live, past 10 s.
    static QList<WatchHistoryEntry> continueList(const QList<WatchHistoryEntry>& history);

    // OK on the hero's "Resume" and on a "Continue watching" poster: the player opens
    // where the entry stopped.
    Q_INVOKABLE bool resumeHero();
    Q_INVOKABLE bool resume(int row);
    // OK on a favourite channel (zapping runs through the favourites) or on a sample
    // channel (zapping runs through every channel).
    Q_INVOKABLE bool playFavorite(int row);
    Q_INVOKABLE bool playChannel(int row);
    // OK on a sample poster: the details screen opens.
    Q_INVOKABLE bool openMovie(int row);
    Q_INVOKABLE bool openSeries(int row);

signals:
    void updateNoticeChanged();
    void keptNoticeChanged();
    void heroChanged();
    void totalsChanged();

protected:
    void followState() override;

private:
    void _historyChanged();
    void _favoritesChanged();
    void _catalogChanged();
    void _refreshHero();
    void _refreshTotals();

    struct HeroTexts {
        QString kicker;
        QString title;
        QString line;
        QString posterUrl;
        QString key; // the entry's raw item key
        bool operator==(const HeroTexts&) const = default;
    };

    std::optional<WatchHistoryEntry> _hero;
    HeroTexts _heroTexts;
    qsizetype _totals[3] = {-1, -1, -1}; // channels, movies, series as last announced
    WatchEntryListModel* _continueRow;   // children
    ChannelListModel* _favoriteChannels;
    ChannelListModel* _channelSample;
    PosterTilesModel* _movieSample;
    PosterTilesModel* _seriesSample;
    QList<VodMovieItem> _movies; // of the sample rows, row for row
    QList<SeriesItem> _series;
};

} // namespace kivo
