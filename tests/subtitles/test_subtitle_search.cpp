#include "subtitles/opensubtitles_service.h"
#include "support/run_sync.h"
#include "support/test_http_server.h"

#include <QtTest>
#include <httplib.h>
#include <memory>
#include <mutex>

using namespace kivo;

namespace {

// Plays both add-ons on one local server: the catalogue under /catalogue, the
// subtitles add-on under /subs. Paths are matched decoded, as the add-ons see them.
class FakeAddons {
public:
    // The server member is already built when this body starts, and url() needs its port. Both
    // variables are process-wide, so two objects of this class must not be alive together.
    FakeAddons() {
        qputenv("KIVO_CATALOGUE_ADDON_BASE", server.url(QStringLiteral("/catalogue")).toUtf8());
        qputenv("KIVO_SUBTITLES_ADDON_BASE", server.url(QStringLiteral("/subs")).toUtf8());
    }
    ~FakeAddons() {
        qunsetenv("KIVO_CATALOGUE_ADDON_BASE");
        qunsetenv("KIVO_SUBTITLES_ADDON_BASE");
    }

    // Takes a whole reply, for tests that need an error status or a broken body. The title is
    // given as plain text: "Movie Title" is matched with its space, not as %20.
    void catalogue(const QString& type, const QString& title, test::Reply reply) {
        server.route(
            QStringLiteral("/catalogue/catalog/%1/top/search=%2.json").arg(type, title).toStdString(), reply);
    }
    // Wraps a JSON value as the "metas" member of a good answer. A string literal selects this
    // overload, a test::Reply the one above.
    void catalogue(const QString& type, const QString& title, const char* metas) {
        catalogue(type, title, test::Reply{.body = QByteArray(R"({"metas":)") + metas + '}'});
    }
    void subtitles(const QString& type, const QString& id, test::Reply reply) {
        server.route(QStringLiteral("/subs/subtitles/%1/%2.json").arg(type, id).toStdString(), reply);
    }
    void subtitles(const QString& type, const QString& id, const QByteArray& list) {
        subtitles(type, id, test::Reply{.body = R"({"subtitles":)" + list + '}'});
    }

    QStringList paths() const {
        QStringList seen;
        for (const test::Seen& request : server.requests())
            seen.append(QString::fromStdString(request.path));
        return seen;
    }

    test::TestHttpServer server;
};

// This function and the next must spell the same paths as the routes in FakeAddons, because tests
// compare them with what the server saw.
QString catalogPath(const QString& type, const QString& title) {
    return QStringLiteral("/catalogue/catalog/%1/top/search=%2.json").arg(type, title);
}
QString subsPath(const QString& type, const QString& id) {
    return QStringLiteral("/subs/subtitles/%1/%2.json").arg(type, id);
}

// "title lang url" per result, after checking that each result's id is its address.
QStringList described(const QList<OnlineSubtitleResult>& results) {
    QStringList lines;
    for (const OnlineSubtitleResult& result : results) {
        // A mismatch adds a line of its own, so the comparison in the calling test fails and
        // prints both values.
        if (result.id != result.downloadUrl)
            lines.append(QStringLiteral("id %1 differs from %2").arg(result.id, result.downloadUrl));
        lines.append(QStringLiteral("%1 %2 %3").arg(result.title, result.lang, result.downloadUrl));
    }
    return lines;
}

// Joins ready-made JSON values without quoting them, so an entry may be an object or, as in one
// test, a bare string. No entries give [].
QByteArray subtitleList(const QStringList& langAndUrl) {
    QByteArray list = "[";
    for (const QString& entry : langAndUrl) {
        // A size above 1 means that an entry already follows the opening bracket, so a comma goes
        // in before the next one.
        if (list.size() > 1)
            list += ',';
        list += entry.toUtf8();
    }
    return list + ']';
}

// Addresses in raw strings carry no "//": moc reads raw strings as plain ones and
// would take the rest of the line for a comment.
const QByteArray oneEnglishFile = R"([{"lang":"eng","url":"files.example/en.srt"}])";

} // namespace

class TestSubtitleSearch : public QObject {
    Q_OBJECT

