// Xtream Codes answers: any bytes in the category and stream answers, the account
// answer, a series' details or a film's details give records or nothing, never a fault,
// and no text of them holds a control character.
// The first byte picks the answer; a NUL byte separates a category answer from its
// stream answer (no NUL: the category request failed).
#include "data/json_reader.h"
#include "data/xtream_assembly.h"
#include "fuzz_input.h"
#include "shown_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivo;
    if (size == 0)
        return 0;
    const int mode = data[0] % 6;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    std::optional<QByteArray> categories;
    std::optional<QByteArray> streams = rest;
    if (const qsizetype nul = rest.indexOf('\0'); nul >= 0) {
        categories = rest.left(nul);
        streams = rest.mid(nul + 1);
    }
    IptvProfile profile;
    profile.type = PlaylistProfileType::xtream;
    profile.serverUrl = QStringLiteral("http://127.0.0.1:8813/");
    profile.username = QStringLiteral("kivo user");
    profile.password = QStringLiteral("S3cret&Pass");
    const xtream::AddressParts parts = xtream::AddressParts::of(profile);
    switch (mode) {
    case 0: {
        const auto live = xtream::assembleLive(categories, streams, parts);
        if (!live.isList && !live.items.isEmpty())
            fuzz::finding();
        fuzz::requireClean(live.items);
        fuzz::requireClean(live.categories);
        break;
    }
    case 1: {
        const auto movies = xtream::assembleMovies(categories, streams, parts);
        if (!movies.isList && !movies.items.isEmpty())
            fuzz::finding();
        fuzz::requireClean(movies.items);
        fuzz::requireClean(movies.categories);
        break;
    }
    case 2: {
        const auto series = xtream::assembleSeries(categories, streams, parts);
        if (!series.isList && !series.items.isEmpty())
            fuzz::finding();
        fuzz::requireClean(series.items);
        fuzz::requireClean(series.categories);
        break;
    }
    case 3:
        xtream::accountRefused(rest);
        break;
    case 4: {
        SeriesItem series;
        series.seriesId = QStringLiteral("7");
        series.name = QStringLiteral("Show");
        const SeriesItem details = xtream::assembleSeriesDetails(rest, series, parts);
        fuzz::requireClean(details);
        for (const SeriesSeason& season : details.seasons.seasons())
            for (const SeriesEpisodeItem& episode : season.episodes)
                fuzz::requireClean(episode.title);
        break;
    }
    case 5:
        xtream::vodSubtitles(rest, parts.base);
        break;
    }
    return 0;
}
