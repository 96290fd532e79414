/*
 * Turns the catalogue types into Qt JSON values through one family of toJson overloads. A snapshot
 * calls the list overloads, these go through arrayOf, and arrayOf calls the overload for a single
 * item, which may start on a nested list again, as a series does for its episodes and their
 * subtitles. Nothing is shared between calls. Address fields pass through maskAddress before they
 * are written, and programme times through isoWithOffset.
 */
#include "catalog_json.h"

#include "net/secrets.h"

namespace kivo::cli {

namespace {

// The element type selects the toJson overload, so a new item type needs its own one declared
// before this template can serve it. Items keep their list order, and an empty list gives an empty
// array.
template <typename T> QJsonArray arrayOf(const QList<T>& items) {
    QJsonArray array;
    for (const T& item : items)
        array.append(toJson(item));
    return array;
}

} // namespace

// Writes the time in this machine's zone with its offset spelled out, so the instant stays clear
// to a reader elsewhere. An invalid time gives an empty string.
QString isoWithOffset(const QDateTime& time) {
    if (!time.isValid())
        return {};
    const QDateTime local = time.toLocalTime();
    // Taken from the converted time, so it is the offset in force at that moment, daylight saving
    // included.
    const int offset = local.offsetFromUtc();
    // Drops the sign before dividing, or both parts would come out negative. An offset of -12600
    // seconds gives 210 minutes, then 3 and 30, written as "-03:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject toJson(const StreamCategory& category) {
    return {{QStringLiteral("categoryId"), category.categoryId},
            {QStringLiteral("categoryName"), category.categoryName},
            {QStringLiteral("kind"), streamContentKindName(category.kind)}};
}

// Both addresses are masked, so the output isn't meant as a source of playable links. An address
// field added to any of these types needs the same call.
QJsonObject toJson(const LiveChannelItem& channel) {
    return {{QStringLiteral("streamId"), channel.streamId},
            {QStringLiteral("name"), channel.name},
            {QStringLiteral("logoUrl"), maskAddress(channel.logoUrl)},
            {QStringLiteral("categoryId"), channel.categoryId},
            {QStringLiteral("categoryName"), channel.categoryName},
            {QStringLiteral("streamUrl"), maskAddress(channel.streamUrl)},
            {QStringLiteral("epgChannelId"), channel.epgChannelId}};
}

QJsonObject toJson(const VodMovieItem& movie) {
    return {{QStringLiteral("streamId"), movie.streamId},
            {QStringLiteral("name"), movie.name},
            {QStringLiteral("posterUrl"), maskAddress(movie.posterUrl)},
            {QStringLiteral("categoryId"), movie.categoryId},
            {QStringLiteral("categoryName"), movie.categoryName},
            {QStringLiteral("streamUrl"), maskAddress(movie.streamUrl)},
            {QStringLiteral("rating"), movie.rating},
            {QStringLiteral("year"), movie.year},
            {QStringLiteral("plot"), movie.plot}};
}

QJsonObject toJson(const SubtitleSource& source) {
    return {{QStringLiteral("url"), maskAddress(source.url)},
            {QStringLiteral("title"), source.title},
            {QStringLiteral("lang"), source.lang}};
}

// The subtitle sources are a nested array; their addresses are masked by their own overload.
QJsonObject toJson(const SeriesEpisodeItem& episode) {
    return {{QStringLiteral("id"), episode.id},
            {QStringLiteral("season"), episode.season},
            {QStringLiteral("episodeNum"), episode.episodeNum},
            {QStringLiteral("title"), episode.title},
            {QStringLiteral("streamUrl"), maskAddress(episode.streamUrl)},
            {QStringLiteral("duration"), episode.duration},
            {QStringLiteral("subtitleSources"), toJson(episode.subtitleSources)}};
}

QJsonObject toJson(const SeriesItem& series) {
    // Seasons form an array of objects, not an object keyed by number: QJsonObject sorts its keys
    // as text, which would put "10" before "2".
    QJsonArray seasons;
    for (const SeriesSeason& season : series.seasons.seasons()) {
        seasons.append(QJsonObject{{QStringLiteral("season"), season.season},
                                   {QStringLiteral("episodes"), toJson(season.episodes)}});
    }
    return {{QStringLiteral("seriesId"), series.seriesId},
            {QStringLiteral("name"), series.name},
            {QStringLiteral("coverUrl"), maskAddress(series.coverUrl)},
            {QStringLiteral("categoryId"), series.categoryId},
            {QStringLiteral("categoryName"), series.categoryName},
            {QStringLiteral("rating"), series.rating},
            {QStringLiteral("releaseDate"), series.releaseDate},
            {QStringLiteral("plot"), series.plot},
            {QStringLiteral("seasons"), seasons}};
}

QJsonObject toJson(const EpgProgramItem& programme) {
    return {{QStringLiteral("title"), programme.title},
            {QStringLiteral("start"), isoWithOffset(programme.start)},
            {QStringLiteral("stop"), isoWithOffset(programme.stop)}};
}

// Keyed by channel id, so a reader can look up a channel's programmes directly. The keys come out
// sorted, whatever the order of channelIds().
QJsonObject toJson(const EpgGuide& guide) {
    QJsonObject object;
    for (const QString& channelId : guide.channelIds()) {
        // find returns a pointer; a channel for which it is null is left out instead of getting an
        // empty list.
        if (const auto* programmes = guide.find(channelId))
            object.insert(channelId, toJson(*programmes));
    }
    return object;
}

// Each list is written even when empty, so all seven keys are present in every snapshot.
QJsonObject toJson(const CatalogSnapshot& snapshot) {
    return {{QStringLiteral("liveCategories"), toJson(snapshot.liveCategories)},
            {QStringLiteral("movieCategories"), toJson(snapshot.movieCategories)},
            {QStringLiteral("seriesCategories"), toJson(snapshot.seriesCategories)},
            {QStringLiteral("liveChannels"), toJson(snapshot.liveChannels)},
            {QStringLiteral("movies"), toJson(snapshot.movies)},
            {QStringLiteral("series"), toJson(snapshot.series)},
            {QStringLiteral("guide"), toJson(snapshot.guide)}};
}

// The list overloads are the public way to arrayOf, which is local to this file.
QJsonArray toJson(const QList<StreamCategory>& categories) {
    return arrayOf(categories);
}
QJsonArray toJson(const QList<LiveChannelItem>& channels) {
    return arrayOf(channels);
}
QJsonArray toJson(const QList<VodMovieItem>& movies) {
    return arrayOf(movies);
}
QJsonArray toJson(const QList<SubtitleSource>& sources) {
    return arrayOf(sources);
}
QJsonArray toJson(const QList<SeriesEpisodeItem>& episodes) {
    return arrayOf(episodes);
}
QJsonArray toJson(const QList<SeriesItem>& series) {
    return arrayOf(series);
}
QJsonArray toJson(const QList<EpgProgramItem>& programmes) {
    return arrayOf(programmes);
}

} // namespace kivo::cli
