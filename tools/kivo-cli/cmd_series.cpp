#include "catalog_json.h"
#include "cli.h"
#include "data/iptv_client_service.h"
#include "net/http_client.h"
#include "net/secrets.h"

namespace kivo::cli {

namespace {

const QString usage =
    QStringLiteral("series SERVER USERNAME [PASSWORD | --password-stdin] SERIES_ID [--json [--raw]]");

IptvProfile xtreamProfile(Arguments& arguments) {
    IptvProfile profile;
    profile.type = PlaylistProfileType::xtream;
    profile.password = takePassword(arguments, 2, 3, usage);
    profile.serverUrl = arguments.positionals.value(0);
    profile.username = arguments.positionals.value(1);
    return profile;
}

// The user-facing sentence of a failed transfer, without the account's credentials.
CliFailure unreachable(const TransferError& error, const IptvProfile& profile) {
    return CliFailure(removeSecrets(
        QStringLiteral("Could not reach the server. Check the internet connection and try again.\n(") +
            error.description() + QLatin1Char(')'),
        {profile.username, profile.password}));
}

QCoro::Task<int> series(Arguments arguments) {
    const IptvProfile profile = xtreamProfile(arguments);
    // Only the id is needed to fetch the details; the series list (often tens of
    // megabytes) is not loaded for the other fields, which stay empty.
    SeriesItem item;
    item.seriesId = arguments.positionals.value(2).trimmed();
    IptvClientService service;
    SeriesItem details;
    try {
        QCoro::Task<SeriesItem> fetching = service.fetchXtreamSeriesDetails(profile, item);
        details = co_await std::move(fetching);
    } catch (const TransferError& error) {
        throw unreachable(error, profile);
    }
    if (arguments.json()) {
        printJson(toJson(details, AddressShown::forArguments(arguments.has(QStringLiteral("raw")),
                                                             {profile.username, profile.password})));
        co_return 0;
    }
    qsizetype episodes = 0;
    for (const SeriesSeason& season : details.seasons.seasons())
        episodes += season.episodes.size();
    printLine(QStringLiteral("Series %1: %2 seasons, %3 episodes")
                  .arg(details.seriesId)
                  .arg(details.seasons.size())
                  .arg(episodes));
    for (const SeriesSeason& season : details.seasons.seasons()) {
        printLine(QStringLiteral("  Season %1: %2 episodes").arg(season.season).arg(season.episodes.size()));
        for (const SeriesEpisodeItem& episode : season.episodes) {
            printLine(QStringLiteral("    %1. %2%3")
                          .arg(episode.episodeNum)
                          .arg(episode.title,
                               episode.subtitleSources.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" (%1 subtitles)").arg(episode.subtitleSources.size())));
        }
    }
    co_return 0;
}

const bool registered = registerCommand(Command{{QStringLiteral("series")}, usage, {}, series});

} // namespace

} // namespace kivo::cli
