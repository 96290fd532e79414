/*
 * Turns a loaded catalogue into lines of plain text, and a failed load into the sentence shown to
 * the user. The summary gives the totals first and then a block per list of categories, each built
 * by the same template, which tallies items by category id and prints in the order of the category
 * list. Failures are told apart by their dynamic type, and known secrets are taken out of the
 * technical detail before it is quoted.
 */
#include "catalog_summary.h"

#include "data/iptv_client_service.h"
#include "data/xmltv_parser.h"
#include "net/http_client.h"
#include "net/secrets.h"

#include <QHash>

namespace kivo::cli {

namespace {

// Item can be any type with a QString categoryId. For items in categories a, a, b, a the hash is
// written three times (a += 2, b += 1, a += 1) and ends with a = 3, b = 1.
template <typename Item>
void appendCategories(QStringList& lines, const QString& title, const QList<StreamCategory>& categories,
                      const QList<Item>& items) {
    // Counted by runs: items of one category mostly follow one another.
    QHash<QString, qsizetype> counts;
    // Points into `items`, so the loop has to bind by reference: with a copied item the pointer
    // would dangle on the next round.
    const QString* runCategory = nullptr;
    qsizetype run = 0;
    for (const Item& item : items) {
        // The items of a category mostly share its text, which is told without a call.
        const bool sameText = runCategory && item.categoryId.constData() == runCategory->constData() &&
                              item.categoryId.size() == runCategory->size();
        if (runCategory && (sameText || item.categoryId == *runCategory)) {
            ++run;
            continue;
        }
        if (runCategory)
            counts[*runCategory] += run;
        runCategory = &item.categoryId;
        run = 1;
    }
    // The last run has no following item to close it; an empty list leaves the pointer null.
    if (runCategory)
        counts[*runCategory] += run;
    lines << QStringLiteral("%1 categories: %2").arg(title).arg(categories.size());
    // A category without items shows 0; items whose category id is not in this list are counted
    // but get no line.
    for (const StreamCategory& category : categories) {
        lines << QStringLiteral("  %1 [%2]: %3")
                     .arg(category.categoryName, category.categoryId)
                     .arg(counts.value(category.categoryId));
    }
}

} // namespace

QStringList catalogSummary(const CatalogSnapshot& snapshot) {
    qsizetype episodes = 0;
    for (const SeriesItem& series : snapshot.series) {
        for (const SeriesSeason& season : series.seasons.seasons())
            episodes += season.episodes.size();
    }
    QStringList lines;
    lines << QStringLiteral("Live channels: %1").arg(snapshot.liveChannels.size())
          << QStringLiteral("Movies: %1").arg(snapshot.movies.size())
          << QStringLiteral("Series: %1 (%2 episodes loaded)").arg(snapshot.series.size()).arg(episodes)
          << QStringLiteral("Guide: %1 channels, %2 programmes")
                 .arg(snapshot.guide.channelCount())
                 .arg(snapshot.guide.programmeCount());
    if (snapshot.droppedEntries > 0)
        lines << QStringLiteral("Left out: %1 entries whose address is not a stream this player plays")
                     .arg(snapshot.droppedEntries);
    appendCategories(lines, QStringLiteral("Live"), snapshot.liveCategories, snapshot.liveChannels);
    appendCategories(lines, QStringLiteral("Movie"), snapshot.movieCategories, snapshot.movies);
    appendCategories(lines, QStringLiteral("Series"), snapshot.seriesCategories, snapshot.series);
    return lines;
}

QStringList guideSummary(const EpgGuide& guide) {
    return {QStringLiteral("Guide: %1 channels, %2 programmes")
                .arg(guide.channelCount())
                .arg(guide.programmeCount())};
}

// Login and file failures come back as their own messages. For the others, addresses are masked
// first and the secrets then removed from the result. A guide that cannot be parsed has its own
// lead sentence, so it is not reported as a lost connection.
QString userFacingFailure(const std::exception& failure, const QStringList& secrets) {
    if (const auto* login = dynamic_cast<const IptvLoginException*>(&failure))
        return login->message();
    if (const auto* file = dynamic_cast<const PlaylistFileError*>(&failure))
        return file->fileFailureMessage();
    QString description;
    if (const auto* transfer = dynamic_cast<const TransferError*>(&failure))
        description = transfer->description();
    else if (const auto* guide = dynamic_cast<const XmltvError*>(&failure))
        return QStringLiteral("Could not read the guide.\n(") +
               removeSecrets(maskAddressesIn(guide->description()), secrets) + QLatin1Char(')');
    else
        description = QString::fromUtf8(failure.what());
    return QStringLiteral("Could not reach the server. Check the internet connection and try again.\n(") +
           removeSecrets(maskAddressesIn(description), secrets) + QLatin1Char(')');
}

} // namespace kivo::cli
