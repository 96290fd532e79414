/*
 * Lists the subtitle files an Xtream server offers for one video, as JSON or as one line per file
 * with its language and title. The server, account and stream id come from the four positionals,
 * and a single awaited lookup supplies the whole result.
 */
#include "catalog_json.h"
#include "cli.h"
#include "data/iptv_client_service.h"

namespace kivo::cli {

namespace {

QCoro::Task<int> vodSubtitles(Arguments arguments) {
    if (arguments.positionals.size() != 4)
        throw CliFailure(
            QStringLiteral("Usage: kivo-cli vod-subtitles SERVER USERNAME PASSWORD STREAM_ID [--json]"));
    // The count was checked above, so the indexes 0 to 3 used from here on all exist.
    IptvProfile profile;
    profile.type = PlaylistProfileType::xtream;
    profile.serverUrl = arguments.positionals.value(0);
    profile.username = arguments.positionals.value(1);
    profile.password = arguments.positionals.value(2);
    IptvClientService service;
    // The lookup never fails: a refused or broken answer is simply no subtitles.
    QCoro::Task<QList<SubtitleSource>> lookup =
        service.fetchXtreamVodSubtitles(profile, arguments.positionals.value(3).trimmed());
    const QList<SubtitleSource> sources = co_await std::move(lookup);
    if (arguments.json()) {
        printJson(toJson(sources));
        co_return 0;
    }
    // Since the lookup reports failure as an empty list, "0 subtitle files" covers both cases, and
    // the command returns 0 for either.
    printLine(QStringLiteral("%1 subtitle files").arg(sources.size()));
    for (const SubtitleSource& source : sources)
        printLine(QStringLiteral("  [%1] %2").arg(source.lang, source.title));
    co_return 0;
}

const bool registered =
    registerCommand(Command{{QStringLiteral("vod-subtitles")},
                            QStringLiteral("vod-subtitles SERVER USERNAME PASSWORD STREAM_ID [--json]"),
                            {},
                            vodSubtitles});

} // namespace

} // namespace kivo::cli
