/*
 * Builds play items from catalogue and history data, and lists a series as items in playing order.
 * Title and detail are joined with one separator for storage, and fromHistory splits them at the
 * same separator to rebuild an item. The order of the parts in the detail therefore matters: the
 * later readers go by place, not by content.
 */
#include "player/screen/play_item.h"

#include "data/item_keys.h"
#include "ui/format.h"

#include <QRegularExpression>
#include <QStringBuilder>
#include <QStringList>
#include <algorithm>

namespace kivo {

namespace {

const QString separator = QStringLiteral(" · ");

// A key that does not parse counts as no episode, so fromHistory gives it the movie kind.
bool isEpisode(const QString& rawKey) {
    const std::optional<ItemKey> key = ItemKey::parse(rawKey);
    return key && key->kind() == ItemKey::Kind::episode;
}

// "Show S01E02 - Pilot" → "Pilot": what follows the last mention of the code, without
// the separators that usually sit between code and name.
QString episodeName(const QString& title, const QString& code) {
    QString name = title.trimmed();
    // For "Show s01e02 - Pilot" and S01E02 the match is at 5, so mid(11) leaves " - Pilot". A
    // title without the code is kept whole; one that ends with it gives an empty name.
    const qsizetype at = name.toUpper().lastIndexOf(code.toUpper());
    if (at >= 0) {
        static const QRegularExpression leadingSeparators(QStringLiteral("^[\\s\\-–:·.]+"));
        name = name.mid(at + code.size()).remove(leadingSeparators).trimmed();
    }
    return name;
}

} // namespace

PlayItem PlayItem::channel(const LiveChannelItem& channel) {
    return PlayItem{.key = ItemKey::live(channel.streamId).text(),
                    .title = channel.name,
                    .streamUrl = channel.streamUrl,
                    .imageUrl = channel.logoUrl,
                    .kind = StreamContentKind::live};
}

PlayItem PlayItem::movie(const VodMovieItem& movie) {
    // Only known facts enter the list, so a missing year or rating leaves no stray separator.
    QStringList facts;
    if (!movie.year.isEmpty())
        facts << movie.year;
    if (!movie.rating.isEmpty())
        facts << QStringLiteral("★ ") + movie.rating;
    return PlayItem{.key = ItemKey::movie(movie.streamId).text(),
                    .title = movie.name,
                    .detail = facts.join(separator),
                    .streamUrl = movie.streamUrl,
                    .imageUrl = movie.posterUrl,
                    .kind = StreamContentKind::movie,
                    .searchTitle = movie.year.isEmpty()
                                       ? movie.name
                                       : QString(movie.name % QStringLiteral(" (") % movie.year % u')')};
}

PlayItem PlayItem::episode(const SeriesItem& series, const SeriesEpisodeItem& episode) {
    const QString code = episodeCode(episode.season, episode.episodeNum);
    const QString name = episodeName(episode.title, code);
    // The code must lead the detail: episodeCodeOfDetail reads the first part, and fromHistory
    // builds the search title from it.
    return PlayItem{.key = ItemKey::episode(series.seriesId, episode.id).text(),
                    .title = series.name,
                    .detail = name.isEmpty() ? code : code + separator + name,
                    .streamUrl = episode.streamUrl,
                    .imageUrl = series.coverUrl,
                    .kind = StreamContentKind::series,
                    .searchTitle = QString(series.name % u' ' % code),
                    .subtitleSources = episode.subtitleSources};
}

PlayItem PlayItem::fromHistory(const QString& rawKey, const WatchHistoryEntry& entry) {
    // "Show · S01E02 · Pilot" gives the title "Show", the detail "S01E02 · Pilot" and the search
    // title "Show S01E02". split keeps empty parts, so even an empty title yields one part for
    // first().
    const QStringList parts = entry.title.split(separator);
    return PlayItem{.key = rawKey,
                    .title = parts.first(),
                    .detail = parts.mid(1).join(separator),
                    .streamUrl = entry.streamUrl,
                    .imageUrl = entry.posterUrl,
                    .kind = isEpisode(rawKey) ? StreamContentKind::series : StreamContentKind::movie,
                    .searchTitle = parts.size() == 1 ? parts.first() : parts[0] + u' ' + parts[1]};
}

QString PlayItem::storedTitle() const {
    return detail.isEmpty() ? title : title + separator + detail;
}

QString PlayItem::episodeCodeOfDetail() const {
    return detail.section(separator, 0, 0);
}

QList<PlayItem> episodePlayList(const SeriesItem& series) {
    QList<const SeriesSeason*> seasons;
    for (const SeriesSeason& season : series.seasons.seasons())
        seasons << &season;
    // Seasons with equal numbers keep their stored order. Only pointers are moved, so the series
    // itself stays as it was.
    std::stable_sort(seasons.begin(), seasons.end(),
                     [](const SeriesSeason* a, const SeriesSeason* b) { return a->season < b->season; });
    QList<PlayItem> list;
    for (const SeriesSeason* season : seasons) {
        for (const SeriesEpisodeItem& episode : season->episodes)
            list << PlayItem::episode(series, episode);
    }
    return list;
}

qsizetype indexOfKey(const QList<PlayItem>& list, const QString& key) {
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const PlayItem& item) { return item.key == key; });
    // With duplicate keys the first position is returned.
    return found == list.end() ? -1 : found - list.begin();
}

} // namespace kivo
