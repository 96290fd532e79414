// kivo-cli profile ...: set up and choose accounts from a terminal, through the same
// AppState and database the player uses.
#include "cli.h"
#include "net/secrets.h"
#include "screens/account/account_check.h"
#include "shown_profile.h"
#include "state/app_state.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStorageInfo>
#include <QTextStream>
#include <qcoro/qcorotimer.h>

namespace kivo::cli {

namespace {

QString describe(const IptvProfile& profile) {
    return QStringLiteral("%1  %2  (%3)")
        .arg(profile.id, profile.name, playlistProfileTypeName(profile.type));
}

bool isActive(const AppState& state, const IptvProfile& profile) {
    return state.profileState()->active() && state.profileState()->active()->id == profile.id;
}

IptvProfile requireProfile(const AppState& state, const QString& id) {
    const auto profile = state.profileState()->profileById(id);
    if (!profile)
        throw CliFailure(QStringLiteral("There is no profile with the id %1.").arg(id));
    return *profile;
}

void requirePositionals(const Arguments& args, qsizetype count, const char* usage) {
    if (args.positionals.size() != count)
        throw CliFailure(QStringLiteral("Usage: kivo-cli %1").arg(QString::fromLatin1(usage)));
}

// Loads that an operation started on its own (the guide after an add, the next profile's
// catalogue after a removal) are of no use to a tool that is done: stop them and let their
// work wind down rather than leave it suspended at exit. What was loaded is kept for the
// player's next start before the tool ends.
QCoro::Task<void> windDown(AppState& state) {
    state.client().http().abortAll();
    while (state.catalogState()->loading() || state.catalogState()->epgLoading())
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_await state.flushed();
}

QCoro::Task<int> addProfile(IptvProfile profile, bool json) {
    AppState state;
    co_await state.initStorage();
    try {
        // Another profile may hold the id already (a second kivo-cli started in the
        // same millisecond): the stored profile then has the next free one.
        const IptvProfile stored = co_await state.addProfile(profile);
        profile = stored;
    } catch (...) {
        // A disk that refused the account, in words; else the sentence the add-account
        // screen shows for the same failure.
        const std::exception_ptr failure = std::current_exception();
        throw CliFailure(
            AppState::savingFailureMessage(failure).value_or(account::checkFailureMessage(failure)));
    }
    if (json) {
        printJson(shownProfile(profile, true));
    } else {
        const CatalogSnapshot& catalog = state.catalogState()->catalog();
        printLine(QStringLiteral("Added and made active: %1").arg(describe(profile)));
        printLine(QStringLiteral("%1 live channels, %2 movies, %3 series")
                      .arg(catalog.liveChannels.size())
                      .arg(catalog.movies.size())
                      .arg(catalog.series.size()));
    }
    co_await windDown(state);
    // The account is stored; only the copy of its catalogue for the player's next start
    // is missing, which that start fetches again. Said, not silent.
    if (!state.catalogState()->catalogKeptAt().isValid()) {
        const QStorageInfo disk(state.keeper().store().folder());
        constexpr qint64 roomForACatalogue = qint64(1) << 20;
        printError(
            disk.isValid() && disk.bytesAvailable() < roomForACatalogue
                ? QStringLiteral("The disk is full: the catalogue could not be kept for the player's next "
                                 "start, which loads it from the provider again.")
                : QStringLiteral("The catalogue could not be kept for the player's next start (its folder "
                                 "could not be written), which loads it from the provider again."));
    }
    co_return 0;
}

QCoro::Task<int> addXtream(Arguments args) {
    constexpr const char* usage =
        "profile add xtream NAME SERVER USERNAME [PASSWORD | --password-stdin] [--json]";
    const QString password = takePassword(args, 3, 3, QString::fromLatin1(usage));
    IptvProfile profile{.id = account::newProfileId(),
                        .name = args.positionals[0],
                        .type = PlaylistProfileType::xtream,
                        .serverUrl = args.positionals[1],
                        .username = args.positionals[2],
                        .password = password};
    co_return co_await addProfile(std::move(profile), args.json());
}

QCoro::Task<int> addM3u(Arguments args) {
    constexpr const char* usage = "profile add m3u NAME URL_OR_PATH [--epg URL] [--json]";
    requirePositionals(args, 2, usage);
    IptvProfile profile{.id = account::newProfileId(),
                        .name = args.positionals[0],
                        .type = PlaylistProfileType::m3u,
                        .m3uUrl = args.positionals[1],
                        .epgUrl = args.value(QStringLiteral("epg")).value_or(QString())};
    co_return co_await addProfile(std::move(profile), args.json());
}

QCoro::Task<int> addPortal(Arguments args) {
    constexpr const char* usage = "profile add portal NAME ADDRESS MAC [--epg URL] [--json]";
    requirePositionals(args, 3, usage);
    IptvProfile profile{.id = account::newProfileId(),
                        .name = args.positionals[0],
                        .type = PlaylistProfileType::portal,
                        .serverUrl = args.positionals[1],
                        .epgUrl = args.value(QStringLiteral("epg")).value_or(QString()),
                        .macAddress = args.positionals[2]};
    co_return co_await addProfile(std::move(profile), args.json());
}

QCoro::Task<int> list(Arguments args) {
    requirePositionals(args, 0, "profile list [--json]");
    AppState state;
    co_await state.initStorage();
    if (args.json()) {
        QJsonArray array;
        for (const IptvProfile& profile : state.profileState()->profiles())
            array.append(shownProfile(profile, isActive(state, profile)));
        printJson(array);
    } else if (state.profileState()->profiles().isEmpty()) {
        printLine(QStringLiteral("No profiles."));
    } else {
        for (const IptvProfile& profile : state.profileState()->profiles())
            printLine((isActive(state, profile) ? QStringLiteral("* ") : QStringLiteral("  ")) +
                      describe(profile));
    }
    co_return 0;
}

QCoro::Task<int> use(Arguments args) {
    requirePositionals(args, 1, "profile use ID [--json]");
    AppState state;
    co_await state.initStorage();
    const IptvProfile profile = requireProfile(state, args.positionals[0]);
    // Only selects it; the player loads its catalogue at its next start.
    if (!state.profileState()->choose(profile)) {
        const Preferences& store = *state.preferences()->store();
        throw CliFailure(*AppState::savingFailureMessage(std::make_exception_ptr(store.lastFailure())));
    }
    if (args.json())
        printJson(shownProfile(profile, true));
    else
        printLine(QStringLiteral("Active: %1").arg(describe(profile)));
    co_return 0;
}

QCoro::Task<int> remove(Arguments args) {
    requirePositionals(args, 1, "profile remove ID [--json]");
    AppState state;
    co_await state.initStorage();
    const IptvProfile profile = requireProfile(state, args.positionals[0]);
    // Awaited here, so that a disk or a file that refuses the change is said.
    whenDone removing(state.database().run([id = profile.id](LocalCacheDb& db) { db.deleteProfile(id); }));
    try {
        co_await removing;
    } catch (const DatabaseError& failure) {
        throw CliFailure(
            failure.cause() == DatabaseError::Cause::full
                ? QStringLiteral("The disk is full: the account could not be removed.")
                : QStringLiteral("The account could not be removed: %1.").arg(failure.description()));
    }
    state.deleteProfile(profile);
    co_await state.flushed(); // reported only once it is in the file
    co_await windDown(state);
    if (args.json()) {
        QJsonObject result{{QStringLiteral("removed"), profile.id}};
        result.insert(QStringLiteral("active"), state.profileState()->active()
                                                    ? QJsonValue(state.profileState()->active()->id)
                                                    : QJsonValue());
        printJson(result);
    } else {
        printLine(QStringLiteral("Removed: %1").arg(describe(profile)));
        printLine(state.profileState()->active()
                      ? QStringLiteral("Active: %1").arg(describe(*state.profileState()->active()))
                      : QStringLiteral("No profile left."));
    }
    co_return 0;
}

const bool registered = [] {
    registerCommand({{"profile", "add", "xtream"},
                     "profile add xtream NAME SERVER USERNAME [PASSWORD | --password-stdin] [--json]\n"
                     "      (without either, the password is read from KIVO_PASSWORD)",
                     {},
                     addXtream});
    registerCommand({{"profile", "add", "m3u"},
                     "profile add m3u NAME URL_OR_PATH [--epg URL] [--json]",
                     {"epg"},
                     addM3u});
    registerCommand({{"profile", "add", "portal"},
                     "profile add portal NAME ADDRESS MAC [--epg URL] [--json]",
                     {"epg"},
                     addPortal});
    registerCommand({{"profile", "list"}, "profile list [--json]", {}, list});
    registerCommand({{"profile", "use"}, "profile use ID [--json]", {}, use});
    registerCommand({{"profile", "remove"}, "profile remove ID [--json]", {}, remove});
    return true;
}();

} // namespace

} // namespace kivo::cli
