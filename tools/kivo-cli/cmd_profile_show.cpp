// kivo-cli profile show ID [--kept]: one stored profile, and with --kept what the player
// keeps of its catalogue and guide between runs.
#include "cli.h"
#include "shown_profile.h"
#include "state/app_state.h"
#include "state/kept/kept_store.h"

#include <QDateTime>
#include <QJsonObject>

namespace kivo::cli {

namespace {

// Negative when savedAt lies in the future, for instance after the clock was set back, and 0 when
// savedAt is invalid, because secsTo returns 0 then. The JSON output carries this raw value; age
// clamps it for the text output.
qint64 ageSeconds(const QDateTime& savedAt) {
    return savedAt.secsTo(QDateTime::currentDateTime());
}

// Each unit is kept until two of the next one are reached, and the division rounds down: 119
// seconds give "119 s ago", 120 give "2 min ago", 7199 give "119 min ago" and 172800 give "2 days
// ago".
QString age(const QDateTime& savedAt) {
    const qint64 seconds = std::max<qint64>(ageSeconds(savedAt), 0);
    if (seconds < 120)
        return QStringLiteral("%1 s ago").arg(seconds);
    if (seconds < 2 * 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    if (seconds < 2 * 86400)
        return QStringLiteral("%1 h ago").arg(seconds / 3600);
    return QStringLiteral("%1 days ago").arg(seconds / 86400);
}

QString stamp(const QDateTime& time) {
    return time.toString(Qt::ISODate);
}

// With nothing kept the result is a JSON null, so a reader of the output can tell that apart from
// a kept catalogue whose counts are 0.
QJsonValue catalogJson(const std::optional<kept::KeptCatalog>& kept) {
    if (!kept)
        return QJsonValue();
    const CatalogSnapshot& c = kept->catalog;
    return QJsonObject{{QStringLiteral("savedAt"), stamp(kept->savedAt)},
                       {QStringLiteral("ageSeconds"), ageSeconds(kept->savedAt)},
                       {QStringLiteral("liveCategories"), c.liveCategories.size()},
                       {QStringLiteral("movieCategories"), c.movieCategories.size()},
                       {QStringLiteral("seriesCategories"), c.seriesCategories.size()},
                       {QStringLiteral("liveChannels"), c.liveChannels.size()},
                       {QStringLiteral("movies"), c.movies.size()},
                       {QStringLiteral("series"), c.series.size()}};
}

QJsonValue guideJson(const std::optional<kept::KeptGuide>& kept) {
    if (!kept)
        return QJsonValue();
    // An invalid windowEnd is written as an empty string, so the key is there for every kept
    // guide.
    return QJsonObject{
        {QStringLiteral("savedAt"), stamp(kept->savedAt)},
        {QStringLiteral("ageSeconds"), ageSeconds(kept->savedAt)},
        {QStringLiteral("windowEnd"), kept->windowEnd.isValid() ? stamp(kept->windowEnd) : QString()},
        {QStringLiteral("channels"), kept->guide.channelCount()},
        {QStringLiteral("programmes"), kept->guide.programmeCount()}};
}

QCoro::Task<int> show(Arguments args) {
    if (args.positionals.size() != 1)
        throw CliFailure(QStringLiteral("Usage: kivo-cli profile show ID [--kept] [--json]"));
    AppState state;
    co_await state.initStorage();
    const auto profile = state.profileState()->profileById(args.positionals[0]);
    if (!profile)
        throw CliFailure(QStringLiteral("There is no profile with the id %1.").arg(args.positionals[0]));
    const bool active = state.profileState()->active() && state.profileState()->active()->id == profile->id;
    const bool withKept = args.has(QStringLiteral("kept"));
    const kept::KeptStore store;
    const auto catalog = withKept ? store.loadCatalog(profile->id) : std::nullopt;
    const auto guide = withKept ? store.loadGuide(profile->id) : std::nullopt;

    if (args.json()) {
        QJsonObject object = shownProfile(*profile, active);
        object.remove(QStringLiteral("password")); // not even masked: show names what is stored

        if (withKept) {
            object.insert(QStringLiteral("kept"),
                          QJsonObject{{QStringLiteral("catalog"), catalogJson(catalog)},
                                      {QStringLiteral("guide"), guideJson(guide)}});
        }
        printJson(object);
        co_return 0;
    }
    printLine(QStringLiteral("%1%2  %3  (%4)")
                  .arg(active ? QStringLiteral("* ") : QString(), profile->id, profile->name,
                       playlistProfileTypeName(profile->type)));
    if (!withKept)
        co_return 0;
    if (catalog) {
        printLine(
            QStringLiteral("Kept catalogue: %1 live channels, %2 movies, %3 series, saved %4 (%5)")
                .arg(catalog->catalog.liveChannels.size())
                .arg(catalog->catalog.movies.size())
                .arg(catalog->catalog.series.size())
                .arg(catalog->savedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), age(catalog->savedAt)));
    } else {
        printLine(QStringLiteral("Kept catalogue: none"));
    }
    if (guide) {
        const bool passed = !guide->windowEnd.isValid() || guide->windowEnd <= QDateTime::currentDateTime();
        printLine(QStringLiteral("Kept guide: %1 channels, %2 programmes, saved %3 (%4)%5")
                      .arg(guide->guide.channelCount())
                      .arg(guide->guide.programmeCount())
                      .arg(guide->savedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), age(guide->savedAt),
                           passed ? QStringLiteral(", its programmes have all ended") : QString()));
    } else {
        printLine(QStringLiteral("Kept guide: none"));
    }
    co_return 0;
}

// The initialiser runs during static initialisation, which puts the command in place without main
// naming it. The lambda exists to give the constant a value.
const bool registered = [] {
    registerCommand({{"profile", "show"}, "profile show ID [--kept] [--json]", {}, show});
    return true;
}();

} // namespace

} // namespace kivo::cli
