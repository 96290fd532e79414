/*
 * Loads a whole catalogue from one of four kinds of source and prints it as JSON or as a short
 * summary. Each runner checks its positionals, fills in a profile, and hands it to one shared
 * coroutine that loads, prints and ends the process; three of them first name the source on
 * standard error. Load failures are turned into a CliFailure there, which the caller in cli.cpp
 * prints. The commands enter the registry through a static initialiser at the end.
 */
#include "catalog_json.h"
#include "catalog_summary.h"
#include "cli.h"
#include "data/iptv_client_service.h"
#include "data/portal_address.h"
#include "exit_now.h"
#include "net/secrets.h"

#include <QElapsedTimer>
#include <QUrl>

namespace kivo::cli {

namespace {

// These strings must stay above `registered`: constants of one source file are initialised in the
// order they are written, and the registration copies them.
const QString xtreamUsage = QStringLiteral(
    "catalog xtream SERVER USERNAME [PASSWORD | --password-stdin] [--epg URL] [--json [--raw]]");
const QString m3uUsage = QStringLiteral("catalog m3u URL_OR_PATH [--epg URL] [--json [--raw]]");
const QString demoUsage = QStringLiteral("catalog demo [--json]");
const QString portalUsage = QStringLiteral("catalog portal ADDRESS MAC [--epg URL] [--json [--raw]]");

QCoro::Task<int> loadAndPrint(IptvProfile profile, Arguments arguments) {
    // What is known to be secret: the account, and what the playlist's and guide's own
    // links carry (the same user name and password are then in every stream address).
    QStringList secrets{profile.username, profile.password, profile.username.trimmed(),
                        profile.password.trimmed()};
    secrets << credentialsIn(profile.m3uUrl) << credentialsIn(profile.epgUrl)
            << credentialsIn(profile.serverUrl);
    const bool json = arguments.json();
    // --raw affects the printed catalogue alone; the failure text below has the secrets removed
    // either way.
    const AddressShown shown = AddressShown::forArguments(arguments.has(QStringLiteral("raw")), secrets);
    IptvClientService service;
    QElapsedTimer timer;
    timer.start();
    CatalogSnapshot snapshot;
    try {
        QCoro::Task<CatalogSnapshot> loading = service.loadProfileCatalog(profile);
        snapshot = co_await std::move(loading);
    } catch (const std::exception& failure) {
        // The original exception ends here. What travels on is one finished sentence, which
        // runGuarded() prints before returning status 1.
        throw CliFailure(userFacingFailure(failure, secrets));
    }
    // Read before printing, so the time shown covers the load and not the output.
    const qint64 elapsed = timer.elapsed();
    if (json) {
        // The summary has no use for `shown`: it consists of counts and category names, so --raw
        // changes nothing without --json.
        printJson(toJson(snapshot, shown));
    } else {
        // One write: a large catalogue's summary has hundreds of lines.
        printLine(catalogSummary(snapshot).join(QLatin1Char('\n')) + QLatin1Char('\n') +
                  QStringLiteral("Loaded in %1 ms").arg(elapsed));
    }
    // No co_return follows, so this coroutine relies on exitNow() not returning. After a
    // successful load the callers' own co_return is therefore not reached.
    exitNow();
}

QCoro::Task<int> runXtream(Arguments arguments) {
    // Must come first: it checks the number of positionals and removes the password, so that
    // indexes 0 and 1 below exist and are SERVER and USERNAME.
    const QString password = takePassword(arguments, 2, 2, xtreamUsage);
    IptvProfile profile;
    profile.id = QStringLiteral("cli");
    profile.type = PlaylistProfileType::xtream;
    profile.serverUrl = arguments.positionals[0];
    profile.username = arguments.positionals[1];
    profile.password = password;
    profile.epgUrl = arguments.value(QStringLiteral("epg")).value_or(QString());
    // Goes to standard error, which keeps standard output pure JSON under --json. The address is
    // masked here even with --raw.
    printError(QStringLiteral("Loading the Xtream catalogue of %1 ...")
                   .arg(maskAddress(profile.normalizedBaseUrl(), {profile.username, profile.password})));
    QCoro::Task<int> loading = loadAndPrint(profile, std::move(arguments));
    const int status = co_await std::move(loading);
    co_return status;
}

QCoro::Task<int> runM3u(Arguments arguments) {
    if (arguments.positionals.size() != 1)
        throw CliFailure(QStringLiteral("Usage: kivo-cli ") + m3uUsage);
    IptvProfile profile;
    profile.id = QStringLiteral("cli");
    profile.type = PlaylistProfileType::m3u;
    profile.m3uUrl = arguments.positionals[0];
    profile.epgUrl = arguments.value(QStringLiteral("epg")).value_or(QString());
    printError(QStringLiteral("Loading the playlist %1 ...").arg(maskAddress(profile.m3uUrl.trimmed())));
    QCoro::Task<int> loading = loadAndPrint(profile, std::move(arguments));
    const int status = co_await std::move(loading);
    co_return status;
}

QCoro::Task<int> runPortal(Arguments arguments) {
    // A portal is addressed by a MAC address in place of an account, so no password is taken and
    // exactly two positionals fit.
    if (arguments.positionals.size() != 2)
        throw CliFailure(QStringLiteral("Usage: kivo-cli ") + portalUsage);
    IptvProfile profile;
    profile.id = QStringLiteral("cli");
    profile.type = PlaylistProfileType::portal;
    profile.serverUrl = arguments.positionals[0];
    profile.macAddress = arguments.positionals[1];
    profile.epgUrl = arguments.value(QStringLiteral("epg")).value_or(QString());
    printError(QStringLiteral("Loading the portal catalogue of %1 ...")
                   .arg(maskAddress(portal::rootOf(profile.serverUrl))));
    QCoro::Task<int> loading = loadAndPrint(profile, std::move(arguments));
    const int status = co_await std::move(loading);
    co_return status;
}

QCoro::Task<int> runDemo(Arguments arguments) {
    // The demo command registers no value options, so in "catalog demo --epg URL" the URL counts
    // as a positional and is refused here.
    if (!arguments.positionals.isEmpty())
        throw CliFailure(QStringLiteral("Usage: kivo-cli ") + demoUsage);
    IptvProfile profile;
    profile.id = QStringLiteral("cli");
    profile.name = QStringLiteral("Demo");
    profile.type = PlaylistProfileType::demo;
    QCoro::Task<int> loading = loadAndPrint(profile, std::move(arguments));
    const int status = co_await std::move(loading);
    co_return status;
}

// Runs during static initialisation, before run() sorts the registry. Listing "epg" as a value
// option is what lets "--epg URL" take the following word.
const bool registered = [] {
    registerCommand({{QStringLiteral("catalog"), QStringLiteral("xtream")},
                     xtreamUsage,
                     {QStringLiteral("epg")},
                     runXtream});
    registerCommand(
        {{QStringLiteral("catalog"), QStringLiteral("m3u")}, m3uUsage, {QStringLiteral("epg")}, runM3u});
    registerCommand({{QStringLiteral("catalog"), QStringLiteral("portal")},
                     portalUsage,
                     {QStringLiteral("epg")},
                     runPortal});
    registerCommand({{QStringLiteral("catalog"), QStringLiteral("demo")}, demoUsage, {}, runDemo});
    return true;
}();

} // namespace

} // namespace kivo::cli