    // Made before any add-on address is set: the addresses are read per request.
    OpenSubtitlesService service;
    std::unique_ptr<FakeAddons> _addons;

    QList<OnlineSubtitleResult> search(const QString& lang, const QString& query) {
        return test::runSync(service.searchSubtitles(lang, query));
    }

private slots:
    void init() { _addons = std::make_unique<FakeAddons>(); }
    void cleanup() {
        // The server waits for open keep-alive connections when it stops.
        service.http().manager().clearConnectionCache();
        _addons.reset();
    }

    void parsesProviderNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("season"); // -1: none
        QTest::addColumn<int>("episode");
        QTest::addColumn<int>("year");
        // EN goes as a tag, (2019) becomes the year and S02E05 gives 2 and 5. The title ends
        // before the year, so the episode name Pilot is left out too.
        QTest::newRow("tag, year, episode and name") << "EN - Show Name (2019) - S02E05 - Pilot"
                                                     << "Show Name" << 2 << 5 << 2019;
        // A bare year is reported but not cut out of the title, while the bracketed one above is.
        QTest::newRow("bare year stays in the title") << "Title 2019"
                                                      << "Title 2019" << -1 << -1 << 2019;
        QTest::newRow("year at the very start") << "2019 Title"
                                                << "2019 Title" << -1 << -1 << -1;
        // 2049 is read first and wins as the year although 1982 stands in brackets; the bracketed
        // group is still cut from the title.
        QTest::newRow("first year-like number wins") << "Blade Runner 2049 (1982)"
                                                     << "Blade Runner 2049" << -1 << -1 << 2049;
        QTest::newRow("bar tag and brackets") << "4K | Movie Title [2010] [HEVC]"
                                              << "Movie Title" << -1 << -1 << 2010;
        QTest::newRow("short episode marker") << "Show - S1E2"
                                              << "Show" << 1 << 2 << -1;
        // The numbers are read in spite of the lower case and the space, yet the title keeps the
        // marker, unlike "Show - S1E2" above.
        QTest::newRow("lower-case spaced marker kept in title") << "Show s1 e2"
                                                                << "Show s1 e2" << 1 << 2 << -1;
        // The S follows another letter, so it does not start a marker and no numbers are read.
        QTest::newRow("marker inside a word") << "Movie XS01E02"
                                              << "Movie XS01E02" << -1 << -1 << -1;
        QTest::newRow("leading word with colon") << "Alien: Covenant"
                                                 << "Covenant" << -1 << -1 << -1;
        QTest::newRow("only one tag removed") << "EN - FR - Title"
                                              << "FR - Title" << -1 << -1 << -1;
        QTest::newRow("only tag and year") << "EN - (2019)"
                                           << "" << -1 << -1 << 2019;
        QTest::newRow("text after a bullet")
            << QStringLiteral("Movie Name \u2022 2020 \u2022 Drama") << "Movie Name" << -1 << -1 << 2020;
        QTest::newRow("no-break spaces are white space")
            << QStringLiteral("Show\u00A0-\u00A0S01E02") << "Show" << 1 << 2 << -1;
        QTest::newRow("white space runs") << "  The   Movie\t(2001)  "
                                          << "The Movie" << -1 << -1 << 2001;
    }
    void parsesProviderNames() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(int, season);
        QFETCH(int, episode);
        QFETCH(int, year);
        // Turns the table's -1 into an empty optional, the form in which the parser reports a
        // missing number.
        const auto orNone = [](int value) { return value < 0 ? std::nullopt : std::optional<int>(value); };
        const ParsedMediaTitle parsed = OpenSubtitlesService::_parseXtreamMediaTitle(name);
        QCOMPARE(parsed.title, title);
        QCOMPARE(parsed.season, orNone(season));
        QCOMPARE(parsed.episode, orNone(episode));
        QCOMPARE(parsed.year, orNone(year));
        QCOMPARE(parsed.isSeries, season >= 0 && episode >= 0);
    }

    // A lower priority sorts first. A match with a non-empty wish gives 0; otherwise the ranks
    // seen here are Persian 1, English 2, Arabic 3, Turkish 4 and 10 for the rest.
    void ranksLanguages_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<int>("priority");
        QTest::newRow("alias of the wanted") << "per"
                                             << "fa" << true << 0;
        QTest::newRow("wanted itself") << "fa"
                                       << "fa" << true << 0;
        QTest::newRow("code outside the table") << "xx"
                                                << "xx" << true << 0;
        QTest::newRow("french alias") << "fra"
                                      << "fr" << true << 0;
        QTest::newRow("other language keeps its rank") << "eng"
                                                       << "fa" << false << 2;
        // The wish "fa" accepts the code "per", but the wish "per" does not accept "fa", which
        // therefore keeps the general rank 1 of Persian.
        QTest::newRow("aliases are one-way") << "fa"
                                             << "per" << false << 1;
        QTest::newRow("persian without a wish") << "fas"
                                                << "" << false << 1;
        QTest::newRow("arabic") << "ara"
                                << "en" << false << 3;
        QTest::newRow("turkish") << "tr"
                                 << "" << false << 4;
        QTest::newRow("anything else") << "ger"
                                       << "" << false << 10;
        // Two empty strings count as a match, yet the rank stays 10: without a wish nothing is
        // moved to the front.
        QTest::newRow("empty code, empty wish") << ""
                                                << "" << true << 10;
    }
    void ranksLanguages() {
        QFETCH(QString, code);
        QFETCH(QString, wanted);
        QFETCH(bool, matches);
        QFETCH(int, priority);
        QCOMPARE(OpenSubtitlesService::_langMatches(code, wanted), matches);
        QCOMPARE(OpenSubtitlesService::_langPriority(code, wanted), priority);
    }

    void findsMovieSubtitlesWithoutTryingSeries() {
        FakeAddons& addons = *_addons;
        addons.catalogue(
            QStringLiteral("movie"), QStringLiteral("Movie Title"),
            R"([{"id":"tt1","releaseInfo":"2008"},{"id":"tt2","releaseInfo":"2010–2014"},{"id":"tt3","releaseInfo":"2010"}])");
        addons.subtitles(QStringLiteral("movie"), QStringLiteral("tt2"), oneEnglishFile);

        const auto results =
            search(QStringLiteral("en"), QStringLiteral("  4K | Movie Title [2010] [HEVC] "));
        QCOMPARE(described(results), QStringList{QStringLiteral("Online #1 eng files.example/en.srt")});
        QCOMPARE(addons.paths(),
                 (QStringList{catalogPath(QStringLiteral("movie"), QStringLiteral("Movie Title")),
                              subsPath(QStringLiteral("movie"), QStringLiteral("tt2"))}));
        QCOMPARE(addons.server.requests().at(0).userAgent, std::string("KivoPlayer v" KIVO_VERSION));
    }

    void episodeSearchesSeriesFirstWithItsNumbers() {
        FakeAddons& addons = *_addons;
        addons.catalogue(QStringLiteral("series"), QStringLiteral("Show"), R"([{"id":"tt0944947"}])");
        // S01E03 goes out as :1:3 after the id, the numbers without their leading zeros.
        addons.subtitles(QStringLiteral("series"), QStringLiteral("tt0944947:1:3"), oneEnglishFile);

        QCOMPARE(search(QStringLiteral("en"), QStringLiteral("Show - S01E03")).size(), 1);
        // No movie path is in the list: a hit for the series ends the search.
        QCOMPARE(addons.paths(),
                 (QStringList{catalogPath(QStringLiteral("series"), QStringLiteral("Show")),
                              subsPath(QStringLiteral("series"), QStringLiteral("tt0944947:1:3"))}));
    }

    void episodeFallsBackToMovieWithoutNumbers() {
        FakeAddons& addons = *_addons;
        addons.catalogue(QStringLiteral("series"), QStringLiteral("Show"), test::Reply{.status = 500});
        addons.catalogue(QStringLiteral("movie"), QStringLiteral("Show"), R"([{"id":"tt7"}])");
        addons.subtitles(QStringLiteral("movie"), QStringLiteral("tt7"), oneEnglishFile);

        QCOMPARE(search(QString(), QStringLiteral("Show - S1E2")).size(), 1);
        // The id goes out bare. The episode numbers belong to the series request, so :1:2 must not
        // follow tt7.
        QCOMPARE(addons.paths().last(), subsPath(QStringLiteral("movie"), QStringLiteral("tt7")));
    }

    void choosesCatalogueEntryByYear_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("metas");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("no year known") << "Movie"
                                       << R"([{"id":"tt1","releaseInfo":"2010"},{"id":"tt2"}])"
                                       << "tt1";
        // No entry fits 2010, so the first one is taken instead of none.
        QTest::newRow("no entry of that year")
            << "Movie (2010)"
            << R"([{"id":"tt1","releaseInfo":"1999"},{"id":"tt2","releaseInfo":"2001"}])"
            << "tt1";
        QTest::newRow("year range")
            << "Movie (2010)"
            << R"([{"id":"tt1","releaseInfo":"2009"},{"id":"tt2","releaseInfo":"2010–2014"}])"
            << "tt2";
        // A null releaseInfo counts as missing and the year member is used instead. It may be a
        // number, as here, or text, as in the next row.
        QTest::newRow("numeric year when release is null")
            << "Movie (2010)"
            << R"([{"id":"tt1","releaseInfo":"1999"},{"id":"tt2","releaseInfo":null,"year":2010}])"
            << "tt2";
        QTest::newRow("year when release is missing") << "Movie (2010)"
                                                      << R"([{"id":"tt1"},{"id":"tt2","year":"2010"}])"
                                                      << "tt2";
        // tt1 is passed over although its year says 2010, because its releaseInfo of 1999 takes
        // precedence.
        QTest::newRow("release wins over year")
            << "Movie (2010)"
            << R"([{"id":"tt1","releaseInfo":"1999","year":2010},{"id":"tt2","releaseInfo":"2010"}])"
            << "tt2";
        QTest::newRow("other kinds skipped")
            << "Movie (2010)"
            << R"([{"id":"tt1","releaseInfo":"1999"},"2010",null,{"id":"tt2","releaseInfo":"2010"}])"
            << "tt2";
        // The entry is chosen before its id is checked: the first one is taken, its id 42 does not
        // start with "tt", and the search does not go on to tt2.
        QTest::newRow("numeric id") << "Movie"
                                    << R"([{"id":42},{"id":"tt2"}])"
                                    << "";
        QTest::newRow("chosen id without tt") << "Movie"
                                              << R"([{"id":"kitsu:1"},{"id":"tt2"}])"
                                              << "";
        // The first entry fits the year but has no id, while tt2 has an id but no year. The choice
        // stays with the first and so leads nowhere.
        QTest::newRow("missing id") << "Movie (2010)"
                                    << R"([{"releaseInfo":"2010"},{"id":"tt2"}])"
                                    << "";
        // With a text in first place the whole answer is given up, even though tt2 fits the year.
        // In "other kinds skipped" the text comes later and does no harm.
        QTest::newRow("first entry not an object") << "Movie (2010)"
                                                   << R"(["tt1",{"id":"tt2","releaseInfo":"2010"}])"
                                                   << "";
    }
    void choosesCatalogueEntryByYear() {
        QFETCH(QString, name);
        QFETCH(QString, metas);
        QFETCH(QString, chosen);
        FakeAddons& addons = *_addons;
        addons.catalogue(QStringLiteral("movie"), QStringLiteral("Movie"),
                         test::Reply{.body = "{\"metas\":" + metas.toUtf8() + '}'});
        // Answers paths that have no route of their own, so a subtitles request succeeds whatever
        // its id. The requested path, not the result, then tells which entry was chosen.
        addons.server.fallback([](const httplib::Request&) {
            return test::Reply{.body = R"({"subtitles":[{"lang":"en","url":"f.example/1.srt"}]})"};
        });

        // An empty choice means the movie search gives up; the series catalogue (the
        // fallback's answer has no "metas") finds nothing either.
        const auto results = search(QString(), name);
        const QStringList subtitleRequests = addons.paths().filter(QStringLiteral("/subs/"));
        QCOMPARE(results.size(), chosen.isEmpty() ? 0 : 1);
        QCOMPARE(subtitleRequests,
                 chosen.isEmpty() ? QStringList() : QStringList{subsPath(QStringLiteral("movie"), chosen)});
    }

    // Whatever goes wrong with the movie search, the series search is still made.
    void failedTypeGivesWayToTheNext_data() {
        // Each row spoils one step of the movie search, either the catalogue answer or the
        // subtitles answer, and leaves the other good, so the cause of the fallback is clear.
        QTest::addColumn<int>("catalogueStatus");
        QTest::addColumn<QByteArray>("catalogueBody");
        QTest::addColumn<int>("subtitlesStatus");
        QTest::addColumn<QByteArray>("subtitlesBody");
        const QByteArray goodCatalogue = R"({"metas":[{"id":"tt1"}]})";
        const QByteArray goodSubtitles = R"({"subtitles":[{"lang":"eng","url":"f.example/1.srt"}]})";
        // The body is a good one, so the status alone must make the answer count as failed.
        QTest::newRow("catalogue error status") << 500 << goodCatalogue << 200 << goodSubtitles;
        QTest::newRow("catalogue not found") << 404 << goodCatalogue << 200 << goodSubtitles;
        QTest::newRow("catalogue body a list") << 200 << QByteArray("[]") << 200 << goodSubtitles;
        QTest::newRow("catalogue body not JSON") << 200 << QByteArray("<html>") << 200 << goodSubtitles;
        QTest::newRow("metas empty") << 200 << QByteArray(R"({"metas":[]})") << 200 << goodSubtitles;
        QTest::newRow("metas null") << 200 << QByteArray(R"({"metas":null})") << 200 << goodSubtitles;
        QTest::newRow("metas missing") << 200 << QByteArray(R"({"x":1})") << 200 << goodSubtitles;
        QTest::newRow("metas an object")
            << 200 << QByteArray(R"({"metas":{"id":"tt1"}})") << 200 << goodSubtitles;
        QTest::newRow("subtitles error status") << 200 << goodCatalogue << 500 << goodSubtitles;
        QTest::newRow("subtitles body a string") << 200 << goodCatalogue << 200 << QByteArray(R"("x")");
        QTest::newRow("subtitles empty") << 200 << goodCatalogue << 200 << QByteArray(R"({"subtitles":[]})");
        QTest::newRow("subtitles a text")
            << 200 << goodCatalogue << 200 << QByteArray(R"({"subtitles":"x"})");
        QTest::newRow("no entry is an object")
            << 200 << goodCatalogue << 200 << QByteArray(R"({"subtitles":["a",1,null]})");
        QTest::newRow("no entry has an address")
            << 200 << goodCatalogue << 200
            << QByteArray(
                   R"({"subtitles":[{"lang":"eng"},{"lang":"eng","url":"  "},{"lang":"eng","url":null}]})");
        // A usable German entry does not satisfy the wish for English, so the movie type counts as
        // having found nothing.
        QTest::newRow("no entry in the language")
            << 200 << goodCatalogue << 200
            << QByteArray(R"({"subtitles":[{"lang":"ger","url":"f.example/de.srt"}]})");
    }
    void failedTypeGivesWayToTheNext() {
        QFETCH(int, catalogueStatus);
        QFETCH(QByteArray, catalogueBody);
        QFETCH(int, subtitlesStatus);
        QFETCH(QByteArray, subtitlesBody);
        FakeAddons& addons = *_addons;
        addons.catalogue(QStringLiteral("movie"), QStringLiteral("Movie"),
                         test::Reply{.status = catalogueStatus, .body = catalogueBody});
        addons.subtitles(QStringLiteral("movie"), QStringLiteral("tt1"),
                         test::Reply{.status = subtitlesStatus, .body = subtitlesBody});
        // The series side has an id and an address of its own, which lets the checks below tell
        // its result from a movie one.
        addons.catalogue(QStringLiteral("series"), QStringLiteral("Movie"), R"([{"id":"tt9"}])");
        addons.subtitles(QStringLiteral("series"), QStringLiteral("tt9"),
                         R"([{"lang":"en","url":"f.example/series.srt"}])");

        QCOMPARE(described(search(QStringLiteral("en"), QStringLiteral("Movie"))),
                 QStringList{QStringLiteral("Online #1 en f.example/series.srt")});
        QCOMPARE(addons.paths().last(), subsPath(QStringLiteral("series"), QStringLiteral("tt9")));
    }

    void everyFailureEndsInAnEmptyList_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("serverGone");
        QTest::newRow("server errors") << 500 << QByteArray("{}") << false << false;
        QTest::newRow("bodies not objects") << 200 << QByteArray("[1,2]") << false << false;
        QTest::newRow("dropped connections") << 200 << QByteArray() << true << false;
        QTest::newRow("nobody listening") << 200 << QByteArray() << false << true;
    }
    void everyFailureEndsInAnEmptyList() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(bool, serverGone);
        std::unique_ptr<FakeAddons>& addons = _addons;
        // No route is registered in this test, so this one answer serves both content types.
        addons->server.fallback([=](const httplib::Request&) {
            return test::Reply{.status = status, .body = body, .dropConnection = drop};
        });
        // Read while the server still exists; after reset() there is no object left to ask for the
        // port.
        const QByteArray deadAddress =
            QStringLiteral("http://127.0.0.1:%1").arg(addons->server.port()).toUtf8();
        if (serverGone) {
            service.http().manager().clearConnectionCache();
            addons.reset();
            // The destructor has just unset both variables, so they have to be set after reset(),
            // not before it.
            qputenv("KIVO_CATALOGUE_ADDON_BASE", deadAddress);
            qputenv("KIVO_SUBTITLES_ADDON_BASE", deadAddress);
        }
        // One query with episode numbers and one without, so that both orders of the two content
        // types are gone through.
        QCOMPARE(search(QStringLiteral("en"), QStringLiteral("Show - S01E01")).size(), 0);
        QCOMPARE(search(QString(), QStringLiteral("Movie (2010)")).size(), 0);
        if (addons) {
            // Both content types of both searches were asked (a dropped connection may be retried).
            QStringList paths = addons->paths();
            paths.removeDuplicates();
            // Two titles times two types make four catalogue paths. No subtitles path is among
            // them, as no answer yields an id.
            QCOMPARE(paths.size(), 4);
        }
        // With the server gone, cleanup() has no FakeAddons left to unset these. In the other rows
        // the destructor unsets them once more, without effect.
        qunsetenv("KIVO_CATALOGUE_ADDON_BASE");
        qunsetenv("KIVO_SUBTITLES_ADDON_BASE");
    }

    // Each query leaves an empty title after parsing, and the service has to stop there instead of
    // asking the catalogue for nothing.
    void emptyTitleMakesNoRequest_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("nothing") << "";
        QTest::newRow("blanks") << " \t ";
        QTest::newRow("only tag and year") << "EN - (2019)";
        QTest::newRow("only groups") << "[4K] (2020)";
    }
    void emptyTitleMakesNoRequest() {
        QFETCH(QString, query);
        FakeAddons& addons = *_addons;
        QCOMPARE(search(QStringLiteral("en"), query).size(), 0);
        QCOMPARE(test::runSync(service.fetchFreeOnlineSubtitlesForTitle(query, QString())).size(), 0);
        QCOMPARE(addons.paths().size(), 0);
    }

    void filtersRanksAndNumbersByLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");
        // Three entries must vanish: the one with an empty url, the one without a url and the bare
        // string. The one without a language stays and is shown as "und".
        const QStringList mixed{
            R"({"lang":"xx","url":"f.example/xx"})",
            R"({"lang":"tur","url":"f.example/tur"})",
            R"({"lang":"ara","url":"f.example/ara"})",
            R"({"lang":"eng","url":"f.example/eng1"})",
            R"({"lang":"per","url":" f.example/per "})",
            R"({"lang":"ENG","url":"f.example/eng2"})",
            R"({"url":"f.example/none"})",
            R"({"lang":"fa","url":""})",
            R"({"lang":"fas"})",
            R"("not an object")",
            R"({"lang":"en","url":"f.example/en"})",
            R"({"lang":" Fa ","url":"f.example/fa"})",
        };
        // Numbers count per language code, not per language: "eng" and "ENG" share a count and
        // give #1 and #2, while "en" starts again at #1. These three have equal rank and keep the
        // add-on's order.
        QTest::newRow("any language, ranked")
            << "" << mixed << QStringList{"Online #1 per f.example/per",  "Online #1 eng f.example/eng1",
                                          "Online #2 eng f.example/eng2", "Online #1 en f.example/en",
                                          "Online #1 ara f.example/ara",  "Online #1 tur f.example/tur",
                                          "Online #1 xx f.example/xx",    "Online #1 und f.example/none",
                                          "Online #1 fa f.example/fa"};
        QTest::newRow("persian only")
            << "fa" << mixed << QStringList{"Online #1 per f.example/per", "Online #1 fa f.example/fa"};
        // The blanks and capitals of the wish do not matter, and both codes for English, "eng" and
        // "en", are accepted.
        QTest::newRow("wish trimmed and lower-cased")
            << " EN " << mixed
            << QStringList{"Online #1 eng f.example/eng1", "Online #2 eng f.example/eng2",
                           "Online #1 en f.example/en"};
        QTest::newRow("code outside the table") << "xx" << mixed << QStringList{"Online #1 xx f.example/xx"};
    }
    void filtersRanksAndNumbersByLanguage() {
        QFETCH(QString, lang);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        FakeAddons& addons = *_addons;
        addons.catalogue(QStringLiteral("movie"), QStringLiteral("Movie"), R"([{"id":"tt1"}])");
        addons.subtitles(QStringLiteral("movie"), QStringLiteral("tt1"), subtitleList(entries));
        QCOMPARE(described(search(lang, QStringLiteral("Movie"))), expected);
    }

    void looksAtSixtyEntriesAtMost_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("count");
        QStringList many;
        for (int i = 0; i < 200; ++i)
            many.append(QString::fromLatin1(R"({"lang":"eng","url":"f.example/%1"})").arg(i));
        QTest::newRow("200 matching entries") << many << 60;
        QStringList hidden;
        for (int i = 0; i < 59; ++i)
            hidden.append(QString::fromLatin1(R"({"lang":"eng"})"));
        for (int i = 0; i < 5; ++i)
            hidden.append(QString::fromLatin1(R"({"lang":"eng","url":"f.example/%1"})").arg(i));
        // The first 59 entries have no address but use up the allowance. The 60th, f.example/0, is
        // the last one looked at, so one result remains of the five usable ones.
        QTest::newRow("skipped entries count too") << hidden << 1;
    }
    void looksAtSixtyEntriesAtMost() {
        QFETCH(QStringList, entries);
        QFETCH(int, count);
        FakeAddons& addons = *_addons;
        addons.catalogue(QStringLiteral("movie"), QStringLiteral("Movie"), R"([{"id":"tt1"}])");
        addons.subtitles(QStringLiteral("movie"), QStringLiteral("tt1"), subtitleList(entries));
        const auto results = search(QStringLiteral("en"), QStringLiteral("Movie"));
        QCOMPARE(results.size(), count);
        // The size check comes first because last() needs a non-empty list. The last number equals
        // the count, so skipped entries take no number.
        QCOMPARE(results.last().title, QStringLiteral("Online #%1").arg(count));
    }

    // An add-on answer past its cap is a failure like any other: nothing found.
    void addonAnswersHaveACap_data() {
        QTest::addColumn<bool>("catalogueTooLarge");
        QTest::newRow("catalogue search") << true;
        QTest::newRow("subtitle list") << false;
    }
    void addonAnswersHaveACap() {
        QFETCH(bool, catalogueTooLarge);
        FakeAddons& addons = *_addons;
        // 20000 bytes lie between the two caps used below, 10000 and 100000. The padding is a
        // well-formed extra member, so the size alone decides whether the search succeeds.
        const QByteArray padding = ",\"padding\":\"" + QByteArray(20000, 'x') + '"';
        // Not a text type, so that the test server does not compress the padding and it travels at
        // its full size.
        addons.catalogue(QStringLiteral("movie"), QStringLiteral("Movie"),
                         test::Reply{.body = R"({"metas":[{"id":"tt1"}])" + (catalogueTooLarge ? padding : "") + "}",
                                     .contentType = "application/octet-stream"});
        addons.subtitles(QStringLiteral("movie"), QStringLiteral("tt1"),
                         test::Reply{.body = R"({"subtitles":)" + oneEnglishFile + (catalogueTooLarge ? "" : padding) + "}",
                                     .contentType = "application/octet-stream"});
        OpenSubtitlesService small(SubtitleServiceLimits{.addonAnswer = {.maxBytes = 10000}});
        QCOMPARE(test::runSync(small.searchSubtitles(QStringLiteral("en"), QStringLiteral("Movie"))).size(), 0);
        // cleanup() clears the cache of the shared service, not of this local one, whose
        // connections could otherwise hold up the server's stop.
        small.http().manager().clearConnectionCache();
        // Within the cap, the same answers find the file.
        OpenSubtitlesService roomy(SubtitleServiceLimits{.addonAnswer = {.maxBytes = 100000}});
        QCOMPARE(test::runSync(roomy.searchSubtitles(QStringLiteral("en"), QStringLiteral("Movie"))).size(), 1);
        roomy.http().manager().clearConnectionCache();
    }

    // Numbers where text is expected are read as the other provider answers are: no
    // integer cast of a double that does not fit one.
    void numbersWhereTextIsExpected() {
        FakeAddons& addons = *_addons;
        // The id becomes a text that does not start with "tt", so the movie type ends here and the
        // series type is asked.
        addons.catalogue(QStringLiteral("movie"), QStringLiteral("Movie"), R"([{"id":1e30}])");
        addons.catalogue(QStringLiteral("series"), QStringLiteral("Movie"), R"([{"id":"tt2"}])");
        // 1e30 and -9.5e18 lie outside the 64-bit integer range, whose lower end is about
        // -9.22e18, and a C++ cast to an integer would be undefined there. 42 must still come out
        // as plain digits.
        addons.subtitles(QStringLiteral("series"), QStringLiteral("tt2"),
                         R"([{"lang":"eng","url":1e30},{"lang":"eng","url":-9.5e18},{"lang":"eng","url":42}])");
        QCOMPARE(described(search(QStringLiteral("en"), QStringLiteral("Movie"))),
                 (QStringList{"Online #1 eng 1e+30", "Online #2 eng -9.5e+18", "Online #3 eng 42"}));
    }

    void encodesTheSearchTextAsUriComponent() {
        FakeAddons& addons = *_addons;
        struct Captured {
            std::mutex mutex;
            std::vector<std::string> targets;
            std::vector<std::string> accepts;
        };
        // The handler runs on a server thread, and the server keeps it until cleanup(), after this
        // function has returned. Shared ownership keeps the lists alive that long, and the mutex
        // guards them between the threads.
        auto captured = std::make_shared<Captured>();
        addons.server.fallback([captured](const httplib::Request& request) {
            std::lock_guard lock(captured->mutex);
            // The target is the request's text before decoding, which is what this test is about;
            // paths() shows the decoded form.
            captured->targets.push_back(request.target);
            captured->accepts.push_back(request.get_header_value("Accept"));
            // Failing each request makes the search try both types, hence the two targets expected
            // below.
            return test::Reply{.status = 404};
        });
        QCOMPARE(search(QString(), QStringLiteral("Amélie & Co's 50%/a+b?c#d!*~")).size(), 0);
        std::lock_guard lock(captured->mutex);
        QCOMPARE(captured->targets.size(), size_t(2));
        // The é goes out as its two UTF-8 bytes, C3 A9. The slash, question mark and hash are
        // escaped so that the title stays within one path segment, while ' ! * ~ are left alone,
        // as in JavaScript's encodeURIComponent().
        QCOMPARE(captured->targets[0],
                 std::string("/catalogue/catalog/movie/top/"
                             "search=Am%C3%A9lie%20%26%20Co's%2050%25%2Fa%2Bb%3Fc%23d!*~.json"));
        QCOMPARE(captured->accepts[0], std::string("application/json"));
    }
};

// Supplies main() for this test program, with the application object that the network calls and
// their event loop need.
QTEST_GUILESS_MAIN(TestSubtitleSearch)
#include "test_subtitle_search.moc"
