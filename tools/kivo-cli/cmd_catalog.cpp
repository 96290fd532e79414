/*
 * Provides the catalog commands, which load a whole catalogue from an Xtream server, a playlist or
 * the demo source and print it as JSON or as a summary. Each handler checks its positionals, fills
 * an IptvProfile with the fields its source needs and awaits loadAndPrint(), which does the
 * loading, timing and output they share. A failed load leaves as a CliFailure with its text
 * already worded for the user, while a successful one ends in exitNow().
 */
#include "catalog_json.h"
#include "catalog_summary.h"
#include "cli.h"
#include "data/iptv_client_service.h"
#include "exit_now.h"
#include "net/secrets.h"

#include <QElapsedTimer>
#include <QUrl>

namespace kivo::cli {

namespace {

QCoro::Task<int> loadAndPrint(IptvProfile profile, bool json) {
    // Both the typed and the trimmed forms are listed, since a failure's text may contain either
    // one.
    const QStringList secrets{profile.username, profile.password, profile.username.trimmed(),
                              profile.password.trimmed()};
    IptvClientService service;
    QElapsedTimer timer;
    timer.start();
    CatalogSnapshot snapshot;
    try {
        // The task is a named variable because g++ 12 mishandles temporaries inside a co_await
        // expression; the handlers below do the same.
        QCoro::Task<CatalogSnapshot> loading = service.loadProfileCatalog(profile);
        snapshot = co_await std::move(loading);
    } catch (const std::exception& failure) {
        throw CliFailure(userFacingFailure(failure, secrets));
    }
    // Read before any output, so the reported time leaves out building and writing the text.
    const qint64 elapsed = timer.elapsed();
    if (json) {
        printJson(toJson(snapshot));
    } else {
        // One write: a large catalogue's summary has hundreds of lines.
        printLine(catalogSummary(snapshot).join(QLatin1Char('\n')) + QLatin1Char('\n') +
                  QStringLiteral("Loaded in %1 ms").arg(elapsed));
    }
    // No co_return follows, so exitNow() must not return: running off the end of a Task<int>
    // coroutine is undefined. printJson() and printLine() have flushed standard output by now.
    exitNow();
}

QCoro::Task<int> runXtream(Arguments arguments) {
    if (arguments.positionals.size() != 3)
        throw CliFailure(
            QStringLiteral("Usage: kivo-cli catalog xtream SERVER USERNAME PASSWORD [--epg URL] [--json]"));
    IptvProfile profile;
    profile.id = QStringLiteral("cli");
    profile.type = PlaylistProfileType::xtream;
    profile.serverUrl = arguments.positionals[0];
    profile.username = arguments.positionals[1];
    profile.password = arguments.positionals[2];
    profile.epgUrl = arguments.value(QStringLiteral("epg")).value_or(QString());
    // Progress goes to standard error, which keeps standard output pure JSON under --json. The
    // address is masked before it is shown.
    printError(QStringLiteral("Loading the Xtream catalogue of %1 ...")
                   .arg(maskAddress(profile.normalizedBaseUrl())));
    QCoro::Task<int> loading = loadAndPrint(profile, arguments.json());
    const int status = co_await std::move(loading);
    co_return status;
}

QCoro::Task<int> runM3u(Arguments arguments) {
    if (arguments.positionals.size() != 1)
        throw CliFailure(QStringLiteral("Usage: kivo-cli catalog m3u URL_OR_PATH [--epg URL] [--json]"));
    IptvProfile profile;
    profile.id = QStringLiteral("cli");
    profile.type = PlaylistProfileType::m3u;
    profile.m3uUrl = arguments.positionals[0];
    profile.epgUrl = arguments.value(QStringLiteral("epg")).value_or(QString());
    printError(QStringLiteral("Loading the playlist %1 ...").arg(maskAddress(profile.m3uUrl.trimmed())));
    QCoro::Task<int> loading = loadAndPrint(profile, arguments.json());
    const int status = co_await std::move(loading);
    co_return status;
}

QCoro::Task<int> runDemo(Arguments arguments) {
    if (!arguments.positionals.isEmpty())
        throw CliFailure(QStringLiteral("Usage: kivo-cli catalog demo [--json]"));
    IptvProfile profile;
    profile.id = QStringLiteral("cli");
    profile.name = QStringLiteral("Demo");
    profile.type = PlaylistProfileType::demo;
    QCoro::Task<int> loading = loadAndPrint(profile, arguments.json());
    const int status = co_await std::move(loading);
    co_return status;
}

// Runs during static initialisation, before run() sorts the registry. Listing "epg" is what makes
// "--epg URL" take the next word. The demo command lists nothing, so there "--epg URL" leaves URL
// as a positional and runDemo() answers with its usage.
const bool registered = [] {
    registerCommand({{QStringLiteral("catalog"), QStringLiteral("xtream")},
                     QStringLiteral("catalog xtream SERVER USERNAME PASSWORD [--epg URL] [--json]"),
                     {QStringLiteral("epg")},
                     runXtream});
    registerCommand({{QStringLiteral("catalog"), QStringLiteral("m3u")},
                     QStringLiteral("catalog m3u URL_OR_PATH [--epg URL] [--json]"),
                     {QStringLiteral("epg")},
                     runM3u});
    registerCommand({{QStringLiteral("catalog"), QStringLiteral("demo")},
                     QStringLiteral("catalog demo [--json]"),
                     {},
                     runDemo});
    return true;
}();

} // namespace

} // namespace kivo::cli
