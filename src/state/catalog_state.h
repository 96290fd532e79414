#pragma once

#include "base/clock.h"
#include "base/property_signal.h"
#include "data/iptv_models.h"
#include "state/models/catalog_models.h"

#include <QObject>
#include <QProperty>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <utility>

namespace kivo {

class CatalogLoader;

// The active profile's catalogue and guide, the state of their loading, and the
// shared list models of its channels, movies and series. Its loader (CatalogLoader)
// fills it from the provider and the kept files. The models change at once (a new
// catalogue changes the rows that differ, a new guide the now/next roles), the
// properties' signals when the value changes or at the end of the update group
// it changed in.
class CatalogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of AppState.")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool epgLoading READ epgLoading NOTIFY epgLoadingChanged)
    // A quiet line while the catalogue shown is the one kept from an earlier load and the
    // provider could not give a new one; empty otherwise.
    Q_PROPERTY(QString keptNotice READ keptNotice NOTIFY keptNoticeChanged)
    // The pages show the loading view only while there is nothing to show yet.
    Q_PROPERTY(bool hasChannelsOrMovies READ hasChannelsOrMovies NOTIFY catalogChanged)
    Q_PROPERTY(int liveChannelCount READ liveChannelCount NOTIFY catalogChanged)
    Q_PROPERTY(int movieCount READ movieCount NOTIFY catalogChanged)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY catalogChanged)
    // Categories in catalogue order, each a map {categoryId, categoryName}.
    Q_PROPERTY(QVariantList liveCategories READ liveCategories NOTIFY catalogChanged)
    Q_PROPERTY(QVariantList movieCategories READ movieCategories NOTIFY catalogChanged)
    Q_PROPERTY(QVariantList seriesCategories READ seriesCategories NOTIFY catalogChanged)
    Q_PROPERTY(ChannelListModel* channels READ channels CONSTANT)
    Q_PROPERTY(MovieListModel* movies READ movies CONSTANT)
    Q_PROPERTY(SeriesListModel* series READ series CONSTANT)
public:
    using NowNext = std::pair<std::optional<EpgProgramItem>, std::optional<EpgProgramItem>>;
    static constexpr qsizetype guideLimit = 6;

    explicit CatalogState(QObject* parent = nullptr);
    ~CatalogState() override;

    CatalogLoader* loader() const { return _loader; }
    // Both loads without waiting ("Try again", "Reload channels and guide").
    Q_INVOKABLE void reload();

    const CatalogSnapshot& catalog() const { return _catalog; }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error.value(); }
    bool epgLoading() const { return _epgLoading; }

    // A snapshot whose lists are those shown (a guide added with withGuide) only
    // changes the now/next roles; any other changes the rows that differ.
    void setCatalog(CatalogSnapshot catalog);
    void setLoading(bool loading);
    void setError(std::optional<QString> error);
    void setEpgLoading(bool loading);
    void setKeptNotice(QString notice);
    // When the catalogue shown was kept on disk (invalid while it is not), and when
    // the guide shown was fetched (invalid without a guide).
    const QDateTime& catalogKeptAt() const { return _catalogKeptAt; }
    void setCatalogKeptAt(QDateTime at) { _catalogKeptAt = std::move(at); }
    const QDateTime& guideFetchedAt() const { return _guideFetchedAt; }
    void setGuideFetchedAt(QDateTime at) { _guideFetchedAt = std::move(at); }

    // The present moment of guideFor and nowNext (tests set their own).
    void setClock(Clock& clock);
    QDateTime now() const { return _clock->wallTime(); }
    // The present moment moved on: the now/next roles and the guide rows follow.
    Q_INVOKABLE void refreshNowNext();

    QList<EpgProgramItem> guideFor(const LiveChannelItem& channel) const;
    NowNext nowNext(const LiveChannelItem& channel) const;
    static QList<EpgProgramItem> guideFor(const EpgGuide& guide, const LiveChannelItem& channel,
                                          const QDateTime& now);
    static NowNext nowNext(const EpgGuide& guide, const LiveChannelItem& channel, const QDateTime& now);

    QString keptNotice() const { return _keptNotice; }
    QString errorText() const { return error().value_or(QString()); }
    bool hasError() const { return error().has_value(); }
    bool hasChannelsOrMovies() const {
        return !_catalog.liveChannels.isEmpty() || !_catalog.movies.isEmpty();
    }
    int liveChannelCount() const { return static_cast<int>(_catalog.liveChannels.size()); }
    int movieCount() const { return static_cast<int>(_catalog.movies.size()); }
    int seriesCount() const { return static_cast<int>(_catalog.series.size()); }
    QVariantList liveCategories() const;
    QVariantList movieCategories() const;
    QVariantList seriesCategories() const;
    ChannelListModel* channels() const { return _channels; }
    MovieListModel* movies() const { return _movies; }
    SeriesListModel* series() const { return _series; }

signals:
    void loadingChanged();
    void errorChanged();
    void epgLoadingChanged();
    void keptNoticeChanged();
    void catalogChanged();
    // At once, whenever the guide or the present moment changed.
    void guideChanged();

private:
    CatalogSnapshot _catalog;
    // Moves on with every new snapshot: catalogChanged stands for all of its lists.
    Q_OBJECT_BINDABLE_PROPERTY(CatalogState, quint64, _catalogRevision)
    QPropertyNotifier _catalogRevisionSignal =
        signalOnChange(_catalogRevision, this, &CatalogState::catalogChanged);
    Q_OBJECT_BINDABLE_PROPERTY(CatalogState, bool, _loading)
    QPropertyNotifier _loadingSignal = signalOnChange(_loading, this, &CatalogState::loadingChanged);
    Q_OBJECT_BINDABLE_PROPERTY(CatalogState, std::optional<QString>, _error)
    QPropertyNotifier _errorSignal = signalOnChange(_error, this, &CatalogState::errorChanged);
    Q_OBJECT_BINDABLE_PROPERTY(CatalogState, bool, _epgLoading)
    QPropertyNotifier _epgLoadingSignal = signalOnChange(_epgLoading, this, &CatalogState::epgLoadingChanged);
    Q_OBJECT_BINDABLE_PROPERTY(CatalogState, QString, _keptNotice)
    QPropertyNotifier _keptNoticeSignal = signalOnChange(_keptNotice, this, &CatalogState::keptNoticeChanged);
    QDateTime _catalogKeptAt;
    QDateTime _guideFetchedAt;
    Clock* _clock = &Clock::system();
    ChannelListModel* _channels; // children
    MovieListModel* _movies;
    SeriesListModel* _series;
    CatalogLoader* _loader;
};

} // namespace kivo
