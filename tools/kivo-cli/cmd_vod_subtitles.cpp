#include "catalog_json.h"
#include "cli.h"
#include "data/iptv_client_service.h"

namespace kivo::cli {

namespace {

const QString usage =
    QStringLiteral("vod-subtitles SERVER USERNAME [PASSWORD | --password-stdin] STREAM_ID [--json [--raw]]");

QCoro::Task<int> vodSubtitles(Arguments arguments) {
    IptvProfile profile;
    profile.type = PlaylistProfileType::xtream;
    profile.password = takePassword(arguments, 2, 3, usage);
    profile.serverUrl = arguments.positionals.value(0);
    profile.username = arguments.positionals.value(1);
    IptvClientService service;
    // The lookup never fails: a refused or broken answer is simply no subtitles.
    QCoro::Task<QList<SubtitleSource>> lookup =
        service.fetchXtreamVodSubtitles(profile, arguments.positionals.value(2).trimmed());
    const QList<SubtitleSource> sources = co_await std::move(lookup);
    if (arguments.json()) {
        printJson(toJson(sources, AddressShown::forArguments(arguments.has(QStringLiteral("raw")),
                                                             {profile.username, profile.password})));
        co_return 0;
    }
    printLine(QStringLiteral("%1 subtitle files").arg(sources.size()));
    for (const SubtitleSource& source : sources)
        printLine(QStringLiteral("  [%1] %2").arg(source.lang, source.title));
    co_return 0;
}

const bool registered = registerCommand(Command{{QStringLiteral("vod-subtitles")}, usage, {}, vodSubtitles});

} // namespace

} // namespace kivo::cli
