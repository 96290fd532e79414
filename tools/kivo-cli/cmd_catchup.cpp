// kivo-cli catchup ...: the archive addresses the player would try for a past programme,
// in the order it would try them.
#include "catalog_json.h"
#include "catalog_summary.h"
#include "cli.h"
#include "data/catchup_address.h"
#include "data/iptv_client_service.h"
#include "data/provider_clock.h"
#include "data/xtream_archive.h"
#include "data/xtream_assembly.h"
#include "exit_now.h"
#include "net/secrets.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>

namespace kivo::cli {

namespace {

// Both usage strings are copied by the registration at the end of the file, so they must be
// defined before it.
const QString xtreamUsage =
    QStringLiteral("catchup xtream SERVER USERNAME [PASSWORD | --password-stdin] STREAM_ID START [--raw]");
const QString m3uUsage = QStringLiteral("catchup m3u PLAYLIST CHANNEL START [--epg URL] [--raw]");

// START as the programme's start in UTC: "2026-06-01T18:00:00Z".
QDateTime startArgument(const QString& text) {
    QDateTime start = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    // A date without seconds or with an offset such as +02:00 does not fit the pattern and ends
    // here.
    if (!start.isValid())
        throw CliFailure(
            QStringLiteral("START must be the programme's start in UTC, as YYYY-MM-DDTHH:MM:SSZ."));
    // The Z in the pattern is matched as a plain letter, so the parsed time counts as local.
    // Setting the zone keeps the clock reading: 18:00 typed stays 18:00 UTC, where toUTC() would
    // shift it by the local offset.
    start.setTimeZone(QTimeZone::utc());
    return start;
}

// Gives the form startArgument() reads, so a start quoted in a message can be typed back as START.
// The conversion matters because a programme's time may carry another zone.
QString shownStart(const QDateTime& start) {
    return start.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// The programme's refusal, or nothing when the archive holds it.
void requirePlayable(const ChannelArchive& archive, const ArchiveProgramme& programme,
                     const QString& channel) {
    // Taken once, so both checks judge the programme against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Asked before the archive check, so that a future programme gets its own message and is not
    // reported as missing from the archive.
    if (programme.start > now)
        throw CliFailure(QStringLiteral("The programme of %1 at %2 has not begun.")
                             .arg(channel, shownStart(programme.start)));
    // An archive with days = 7 is reported as keeping 7 days; with 0 or less the message falls
    // back to the default for archives that state no length.
    if (!isArchivePlayable(archive, programme, now))
        throw CliFailure(QStringLiteral("The programme of %1 at %2 is not in the archive (it keeps %3 days).")
                             .arg(channel, shownStart(programme.start))
                             .arg(archive.days > 0 ? archive.days : ChannelArchive::unstatedDays));
}

// Asks the server for the account, the live streams and the channel's archive table, then narrows
// down in steps: the stream by its id, its archive, the programme by its start. Each step has its
// own failure message, and the addresses are printed once all of them hold.
QCoro::Task<int> runXtream(Arguments arguments) {
    IptvProfile profile;
    profile.type = PlaylistProfileType::xtream;
    // Five positionals with the password, four without. After this call SERVER, USERNAME,
    // STREAM_ID and START are at 0 to 3, which the reads below count on.
    profile.password = takePassword(arguments, 2, 4, xtreamUsage);
    profile.serverUrl = arguments.positionals.value(0);
    profile.username = arguments.positionals.value(1);
    const QString streamId = arguments.positionals.value(2).trimmed();
    const QDateTime start = startArgument(arguments.positionals.value(3));
    const QStringList secrets{profile.username, profile.password, profile.username.trimmed(),
                              profile.password.trimmed()};
    const AddressShown shown = AddressShown::forArguments(arguments.has(QStringLiteral("raw")), secrets);
    // Built from the profile, so the server, user name and password must be filled in before this
    // line.
    const auto parts = xtream::AddressParts::of(profile);

    IptvClientService service;
    const CatalogClientLimits& limits = service.limits();
    HttpResponse account;
    HttpResponse streams;
    HttpResponse table;
    try {
        // Awaited alone, so a refused login stops the command before the other two requests are
        // made. The same answer also supplies the server's clock further down.
        QCoro::Task<HttpResponse> accountDownload = service.http().get(QUrl(parts.api()), limits.account);
        account = co_await std::move(accountDownload);
        if (xtream::accountRefused(account.body))
            throw IptvLoginException(QStringLiteral("Login failed: check the username and password."));
        QCoro::Task<HttpResponse> streamsDownload = service.http().get(
            QUrl(parts.api() + QStringLiteral("&action=get_live_streams")), limits.streams);
        // QCoro tasks start when they are called, so this request is under way before the streams
        // are awaited and the two downloads overlap.
        QCoro::Task<HttpResponse> tableDownload =
            service.http().get(QUrl(xtream::archiveTableAddress(parts, streamId)), limits.details);
        streams = co_await std::move(streamsDownload);
        table = co_await std::move(tableDownload);
    } catch (const IptvLoginException&) {
        // Passed on unchanged: runGuarded() has its own handler for a refused login and prints its
        // message.
        throw;
    } catch (const std::exception& failure) {
        throw CliFailure(userFacingFailure(failure, secrets));
    }
    // An account answer that yields no clock is treated as a server running on UTC.
    const ProviderClock clock = ProviderClock::fromAccountAnswer(account.body).value_or(ProviderClock::utc());
    const auto live = xtream::assembleLive(std::nullopt, streams.body, parts);
    // Ids are compared as text, so "0123" does not find stream "123".
    const auto channel = std::find_if(live.items.cbegin(), live.items.cend(),
                                      [&](const LiveChannelItem& item) { return item.streamId == streamId; });
    if (channel == live.items.cend())
        throw CliFailure(QStringLiteral("The server has no live stream %1.").arg(streamId));
    if (!channel->archive.exists())
        throw CliFailure(QStringLiteral("%1 has no catch-up.").arg(channel->name));
    const QList<xtream::ArchiveListing> listings = xtream::parseArchiveTable(table.body);
    // QDateTime compares moments, not clock readings, so the zones may differ, but the start has
    // to match exactly: a START one minute off finds nothing.
    const auto listing =
        std::find_if(listings.cbegin(), listings.cend(),
                     [&](const xtream::ArchiveListing& item) { return item.start == start; });
    if (listing == listings.cend())
        throw CliFailure(
            QStringLiteral("No programme of %1 starts at %2.").arg(channel->name, shownStart(start)));
    requirePlayable(channel->archive, listing->programme(), channel->name);
    // The heading goes to standard error, leaving one address per line on standard output.
    printError(QStringLiteral("%1, %2 (%3 min), server clock %4:")
                   .arg(channel->name, listing->title)
                   .arg(ArchiveSpan::of(listing->programme()).durationMinutes())
                   .arg(clock.text()));
    for (const ArchiveCandidate& candidate :
         xtreamArchiveCandidates(parts, streamId, ArchiveSpan::of(listing->programme()), clock))
        printLine(shown(candidate.address));
    // As in the catalogue commands, nothing is returned after this call, so it must not come back.
    exitNow();
}

QCoro::Task<int> runM3u(Arguments arguments) {
    if (arguments.positionals.size() != 3)
        throw CliFailure(QStringLiteral("Usage: kivo-cli ") + m3uUsage);
    IptvProfile profile;
    profile.id = QStringLiteral("cli");
    profile.type = PlaylistProfileType::m3u;
    profile.m3uUrl = arguments.positionals[0];
    profile.epgUrl = arguments.value(QStringLiteral("epg")).value_or(QString());
    const QString wanted = arguments.positionals[1].trimmed();
    const QDateTime start = startArgument(arguments.positionals[2]);
    // A playlist has no account of its own here, so the secrets are those carried by the playlist
    // and guide links.
    QStringList secrets = credentialsIn(profile.m3uUrl);
    secrets << credentialsIn(profile.epgUrl);
    const AddressShown shown = AddressShown::forArguments(arguments.has(QStringLiteral("raw")), secrets);

    IptvClientService service;
    CatalogSnapshot catalog;
    try {
        // The guide is filled in below, from --epg. Without that option both branches are skipped
        // and the guide stays as this load left it.
        QCoro::Task<CatalogSnapshot> loading = service.loadProfileCatalog(profile, GuideFetch::byCaller);
        catalog = co_await std::move(loading);
        // The guide, from the web or a file on this computer.
        if (QUrl(profile.epgUrl).scheme().startsWith(QLatin1StringView("http"))) {
            QCoro::Task<EpgGuide> fetching = service.fetchAndParseXmltv(profile.epgUrl);
            catalog.guide = co_await std::move(fetching);
        } else if (!profile.epgUrl.isEmpty()) {
            // Reached for a value whose scheme does not start with "http", such as
            // /home/me/guide.xml, whose scheme is empty. Being inside the try, a file that cannot
            // be read or parsed is reported like a failed download.
            catalog.guide = IptvClientService::parseXmltvFile(profile.epgUrl);
        }
    } catch (const std::exception& failure) {
        throw CliFailure(userFacingFailure(failure, secrets));
    }
    // The entry's guide id first, then its name.
    auto channel = std::find_if(catalog.liveChannels.cbegin(), catalog.liveChannels.cend(),
                                [&](const LiveChannelItem& item) { return item.epgChannelId == wanted; });
    // The name is tried when no entry has the wanted guide id, so an id wins over an equal name.
    // Both comparisons are exact, including case, and among duplicates the first in the playlist
    // is taken.
    if (channel == catalog.liveChannels.cend())
        channel = std::find_if(catalog.liveChannels.cbegin(), catalog.liveChannels.cend(),
                               [&](const LiveChannelItem& item) { return item.name == wanted; });
    if (channel == catalog.liveChannels.cend())
        throw CliFailure(QStringLiteral("The playlist has no channel %1.").arg(wanted));
    if (!channel->archive.exists())
        throw CliFailure(QStringLiteral("%1 has no catch-up.").arg(channel->name));
    // A channel found by name may have no guide id. It then has no programmes to search and ends
    // in the "No programme" failure below.
    const QList<EpgProgramItem>* programmes =
        channel->epgChannelId.isEmpty() ? nullptr : catalog.guide.find(channel->epgChannelId);
    const EpgProgramItem* programme = nullptr;
    if (programmes) {
        const auto found =
            std::find_if(programmes->cbegin(), programmes->cend(), [&](const EpgProgramItem& item) {
                // Compared in whole seconds since the epoch, so neither the guide's time zone nor
                // a fraction of a second prevents a match.
                return item.start.toSecsSinceEpoch() == start.toSecsSinceEpoch();
            });
        // Points into catalog.guide, which must stay unchanged while the programme is in use.
        programme = found == programmes->cend() ? nullptr : &*found;
    }
    if (!programme)
        throw CliFailure(QStringLiteral("No programme of %1 starts at %2 in the guide.")
                             .arg(channel->name, shownStart(start)));
    // The guide entry supplies the start and stop that the archive check and the address are
    // worked out from; the other two fields are left empty.
    const ArchiveProgramme past{programme->start, programme->stop, {}, std::nullopt};
    requirePlayable(channel->archive, past, channel->name);
    const std::optional<QString> address =
        m3uArchiveAddress(*channel, ArchiveSpan::of(past), QDateTime::currentDateTimeUtc());
    // Unlike the Xtream form, which prints a list of candidates, a playlist channel gives one
    // address or none, and none is a failure.
    if (!address)
        throw CliFailure(
            QStringLiteral("The catch-up of %1 gives no address that may be played.").arg(channel->name));
    printLine(shown(*address));
    exitNow();
}

// The second registration runs because the first returns true. The playlist form lists "epg" as a
// value option; the Xtream form takes none, since its programmes come from the server's own table.
const bool registered =
    registerCommand({{QStringLiteral("catchup"), QStringLiteral("xtream")}, xtreamUsage, {}, runXtream}) &&
    registerCommand(
        {{QStringLiteral("catchup"), QStringLiteral("m3u")}, m3uUsage, {QStringLiteral("epg")}, runM3u});

} // namespace

} // namespace kivo::cli
