#include "state/kept/kept_catalog.h"

#include "state/kept/kept_payload.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <system_error>
#include <type_traits>

namespace kivo::kept {

namespace {

// The smallest number of bytes one element of each list takes in the payload, so
// that a damaged count cannot make the reader reserve more than the file could hold.
// Channels and movies take exactly theirs: the reader finds the later lists by them.
constexpr qsizetype categoryBytes = 3 * 4;
constexpr qsizetype channelBytes = 9 * 4;
constexpr qsizetype movieBytes = 9 * 4;
constexpr qsizetype seriesBytes = 8 * 4 + 4;
constexpr qsizetype seasonBytes = 8 + 4;
constexpr qsizetype episodeBytes = 4 + 8 + 8 + 3 * 4 + 4;
constexpr qsizetype subtitleBytes = 3 * 4;
constexpr qsizetype guideChannelBytes = 4 + 4;
constexpr qsizetype programmeBytes = 4 + 8 + 8 + 1;

// A channel's archive in one word: the mode in bits 0-7, the days in bits 8-16, the
// correction in minutes (+4096) in bits 17-29; bits 30 and 31 are 0.
constexpr int maxArchiveDays = 365;
constexpr int maxCorrectionMinutes = 48 * 60;

quint32 packedArchive(const ChannelArchive& archive) {
    const int minutes =
        std::clamp(archive.correctionSeconds / 60, -maxCorrectionMinutes, maxCorrectionMinutes);
    return quint32(archive.mode) | quint32(std::clamp<int>(archive.days, 0, maxArchiveDays)) << 8 |
           quint32(minutes + 4096) << 17;
}

// False for a word no channel could have written.
bool unpackArchive(quint32 word, ChannelArchive& archive) {
    const quint32 mode = word & 0xff;
    const int days = int((word >> 8) & 0x1ff);
    const int minutes = int((word >> 17) & 0x1fff) - 4096;
    if (word >> 30 || mode > quint32(ArchiveMode::vod) || days > maxArchiveDays ||
        std::abs(minutes) > maxCorrectionMinutes)
        return false;
    archive.mode = ArchiveMode(mode);
    archive.days = qint16(days);
    archive.correctionSeconds = minutes * 60;
    return true;
}

void writeCategories(PayloadWriter& out, const QList<StreamCategory>& categories) {
    out.count(categories.size());
    for (const StreamCategory& category : categories) {
        out.text(category.categoryId);
        out.text(category.categoryName);
        out.number<quint32>(static_cast<quint32>(category.kind));
    }
}

QList<StreamCategory> readCategories(PayloadReader& in) {
    QList<StreamCategory> categories;
    const qsizetype count = in.count(categoryBytes);
    categories.reserve(count);
    for (qsizetype i = 0; i < count && in.ok(); ++i) {
        StreamCategory category;
        category.categoryId = in.text();
        category.categoryName = in.text();
        const auto kind = in.number<quint32>();
        // The check takes series as the highest kind: one added after it needs this bound raised,
        // or its value is turned away before the cast.
        if (kind > static_cast<quint32>(StreamContentKind::series))
            return {};
        category.kind = static_cast<StreamContentKind>(kind);
        categories.append(std::move(category));
    }
    return categories;
}

// Values written with text and with uniqueText are both read back with in.text(), so changing one
// call for the other here needs no change in readEpisodes.
void writeEpisodes(PayloadWriter& out, const QList<SeriesEpisodeItem>& episodes) {
    out.count(episodes.size());
    for (const SeriesEpisodeItem& episode : episodes) {
        out.uniqueText(episode.id);
        out.number<qint64>(episode.season);
        out.number<qint64>(episode.episodeNum);
        out.uniqueText(episode.title);
        out.uniqueText(episode.streamUrl);
        out.text(episode.duration);
        out.count(episode.subtitleSources.size());
        for (const SubtitleSource& source : episode.subtitleSources) {
            out.uniqueText(source.url);
            out.text(source.title);
            out.text(source.lang);
        }
    }
}

// Stops as soon as the reader has failed and returns what it has so far; readCatalog tests the
// same reader afterwards and then drops the whole catalogue.
QList<SeriesEpisodeItem> readEpisodes(PayloadReader& in) {
    QList<SeriesEpisodeItem> episodes;
    const qsizetype count = in.count(episodeBytes);
    episodes.reserve(count);
    for (qsizetype i = 0; i < count && in.ok(); ++i) {
        SeriesEpisodeItem episode;
        episode.id = in.text();
        episode.season = in.number<qint64>();
        episode.episodeNum = in.number<qint64>();
        episode.title = in.text();
        episode.streamUrl = in.text();
        episode.duration = in.text();
        const qsizetype sources = in.count(subtitleBytes);
        for (qsizetype s = 0; s < sources && in.ok(); ++s) {
            SubtitleSource source;
            source.url = in.text();
            source.title = in.text();
            source.lang = in.text();
            episode.subtitleSources.append(std::move(source));
        }
        episodes.append(std::move(episode));
    }
    return episodes;
}

// Reads a kept file with `read` while its checksum is worked out beside it. In place, the
// reader writes the texts' headers into the buffer: the checksum worked out while the
// buffer was filled is the one checked; for a mapped file the checksum reads a second
// mapping of the same bytes; else it is checked before the reading.
template <typename Kept, typename Read>
std::optional<Kept> readKept(QByteArrayView bytes, Kind kind, const QString& profileId, Refusal* refusal,
                             KeptBuffer* inPlace, Read read) {
    const auto reading = [&](const Unframed& framed, const std::function<void()>& startChecksum) {
        return read(framed, refusal, inPlace, startChecksum);
    };
    if (inPlace && inPlace->checksumBeforeTrailer())
        return unframeAndReadChecked<Kept>(bytes, *inPlace->checksumBeforeTrailer(), kind, profileId, refusal,
                                           reading);
    // A mapped file: the checksum reads the second mapping, let go once it is done.
    std::optional<Kept> kept =
        unframeAndRead<Kept>(bytes, inPlace ? inPlace->pristine() : bytes, kind, profileId, refusal, reading);
    if (inPlace)
        inPlace->releasePristine();
    return kept;
}

// Files hold moments as UTC milliseconds, so a file read after a change of time zone still means
// the same moments, shown in the new local time: 0 becomes 01:00 on 1 January 1970 where the clock
// was one hour ahead of UTC.
QDateTime localTime(qint64 utcMs) {
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
}

} // namespace

QByteArray encodeCatalog(const QString& profileId, const CatalogSnapshot& catalog, const QDateTime& savedAt) {
    PayloadWriter out;
    writeCategories(out, catalog.liveCategories);
    writeCategories(out, catalog.movieCategories);
    writeCategories(out, catalog.seriesCategories);
    out.count(catalog.liveChannels.size());
    for (const LiveChannelItem& channel : catalog.liveChannels) {
        out.uniqueText(channel.streamId);
        out.uniqueText(channel.name);
        out.uniqueText(channel.logoUrl);
        out.text(channel.categoryId);
        out.text(channel.categoryName);
        out.uniqueText(channel.streamUrl);
        out.text(channel.epgChannelId);
        // The catch-up: mode, days and correction in one word, and the source (mostly the
        // header's, shared by every channel).
        out.number<quint32>(packedArchive(channel.archive));
        out.text(channel.archive.source);
    }
    out.count(catalog.movies.size());
    for (const VodMovieItem& movie : catalog.movies) {
        out.uniqueText(movie.streamId);
        out.uniqueText(movie.name);
        out.uniqueText(movie.posterUrl);
        out.text(movie.categoryId);
        out.text(movie.categoryName);
        out.uniqueText(movie.streamUrl);
        out.text(movie.rating);
        out.text(movie.year);
        out.uniqueText(movie.plot);
    }
    out.count(catalog.series.size());
    for (const SeriesItem& series : catalog.series) {
        out.uniqueText(series.seriesId);
        out.uniqueText(series.name);
        out.uniqueText(series.coverUrl);
        out.text(series.categoryId);
        out.text(series.categoryName);
        out.text(series.rating);
        out.text(series.releaseDate);
        out.uniqueText(series.plot);
        out.count(series.seasons.size());
        for (const SeriesSeason& season : series.seasons.seasons()) {
            out.number<qint64>(season.season);
            writeEpisodes(out, season.episodes);
        }
    }
    return frame(
        Header{.kind = Kind::catalog, .savedAtMs = savedAt.toMSecsSinceEpoch(), .profileId = profileId},
        out.finish());
}

namespace {

void readChannels(PayloadReader& in, qsizetype count, QList<LiveChannelItem>& channels) {
    channels.reserve(count);
    for (qsizetype i = 0; i < count && in.ok(); ++i) {
        LiveChannelItem& channel = channels.emplace_back();
        channel.streamId = in.text();
        channel.name = in.text();
        channel.logoUrl = in.text();
        channel.categoryId = in.text();
        channel.categoryName = in.text();
        channel.streamUrl = in.text();
        channel.epgChannelId = in.text();
        if (!unpackArchive(in.number<quint32>(), channel.archive))
            in.refuse();
        channel.archive.source = in.text();
    }
}

QList<VodMovieItem> readMovies(PayloadReader& in, qsizetype count) {
    QList<VodMovieItem> movies;
    movies.reserve(count);
    for (qsizetype i = 0; i < count && in.ok(); ++i) {
        VodMovieItem& movie = movies.emplace_back();
        movie.streamId = in.text();
        movie.name = in.text();
        movie.posterUrl = in.text();
        movie.categoryId = in.text();
        movie.categoryName = in.text();
        movie.streamUrl = in.text();
        movie.rating = in.text();
        movie.year = in.text();
        movie.plot = in.text();
    }
    return movies;
}

// Reads its own count, unlike the channels and movies: the series are the last list, so no other
// position depends on it.
void readSeries(PayloadReader& in, QList<SeriesItem>& list) {
    const qsizetype count = in.count(seriesBytes);
    list.reserve(count);
    for (qsizetype i = 0; i < count && in.ok(); ++i) {
        SeriesItem& series = list.emplace_back();
        series.seriesId = in.text();
        series.name = in.text();
        series.coverUrl = in.text();
        series.categoryId = in.text();
        series.categoryName = in.text();
        series.rating = in.text();
        series.releaseDate = in.text();
        series.plot = in.text();
        const qsizetype seasons = in.count(seasonBytes);
        for (qsizetype s = 0; s < seasons && in.ok(); ++s) {
            // Read in a statement of its own because C++ leaves the order of a call's arguments
            // open: with both reads inside insert, the episodes could be read before the number.
            const auto number = in.number<qint64>();
            series.seasons.insert(number, readEpisodes(in));
        }
    }
}

// Runs `work` on a thread of its own when `apart`, else when its result is asked for.
template <typename Work> std::future<std::invoke_result_t<Work>> beside(bool apart, Work work) {
    // After a failed start `work` is moved a second time below, so it must still be usable after a
    // move. The lambda in readCatalog is, holding just a reference and a number.
    if (apart) {
        try {
            return std::async(std::launch::async, std::move(work));
        } catch (const std::system_error&) {
            // No thread to be had: done here instead.
        }
    }
    // Runs inside get(), on the thread that calls it; without that call the work is not done at
    // all.
    return std::async(std::launch::deferred, std::move(work));
}

std::optional<KeptCatalog> readCatalog(const Unframed& framed, Refusal* refusal, KeptBuffer* inPlace,
                                       const std::function<void()>& startChecksum) {
    PayloadReader in(framed.payload, inPlace);
    KeptCatalog kept;
    kept.savedAt = localTime(framed.header.savedAtMs);
    CatalogSnapshot& catalog = kept.catalog;
    catalog.liveCategories = readCategories(in);
    catalog.movieCategories = readCategories(in);
    catalog.seriesCategories = readCategories(in);

    // Channel and movie records have a fixed size, so where the movies and the series
    // start is known now: the movies, the larger part of a catalogue, are read on a second
    // thread while this one reads the channels and the series. Their list is made there
    // too: the first writes to a list's fresh pages cost about as much as reading its
    // records, and so they are shared out as well. Each reader stops at its first fault,
    // and a fault in any of them refuses the file.
    const qsizetype channelCount = in.count(channelBytes);
    PayloadReader moviesIn = in.ahead(channelCount * channelBytes);
    const qsizetype movieCount = moviesIn.count(movieBytes);
    PayloadReader seriesIn = moviesIn.ahead(movieCount * movieBytes);
    std::future<QList<VodMovieItem>> movies =
        beside(in.readsInPlace(), [&moviesIn, movieCount] { return readMovies(moviesIn, movieCount); });
    startChecksum();
    readChannels(in, channelCount, catalog.liveChannels);
    readSeries(seriesIn, catalog.series);
    catalog.movies = movies.get();
    if (!in.ok() || !moviesIn.ok() || !seriesIn.ok() || !seriesIn.atEnd()) {
        if (refusal)
            *refusal = Refusal::damaged;
        return std::nullopt;
    }
    return kept;
}

} // namespace

std::optional<KeptCatalog> decodeCatalog(QByteArrayView bytes, const QString& profileId, Refusal* refusal,
                                         KeptBuffer* inPlace) {
    return readKept<KeptCatalog>(bytes, Kind::catalog, profileId, refusal, inPlace, readCatalog);
}

QByteArray encodeGuide(const QString& profileId, const EpgGuide& guide, const QDateTime& savedAt) {
    PayloadWriter out;
    qint64 windowEndMs = 0;
    out.count(guide.channelCount());
    for (const QString& channelId : guide.channelIds()) {
        const QList<EpgProgramItem>& programmes = *guide.find(channelId);
        out.text(channelId);
        out.count(programmes.size());
        for (const EpgProgramItem& programme : programmes) {
            const qint64 stopMs = programme.stop.toMSecsSinceEpoch();
            out.text(programme.title);
            out.number<qint64>(programme.start.toMSecsSinceEpoch());
            out.number<qint64>(stopMs);
            out.number<quint8>(quint8(programme.genre));
            windowEndMs = std::max(windowEndMs, stopMs);
        }
    }
    out.number<qint64>(windowEndMs);
    return frame(
        Header{.kind = Kind::guide, .savedAtMs = savedAt.toMSecsSinceEpoch(), .profileId = profileId},
        out.finish());
}

namespace {

std::optional<KeptGuide> readGuide(const Unframed& framed, Refusal* refusal, KeptBuffer* inPlace,
                                   const std::function<void()>& startChecksum) {
    startChecksum();
    PayloadReader in(framed.payload, inPlace);
    KeptGuide kept;
    kept.savedAt = localTime(framed.header.savedAtMs);
    // Programmes of one guide share a few thousand distinct times; a local time is
    // worked out once for each.
    QHash<qint64, QDateTime> times;
    const auto timeOf = [&times](qint64 utcMs) {
        auto found = times.constFind(utcMs);
        if (found == times.cend())
            found = times.insert(utcMs, localTime(utcMs));
        return *found;
    };
    const qsizetype channels = in.count(guideChannelBytes);
    for (qsizetype c = 0; c < channels && in.ok(); ++c) {
        QList<EpgProgramItem>& programmes = kept.guide.programmesFor(in.text());
        const qsizetype count = in.count(programmeBytes);
        programmes.reserve(programmes.size() + count);
        for (qsizetype i = 0; i < count && in.ok(); ++i) {
            EpgProgramItem& programme = programmes.emplace_back();
            programme.title = in.text();
            programme.start = timeOf(in.number<qint64>());
            programme.stop = timeOf(in.number<qint64>());
            programme.genre = EpgGenre(std::min(in.number<quint8>(), quint8(EpgGenre::Other)));
        }
    }
    const auto windowEndMs = in.number<qint64>();
    if (!in.ok() || !in.atEnd()) {
        if (refusal)
            *refusal = Refusal::damaged;
        return std::nullopt;
    }
    if (windowEndMs > 0)
        kept.windowEnd = localTime(windowEndMs);
    return kept;
}

} // namespace

std::optional<KeptGuide> decodeGuide(QByteArrayView bytes, const QString& profileId, Refusal* refusal,
                                     KeptBuffer* inPlace) {
    return readKept<KeptGuide>(bytes, Kind::guide, profileId, refusal, inPlace, readGuide);
}

} // namespace kivo::kept
