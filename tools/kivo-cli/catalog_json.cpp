/*
 * Turns the catalogue's model objects into Qt JSON for the command line tool. A snapshot is
 * converted from the top down: its lists go through arrayOf, which calls the overload for one
 * item, and that in turn converts nested lists such as a series' episodes and their subtitles.
 * Every address passes through the AddressShown handed down the calls, so one setting decides for
 * the whole tree whether addresses appear whole or masked. Types without an address field in their
 * JSON take no such parameter.
 */
#include "catalog_json.h"

#include "net/secrets.h"

namespace kivo::cli {

namespace {

// The item type picks the toJson overload at compile time. Order is kept, and an empty list gives
// an empty array, not null.
template <typename T> QJsonArray arrayOf(const QList<T>& items) {
    QJsonArray array;
    for (const T& item : items)
        array.append(toJson(item));
    return array;
}

// For items that hold addresses: passes the same setting on to each of them.
template <typename T> QJsonArray arrayOf(const QList<T>& items, const AddressShown& shown) {
    QJsonArray array;
    for (const T& item : items)
        array.append(toJson(item, shown));
    return array;
}

} // namespace

// Unless whole addresses were asked for, the address is masked with the secrets this object holds.
QString AddressShown::operator()(const QString& address) const {
    return _whole ? address : maskAddress(address, _secrets);
}

// Writes local time with its distance from UTC, so the moment stays unambiguous on another
// machine. An invalid time gives an empty string.
QString isoWithOffset(const QDateTime& time) {
    if (!time.isValid())
        return {};
    const QDateTime local = time.toLocalTime();
    // Taken from the converted time itself, so daylight saving on that date counts and not
    // today's.
    const int offset = local.offsetFromUtc();
    // The sign is written separately, so hours and minutes are computed from the positive value:
    // -12600 seconds are 210 minutes, which gives 3 and 30 and prints as -03:30.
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

// The logo goes through the setting as well as the stream. An address field added here has to do
// the same, or it would be printed whole whatever the setting says.
QJsonObject toJson(const LiveChannelItem& channel, const AddressShown& shown) {
    return {{QStringLiteral("streamId"), channel.streamId},
            {QStringLiteral("name"), channel.name},
            {QStringLiteral("logoUrl"), shown(channel.logoUrl)},
            {QStringLiteral("categoryId"), channel.categoryId},
            {QStringLiteral("categoryName"), channel.categoryName},
            {QStringLiteral("streamUrl"), shown(channel.streamUrl)},
            {QStringLiteral("epgChannelId"), channel.epgChannelId}};
}

QJsonObject toJson(const VodMovieItem& movie, const AddressShown& shown) {
    return {{QStringLiteral("streamId"), movie.streamId},
            {QStringLiteral("name"), movie.name},
            {QStringLiteral("posterUrl"), shown(movie.posterUrl)},
            {QStringLiteral("categoryId"), movie.categoryId},
            {QStringLiteral("categoryName"), movie.categoryName},
            {QStringLiteral("streamUrl"), shown(movie.streamUrl)},
            {QStringLiteral("rating"), movie.rating},
            {QStringLiteral("year"), movie.year},
            {QStringLiteral("plot"), movie.plot}};
}

QJsonObject toJson(const SubtitleSource& source, const AddressShown& shown) {
    return {{QStringLiteral("url"), shown(source.url)},
            {QStringLiteral("title"), source.title},
            {QStringLiteral("lang"), source.lang}};
}

// The setting is passed on to the subtitle list, so the addresses nested there are treated like
// the episode's own.
QJsonObject toJson(const SeriesEpisodeItem& episode, const AddressShown& shown) {
    return {{QStringLiteral("id"), episode.id},
            {QStringLiteral("season"), episode.season},
            {QStringLiteral("episodeNum"), episode.episodeNum},
            {QStringLiteral("title"), episode.title},
            {QStringLiteral("streamUrl"), shown(episode.streamUrl)},
            {QStringLiteral("duration"), episode.duration},
            {QStringLiteral("subtitleSources"), toJson(episode.subtitleSources, shown)}};
}

QJsonObject toJson(const SeriesItem& series, const AddressShown& shown) {
    QJsonArray seasons;
    // Seasons become an array of objects with a number and episodes, which keeps the model's
    // order; a QJsonObject keyed by season number would sort its keys as text and put "10" before
    // "2".
    for (const SeriesSeason& season : series.seasons.seasons()) {
        seasons.append(QJsonObject{{QStringLiteral("season"), season.season},
                                   {QStringLiteral("episodes"), toJson(season.episodes, shown)}});
    }
    return {{QStringLiteral("seriesId"), series.seriesId},
            {QStringLiteral("name"), series.name},
            {QStringLiteral("coverUrl"), shown(series.coverUrl)},
            {QStringLiteral("categoryId"), series.categoryId},
            {QStringLiteral("categoryName"), series.categoryName},
            {QStringLiteral("rating"), series.rating},
            {QStringLiteral("releaseDate"), series.releaseDate},
            {QStringLiteral("plot"), series.plot},
            {QStringLiteral("seasons"), seasons}};
}

// A programme without a valid start or stop keeps the key, with an empty string as its value.
QJsonObject toJson(const EpgProgramItem& programme) {
    return {{QStringLiteral("title"), programme.title},
            {QStringLiteral("start"), isoWithOffset(programme.start)},
            {QStringLiteral("stop"), isoWithOffset(programme.stop)}};
}

// Keyed by channel id, so a reader can look a channel up directly. QJsonObject orders its keys
// itself, and the order of channelIds is not kept. An id for which find gives null is left out.
QJsonObject toJson(const EpgGuide& guide) {
    QJsonObject object;
    for (const QString& channelId : guide.channelIds()) {
        if (const auto* programmes = guide.find(channelId))
            object.insert(channelId, toJson(*programmes));
    }
    return object;
}

QJsonObject toJson(const CatalogSnapshot& snapshot, const AddressShown& shown) {
    return {{QStringLiteral("liveCategories"), toJson(snapshot.liveCategories)},
            {QStringLiteral("movieCategories"), toJson(snapshot.movieCategories)},
            {QStringLiteral("seriesCategories"), toJson(snapshot.seriesCategories)},
            {QStringLiteral("liveChannels"), toJson(snapshot.liveChannels, shown)},
            {QStringLiteral("movies"), toJson(snapshot.movies, shown)},
            {QStringLiteral("series"), toJson(snapshot.series, shown)},
            {QStringLiteral("guide"), toJson(snapshot.guide)}};
}

// This and the overloads below make arrayOf available outside this file, where the unnamed
// namespace hides it, and let the object overloads above convert their nested lists by the same
// name.
QJsonArray toJson(const QList<StreamCategory>& categories) {
    return arrayOf(categories);
}
QJsonArray toJson(const QList<LiveChannelItem>& channels, const AddressShown& shown) {
    return arrayOf(channels, shown);
}
QJsonArray toJson(const QList<VodMovieItem>& movies, const AddressShown& shown) {
    return arrayOf(movies, shown);
}
QJsonArray toJson(const QList<SubtitleSource>& sources, const AddressShown& shown) {
    return arrayOf(sources, shown);
}
QJsonArray toJson(const QList<SeriesEpisodeItem>& episodes, const AddressShown& shown) {
    return arrayOf(episodes, shown);
}
QJsonArray toJson(const QList<SeriesItem>& series, const AddressShown& shown) {
    return arrayOf(series, shown);
}
QJsonArray toJson(const QList<EpgProgramItem>& programmes) {
    return arrayOf(programmes);
}

} // namespace kivo::cli
