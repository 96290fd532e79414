#pragma once

#include "data/iptv_models.h"

#include <QList>
#include <QString>

namespace kivo {

// What the player is asked to play: a channel, a movie, an episode, or a watch-history
// entry rebuilt from what was stored. Immutable once made.
struct PlayItem {
    QString key; // raw item key: "live:…", "movie:…" or "episode:…:…"
    QString title;
    QString detail;
    QString streamUrl;
    QString imageUrl;
    StreamContentKind kind = StreamContentKind::live;
    QString searchTitle; // empty for channels
    QList<SubtitleSource> subtitleSources;

    static PlayItem channel(const LiveChannelItem& channel);
    static PlayItem movie(const VodMovieItem& movie);
    static PlayItem episode(const SeriesItem& series, const SeriesEpisodeItem& episode);
    // A watch-history entry played from what was stored, so that it still plays when the
    // catalogue no longer lists it. rawKey is the entry's key without its profile scope.
    static PlayItem fromHistory(const QString& rawKey, const WatchHistoryEntry& entry);

    bool isLive() const { return kind == StreamContentKind::live; }
    // The title with its detail, as stored in favourites and history.
    QString storedTitle() const;
    // The episode code of an episode's detail (the part before the first " · ").
    QString episodeCodeOfDetail() const;

    bool operator==(const PlayItem&) const = default;
};

// Every episode of a series, seasons in ascending number and episodes in stored order.
QList<PlayItem> episodePlayList(const SeriesItem& series);
// Position of the item with this key, or -1.
qsizetype indexOfKey(const QList<PlayItem>& list, const QString& key);

} // namespace kivo

Q_DECLARE_METATYPE(kivo::PlayItem)
