#pragma once

#include "data/iptv_models.h"
#include "data/item_keys.h"
#include "episode_list_model.h"
#include "player/screen/play_item.h"
#include "ui/screen_controller.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace kivo {

class AppState;
class PlayRequest;

// A series' details screen: the series of the active catalogue with this id, its seasons
// and episodes fetched once per opening, the season bar (seasons in ascending number),
// the episodes of the selected season with their resume texts, and playing an episode
// with every episode of every season to continue through. Resume texts and the favourite
// mark follow the state's notifications.
class SeriesController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString seriesId READ seriesId WRITE setSeriesId NOTIFY seriesIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY seriesChanged)
    Q_PROPERTY(QString meta READ meta NOTIFY seriesChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY seriesChanged)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY seriesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QStringList seasonLabels READ seasonLabels NOTIFY seriesChanged)
    Q_PROPERTY(int seasonIndex READ seasonIndex NOTIFY seasonIndexChanged)
    Q_PROPERTY(kivo::EpisodeListModel* episodes READ episodes CONSTANT)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY favoriteChanged)
    Q_PROPERTY(QString favoriteText READ favoriteText NOTIFY favoriteChanged)
public:
    explicit SeriesController(QObject* parent = nullptr);

    QString seriesId() const { return _seriesId; }
    void setSeriesId(const QString& seriesId);

    const SeriesItem& series() const { return _series; }
    ItemKey itemKey() const { return ItemKey::series(_seriesId); }
    QString key() const { return itemKey().text(); }
    QString title() const;
    QString meta() const { return metaOf(_series); }
    QString plot() const { return _series.plot; }
    QString coverUrl() const { return _series.coverUrl; }
    bool loading() const { return _loading; }
    QString errorText() const { return _errorText; }
    QList<qint64> seasons() const;
    QStringList seasonLabels() const;
    int seasonIndex() const { return _seasonIndex; }
    EpisodeListModel* episodes() const { return _episodes; }
    bool isFavorite() const { return _favorite; }
    QString favoriteText() const;
    // Every episode of every season, seasons in ascending number.
    const QList<PlayItem>& playList() const { return _playList; }

    // The facts line of a series: tag, release date, rating, number of seasons.
    static QString metaOf(const SeriesItem& series);

    // Fetches the seasons and episodes; only the first call of an opening does.
    Q_INVOKABLE void load();
    // A season tab gained the focus: its episodes show at once.
    Q_INVOKABLE void pickSeason(int index);
    // OK on an episode row: the player opens at its saved position, with the play list.
    Q_INVOKABLE bool play(int row);
    // The same, handing back the request: the player screen owns it, or, without a
    // window, the caller. Null when the row holds no episode.
    PlayRequest* launch(int row);
    Q_INVOKABLE void toggleFavorite();

signals:
    void seriesIdChanged();
    void seriesChanged();
    void loadingChanged();
    void errorTextChanged();
    void seasonIndexChanged();
    void favoriteChanged();

protected:
    void followState() override;

private:
    QCoro::Task<void> _load();
    void _findSeries();
    void _setSeries(SeriesItem series);
    void _finishLoading(const QString& errorText);
    void _readUserData();
    void _updateRows();
    // The sorted seasons, each with its first position in the play list.
    QList<const SeriesSeason*> _sortedSeasons() const;
    qsizetype _playListOffset(int seasonIndex) const;

    QString _seriesId;
    SeriesItem _series;
    QList<PlayItem> _playList;
    bool _loadStarted = false;
    bool _fetched = false; // the fetched details replaced the catalogue's record
    bool _loading = true;
    QString _errorText;
    int _seasonIndex = 0;
    bool _favorite = false;
    EpisodeListModel* _episodes; // child
};

} // namespace kivo
