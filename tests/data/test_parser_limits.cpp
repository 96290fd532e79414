// What the catalogue parsers do with input built to exhaust them: more entries or
// programmes than any real catalogue or guide has, elements nested without end, and
// titles that make a careless matcher take quadratic time.
#include "data/control_characters.h"
#include "data/address_policy.h"
#include "data/iptv_client_service.h"
#include "data/m3u_parser.h"
#include "data/m3u_pieces.h"
#include "data/text_limits.h"
#include "data/xmltv_parser.h"
#include "data/xtream_assembly.h"
#include "net/http_client.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

using namespace kivo;

namespace {

// toString prints the date's own fields and the offset is a fixed text, so the argument must
// already be in UTC. A local time of 14:00 at two hours ahead would be written as 14:00 +0000, two
// hours late.
QByteArray xmltvTime(const QDateTime& utc) {
    return utc.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

// A guide of programmes that all fall in the window around `now`; each is written
// channel:title, and each lasts ten seconds and starts when its channel's previous one ends.
QByteArray guideOf(const QDateTime& now, const QStringList& programmes) {
    QByteArray out = "<?xml version=\"1.0\"?>\n<tv>\n";
    // Counts the programmes written so far for each channel. operator[] starts a new channel at 0
    // and the postfix ++ moves it on, so a:0, b:0, a:1 start at now, now and now + 10 seconds.
    QHash<QString, int> seen;
    for (const QString& entry : programmes) {
        // Section 0 is the channel, and everything after the first colon is the title, so a title
        // may hold colons but a channel may not. Neither is escaped, so entries must not hold
        // characters that are special in XML.
        const QString channel = entry.section(QLatin1Char(':'), 0, 0);
        const QDateTime start = now.toUTC().addSecs(10 * seen[channel]++);
        out += "<programme channel=\"" + channel.toUtf8() + "\" start=\"" + xmltvTime(start) + "\" stop=\"" +
               xmltvTime(start.addSecs(10)) + "\"><title>" + entry.section(QLatin1Char(':'), 1).toUtf8() +
               "</title><desc>Text</desc></programme>\n";
    }
    return out + "</tv>\n";
}

// channel:title of every programme, channels in guide order.
QStringList listed(const EpgGuide& guide) {
    QStringList out;
    // The ids come from the guide itself, which is why the result of find() is dereferenced
    // without a check. A channel's programmes keep the order in which the guide holds them.
    for (const QString& channel : guide.channelIds()) {
        for (const EpgProgramItem& item : *guide.find(channel))
            out << channel + QLatin1Char(':') + item.title;
    }
    return out;
}

// The range is half open: numbered("a", 0, 4) gives a:0 to a:3, so to - from is the number of
// programmes.
QStringList numbered(const QString& channel, int from, int to) {
    QStringList out;
    for (int i = from; i < to; ++i)
        out << QStringLiteral("%1:%2").arg(channel).arg(i);
    return out;
}

// One lane on the calling thread, and two lanes given blocks small enough that every
// few programmes go to the other lane.
const XmltvParser::Options oneLane{.lanes = 1};
// A programme from guideOf with a one-letter channel and a one-digit title takes 126 bytes, so a
// block of 300 holds about two of them and even the short guides here are spread over both lanes.
const XmltvParser::Options twoLanes{.blockBytes = 300, .lanes = 2};

// Feeds the document 97 bytes at a time, less than one programme of guideOf, so tags, attributes
// and times are cut at changing places. The last piece is shorter. An XmltvError from feed() or
// finish() passes through to the caller.
EpgGuide parse(const QByteArray& document, const QDateTime& now, XmltvParser::Options options) {
    XmltvParser parser(now, options);
    for (qsizetype i = 0; i < document.size(); i += 97)
        parser.feed(document.constData() + i, std::min<qsizetype>(97, document.size() - i));
    return parser.finish();
}

// The failure's description, or the empty text when the document parsed.
QString failureOf(const QByteArray& document, const QDateTime& now, XmltvParser::Options options) {
    // Covers both feeding and finishing, so it doesn't matter here at which of the two the parser
    // gives up. Exceptions of other types are not caught and fail the test.
    try {
        parse(document, now, options);
    } catch (const XmltvError& error) {
        return error.description();
    }
    return {};
}

// nested(2) gives <n><n></n></n>. All elements share one name, so the closing tags can be gathered
// in the same pass without reversing their order.
QByteArray nested(int depth) {
    QByteArray open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<n>";
        close += "</n>";
    }
    return open + close;
}

// Turns a match into one text that can be compared. A match with an empty show gives "|1|2", which
// stays distinct from "none" for no match. The arg() calls are chained, so a show holding a place
// marker such as %2 would be filled in again; the titles used here have no percent sign.
QString episodeText(const std::optional<M3uParser::EpisodeMatch>& match) {
    if (!match)
        return QStringLiteral("none");
    return QStringLiteral("%1|%2|%3")
        .arg(QString::fromUtf8(match->show.data(), qsizetype(match->show.size())))
        .arg(match->season)
        .arg(match->episode);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named like a test with _data added supplies
// its rows. The names given to QFETCH must match the columns added there. A failed check returns
// from the slot at once, so the later rounds of its loop are not run.
class TestParserLimits : public QObject {
    Q_OBJECT
private slots:
    void playlistEntryLimit_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("refused");
        QTest::newRow("below the limit") << 4 << false;
        QTest::newRow("at the limit") << 5 << false;
        QTest::newRow("one past the limit") << 6 << true;
        QTest::newRow("far past the limit") << 50 << true;
    }
    void playlistEntryLimit() {
        QFETCH(int, entries);
        QFETCH(bool, refused);
        QByteArray playlist = "#EXTM3U\n";
        // Odd entries get a film's extension and even ones none, so the limit has to count both
        // kinds together: five entries give three live channels and two films, and neither list
        // reaches five by itself.
        for (int i = 0; i < entries; ++i)
            playlist += "#EXTINF:-1,Channel " + QByteArray::number(i) + "\nhttp://h/" +
                        QByteArray::number(i) + (i % 2 ? ".mp4" : "") + "\n";
        // Whole, and a byte at a time (the limit is met in the middle of a feed).
        for (const qsizetype chunk : {playlist.size(), qsizetype(1)}) {
            M3uParser parser(5);
            for (qsizetype i = 0; i < playlist.size(); i += chunk)
                parser.feed(playlist.constData() + i, std::min(chunk, playlist.size() - i));
            // Only finish() stands inside the throw check, so feed() has to take the rest of the
            // playlist quietly once the limit is passed. An exception from feed() would fail this
            // test.
            if (refused) {
                QVERIFY_THROWS_EXCEPTION(TransferError, parser.finish());
            } else {
                const CatalogSnapshot s = parser.finish();
                QCOMPARE(s.liveChannels.size() + s.movies.size(), entries);
            }
        }
    }

    void playlistEntryLimitMessage() {
        // Lines without an #EXTINF before them count as entries too. With a limit of 2, a and b
        // fill it, and c has no line end, so it becomes an entry only in finish().
        M3uParser parser(2);
        parser.feed("a\nb\nc"); // the entry past the limit is the unfinished last line
        try {
            parser.finish();
            QFAIL("a playlist past its limit was accepted");
        } catch (const TransferError& error) {
            QCOMPARE(error.description(), QStringLiteral("The playlist has more than 2 entries"));
        }
    }

    // The lists that leave the parser hold no room for entries that never came, however
    // large the input claimed to be, and whether the playlist was read whole or in pieces
    // (whose lists are joined to the first piece's).
    void playlistListsHoldNoSpareRoom_data() {
        QTest::addColumn<qint64>("claimedMegabytes"); // -1: none, 0: the playlist's own size
        QTest::addColumn<int>("pieces");
        QTest::newRow("no claim") << qint64(-1) << 1;
        QTest::newRow("its own size") << qint64(0) << 1;
        QTest::newRow("a large file") << qint64(200) << 1;
        QTest::newRow("a huge file") << qint64(4096) << 1;
        QTest::newRow("in three pieces") << qint64(0) << 3;
    }
    void playlistListsHoldNoSpareRoom() {
        QFETCH(qint64, claimedMegabytes);
        QFETCH(int, pieces);
        QByteArray playlist;
        // The remainder by 3 picks the kind: 0 is a live channel, 1 a film, 2 an episode, 100 of
        // each. As 3 and 7 share no factor, each of the seven groups gets every kind. Group G2
        // holds episodes 2, 23, 44 and so on, 21 apart, so no episode number repeats within a
        // show.
        for (int i = 0; i < 300; ++i)
            playlist += "#EXTINF:-1 group-title=\"G" + QByteArray::number(i % 7) + "\"," +
                        (i % 3 == 2 ? "Show S01E" : "Item ") + QByteArray::number(i) + "\nhttp://h/" +
                        QByteArray::number(i) + (i % 3 ? ".mkv" : "") + "\n";
        CatalogSnapshot s;
        if (pieces > 1) {
            s = parseM3uInPieces(PlaylistInMemory({playlist}), AddressOrigin::Remote,
                                 PlaylistSplit{pieces, 1});
        } else {
            M3uParser parser;
            // The claim is made before anything is fed. It is kept in 64 bits because 4096 << 20
            // is 4,294,967,296, more than 32 bits hold. A row with -1 skips the call, so the lists
            // then grow without any hint.
            if (claimedMegabytes >= 0)
                parser.reserveFor(claimedMegabytes == 0 ? playlist.size() : claimedMegabytes << 20);
            parser.feed(playlist);
            s = parser.finish();
        }
        QCOMPARE(s.liveChannels.size(), 100);
        QCOMPARE(s.movies.size(), 100);
        // Nothing lost or out of order where the lists were joined or given back their room.
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(s.liveChannels[i].name, QStringLiteral("Item %1").arg(3 * i));
            QCOMPARE(s.movies[i].streamUrl, QStringLiteral("http://h/%1.mkv").arg(3 * i + 1));
        }
        QCOMPARE(s.series.size(), 7); // a show per group
        qsizetype episodes = 0;
        for (const SeriesItem& series : s.series) {
            // value(0) returns a copy, which the reference to its member keeps alive for the loop
            // body. Where there is no such season it gives an empty one, and the total of 100
            // below then fails.
            const QList<SeriesEpisodeItem>& list = series.seasons.seasons().value(0).episodes;
            // The numbers must rise strictly, so this catches episodes joined in the wrong order
            // as well as an episode listed twice.
            for (qsizetype k = 1; k < list.size(); ++k)
                QCOMPARE_LT(list[k - 1].episodeNum, list[k].episodeNum);
            episodes += list.size();
        }
        QCOMPARE(episodes, 100);
        // A list that has grown, or was given room in advance, normally has a capacity above its
        // size. Equality holds only if the spare room was given back or never taken.
        QCOMPARE(s.liveChannels.capacity(), s.liveChannels.size());
        QCOMPARE(s.movies.capacity(), s.movies.size());
        QCOMPARE(s.series.capacity(), s.series.size());
        for (const auto* categories : {&s.liveCategories, &s.movieCategories, &s.seriesCategories})
            QCOMPARE(categories->capacity(), categories->size());
        // Each season has an episode list of its own, so giving back the room of the outer series
        // list is not enough.
        for (const SeriesItem& series : s.series) {
            for (const SeriesSeason& season : series.seasons.seasons())
                QCOMPARE(season.episodes.capacity(), season.episodes.size());
        }
    }

    void episodeMatchOnLongTitles_data() {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("expected");
        // Long enough that quadratic work, some 4 * 10^12 steps, can't pass for slow but
        // acceptable, while one pass over the title takes next to no time.
        const qsizetype n = 2'000'000;
        QTest::newRow("dashes") << QByteArray(n, '-') << "none";
        QTest::newRow("dashes then a marker") << QByteArray(n, '-') + "S01E02"
                                              << "|1|2";
        // Has the start of a marker but no episode number, so the matcher has to give up at the
        // very end of the title, after all the dashes.
        QTest::newRow("dashes then a broken marker") << QByteArray(n, '-') + "S01"
                                                     << "none";
        // The middle third of the spaces becomes dots, which gives three long runs of separators.
        // All of them must be cut from the show's name, and the marker in small letters must still
        // count.
        QTest::newRow("a name, mixed separators, a marker")
            << "Show" + QByteArray(n, ' ').replace(qsizetype(n / 3), n / 3, QByteArray(n / 3, '.')) + "s3e4"
            << "Show|3|4";
        // Spaces may stand between season and episode, as the next row shows, so the matcher has
        // to cross the whole run before it knows that no episode follows.
        QTest::newRow("a season then spaces") << "S1" + QByteArray(n, ' ') << "none";
        QTest::newRow("a season, spaces, an episode") << "S1" + QByteArray(n, ' ') + "E2"
                                                      << "|1|2";
        // A number this long is no episode number, and the title then has no match at all, not one
        // with the number cut short.
        QTest::newRow("an episode number of many digits") << "S1E" + QByteArray(n, '7') << "none";
        QByteArray markers;
        // Five characters a time make 400,000 markers, each a new place where a match could begin.
        // Looking ahead to the end of the title from each of them would be quadratic.
        while (markers.size() < n)
            markers += "s1 - ";
        QTest::newRow("markers without episodes") << markers << "none";
    }
    // Each of these took the matcher time quadratic in the title's length: hours for
    // two million characters. The test's time-out is what fails here.
    void episodeMatchOnLongTitles() {
        QFETCH(QByteArray, title);
        QFETCH(QString, expected);
        QCOMPARE(
            episodeText(M3uParser::matchEpisode(std::string_view(title.constData(), size_t(title.size())))),
            expected);
    }

    // Titles drawn from the characters the pattern cares about, checked against the
    // pattern itself.
    void episodeMatchAgreesWithThePattern() {
        // S, E, 1 and the dash stand here twice and are drawn twice as often as the others, which
        // makes markers more likely in short titles. All characters are ASCII, so reading the
        // title as bytes or as Latin-1 gives the same text.
        static constexpr char alphabet[] = "SsEe0123456789 \t._-xS-1E";
        // The fixed seed makes every run draw the same titles, so a failure can be repeated.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 20'000; ++round) {
            QByteArray title;
            const int length = int(random.bounded(28));
            // sizeof counts the closing null as well; taking 1 off keeps it out of the titles. The
            // length runs from 0 to 27, so empty titles are tried too.
            for (int i = 0; i < length; ++i)
                title += alphabet[random.bounded(int(sizeof alphabet) - 1)];
            const QRegularExpressionMatch match =
                IptvClientService::_episodePattern().match(QString::fromLatin1(title));
            // toInt() drops leading zeros, so a marker written S01E02 is compared as 1 and 2, the
            // form that episodeText gives.
            const QString expected = match.hasMatch() ? QStringLiteral("%1|%2|%3")
                                                            .arg(match.captured(1))
                                                            .arg(match.captured(2).toInt())
                                                            .arg(match.captured(3).toInt())
                                                      : QStringLiteral("none");
            const QString mine = episodeText(
                M3uParser::matchEpisode(std::string_view(title.constData(), size_t(title.size()))));
            if (mine != expected)
                QFAIL(qPrintable(QStringLiteral("\"%1\": %2, the pattern says %3")
                                     .arg(QString::fromLatin1(title), mine, expected)));
        }
    }

    // An entry's picture, group and guide id are the first values that the patterns
    // name="([^"]*)" (any case) find on its line, whatever else the line holds.
    void attributesAgreeWithThePatterns() {
        // The pieces are cut so that names can also arise by joining: "tvg-", "id", "=" and a
        // quote in a row make a guide id. Others open a value that is never closed, or put one
        // name inside another's value.
        static const char* const pieces[] = {
            "tvg-logo=\"", "TVG-Logo=\"", "group-title=\"", "tvg-id=\"", "TVG-ID=\"", "x=\"", "\"",   "=",
            " ",           "a",           "http://l/p.png", "G ",        "tvg-",      "id",   "=\"\""};
        // Returns nothing when no closed value follows the name, and otherwise the first value,
        // trimmed. The name goes into the pattern as it stands, so it must hold no characters
        // special to regular expressions.
        const auto patternValue = [](const QString& line, const QString& name) -> std::optional<QString> {
            const QRegularExpression pattern(name + QStringLiteral("=\"([^\"]*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = pattern.match(line);
            return match.hasMatch() ? std::optional<QString>(match.captured(1).trimmed()) : std::nullopt;
        };
        QRandomGenerator random(20261216);
        for (int round = 0; round < 5000; ++round) {
            QByteArray info = "#EXTINF:-1 ";
            const int count = int(random.bounded(14));
            for (int i = 0; i < count; ++i)
                info += pieces[random.bounded(int(std::size(pieces)))];
            M3uParser parser;
            parser.feed(info + ",Title\nhttp://h/live/1\n");
            const CatalogSnapshot s = parser.finish();
            // Stray quotes before the comma must not cost the entry. Its name is not compared in
            // this test, only the three attributes.
            QCOMPARE(s.liveChannels.size(), 1);
            const LiveChannelItem& channel = s.liveChannels[0];
            // The pattern has to search the same line that the parser read, title included but
            // without the line end.
            const QString line = QString::fromLatin1(info) + QStringLiteral(",Title");
            // Most random values are no picture address. The expected value passes through the
            // same address rule as a remote playlist's pictures, so a value that the rule refuses
            // is expected to be empty.
            const QString logo = pictureOrEmpty(
                patternValue(line, QStringLiteral("tvg-logo")).value_or(QString()), AddressOrigin::Remote);
            const QString group = patternValue(line, QStringLiteral("group-title")).value_or(QString());
            const QString guideId = patternValue(line, QStringLiteral("tvg-id")).value_or(QString());
            const auto report = [&] { return qPrintable(QString::fromLatin1(info)); };
            QVERIFY2(channel.logoUrl == logo, report());
            // A missing group, an empty one and one of spaces alone all end as General:
            // group-title=" " trims to nothing. A value of "G " must become G.
            QVERIFY2(channel.categoryName == (group.isEmpty() ? QStringLiteral("General") : group), report());
            QVERIFY2(channel.epgChannelId == guideId, report());
        }
    }

    // Titles and groups are trimmed as QString::trimmed() trims, the spaces of other
    // scripts included; what is left inside then loses its control characters (U+0085).
    void textsTrimmedAsQStringTrims() {
        // Each escape is a whole UTF-8 character, so any mix of pieces is valid text. No piece
        // holds a quote or a comma, which would end the group or move the start of the title.
        static const char* const pieces[] = {
            " ",        "\t",           "a",        "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\x83",
            "\xC3\xA9", "\xE2\x82\xAC", "\xC2\x85", "b c"};
        QRandomGenerator random(20261217);
        for (int round = 0; round < 3000; ++round) {
            QByteArray text;
            const int count = int(random.bounded(7));
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(int(std::size(pieces)))];
            M3uParser parser;
            // The x keeps the name from ever being empty. It also keeps leading spaces inside the
            // name, so the name tests trimming at its end only, while the group tests both ends.
            parser.feed("#EXTINF:-1 group-title=\"" + text + "\",x" + text + "\nhttp://h/live/1\n");
            const CatalogSnapshot s = parser.finish();
            QCOMPARE(s.liveChannels.size(), 1);
            const QString expected = dropControlCharacters(QString::fromUtf8(text).trimmed());
            // On failure the text is shown as hex, since most of these characters can't be told
            // apart, or seen at all, in a log.
            QVERIFY2(s.liveChannels[0].name ==
                         dropControlCharacters((QStringLiteral("x") + QString::fromUtf8(text)).trimmed()),
                     text.toHex().constData());
            QVERIFY2(s.liveChannels[0].categoryName ==
                         (expected.isEmpty() ? QStringLiteral("General") : expected),
                     text.toHex().constData());
        }
    }

    void guideProgrammeLimits_data() {
        QTest::addColumn<QStringList>("programmes");
        QTest::addColumn<QStringList>("kept"); // channel by channel; empty: the guide fails
        // The first list is taken by value, so appending to it leaves the caller's list as it was.
        const auto both = [](QStringList a, const QStringList& b) { return a << b; };
        QTest::newRow("within both limits") << both(numbered("a", 0, 4), numbered("b", 0, 4))
                                            << both(numbered("a", 0, 4), numbered("b", 0, 4));
        QTest::newRow("a channel at its limit") << numbered("a", 0, 5) << numbered("a", 0, 5);
        // A channel past its limit keeps its first programmes in the document; the others stay whole.
        QStringList interleaved;
        // Both channels get six programmes, one past the limit of 5, and together they make 12,
        // which the guide still allows. The titles of b repeat (0, 1, 2, 0, 1, 2) but their times
        // differ, so b keeps five as well: 0, 1, 2, 0, 1.
        for (int i = 0; i < 6; ++i)
            interleaved << QStringLiteral("a:%1").arg(i) << QStringLiteral("b:%1").arg(i % 3);
        QTest::newRow("a channel past its limit")
            << interleaved << both(numbered("a", 0, 5), QStringList{"b:0", "b:1", "b:2", "b:0", "b:1"});
        QTest::newRow("the guide at its limit")
            << both(numbered("a", 0, 4), both(numbered("b", 0, 4), numbered("c", 0, 4)))
            << both(numbered("a", 0, 4), both(numbered("b", 0, 4), numbered("c", 0, 4)));
        // 4 + 4 + 5 makes 13 programmes, one past the guide's 12, though no channel is past its
        // own limit. In the next row one channel has all 13: it would keep only 5, yet the guide
        // must fail.
        QTest::newRow("the guide past its limit")
            << both(numbered("a", 0, 4), both(numbered("b", 0, 4), numbered("c", 0, 5))) << QStringList();
        // Programmes a channel's limit drops still count towards the guide's.
        QTest::newRow("dropped programmes count") << numbered("a", 0, 13) << QStringList();
    }
    void guideProgrammeLimits() {
        QFETCH(QStringList, programmes);
        QFETCH(QStringList, kept);
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray document = guideOf(now, programmes);
        // The options are copied for each round, so setting the limits leaves the shared constants
        // unchanged.
        for (XmltvParser::Options options : {oneLane, twoLanes}) {
            options.channelProgrammeLimit = 5;
            options.programmeLimit = 12;
            if (kept.isEmpty()) {
                QCOMPARE(failureOf(document, now, options),
                         QStringLiteral("The guide has more than 12 programmes around the present time"));
            } else {
                QCOMPARE(listed(parse(document, now, options)), kept);
            }
        }
    }

    // The real limit for one channel, with a guide that reaches it.
    void guideChannelLimitAsBuilt() {
        const QDateTime now = QDateTime::currentDateTime();
        const int limit = int(XmltvParser::maxChannelProgrammes);
        QStringList programmes = numbered("a", 0, 200);
        // Every title is written twice, so the channel gets twice its limit, with titles 0, 0, 1,
        // 1 and so on.
        for (int i = 0; i < limit; ++i)
            programmes << QStringLiteral("busy:%1").arg(i) << QStringLiteral("busy:%1").arg(i);
        const QByteArray document = guideOf(now, programmes);
        const EpgGuide guide = parse(document, now, XmltvParser::Options{});
        QCOMPARE(guide.find("a")->size(), 200);
        QCOMPARE(guide.find("busy")->size(), limit);
        // The kept programmes must be the first ones. With a limit of 10 they would be titled 0,
        // 0, 1, 1 up to 4, 4, so the last is 10 / 2 - 1 = 4. The formula holds for an even limit
        // only.
        QCOMPARE(guide.find("busy")->last().title, QString::number(limit / 2 - 1));
    }

    // Once past a limit the parser stops reading: the failure comes while the document is
    // still being fed, not after all of it has been held.
    void guideStopsReadingPastItsLimits_data() {
        QTest::addColumn<QByteArray>("repeated");
        QTest::addColumn<int>("depthLimit");
        QTest::addColumn<QString>("failure");
        const QDateTime start = QDateTime::currentDateTimeUtc();
        QTest::newRow("programmes") << "<programme channel=\"c\" start=\"" + xmltvTime(start) + "\" stop=\"" +
                                           xmltvTime(start.addSecs(60)) + "\"><title>T</title></programme>\n"
                                    << 256 << "The guide has more than 12 programmes around the present time";
        QTest::newRow("open elements")
            << QByteArray("<a x=\"1\">") << 256 << "The guide nests its elements more than 256 levels deep";
        // Each repeat opens two elements and closes none, so with the root 20 repeats make 41
        // levels. The thirteenth programme opens at a depth of only 26, and still the depth is
        // what must be reported: programmes that never end don't count towards the limit of 12.
        QTest::newRow("open programmes") << "<programme channel=\"c\" start=\"" + xmltvTime(start) +
                                                "\" stop=\"" + xmltvTime(start.addSecs(60)) + "\"><title>T"
                                         << 40 << "The guide nests its elements more than 40 levels deep";
    }
    void guideStopsReadingPastItsLimits() {
        QFETCH(QByteArray, repeated);
        QFETCH(int, depthLimit);
        QFETCH(QString, failure);
        QByteArray chunk;
        // Whole repeats are added until the chunk has at least 4096 bytes, so a chunk always ends
        // between two repeats.
        while (chunk.size() < 4096)
            chunk += repeated;
        // The third choice leaves the lanes at their default and uses blocks larger than most of
        // the chunks, so the failure may need several feeds before it can show.
        for (XmltvParser::Options options : {oneLane, twoLanes, XmltvParser::Options{.blockBytes = 8192}}) {
            options.programmeLimit = 12;
            options.elementDepthLimit = depthLimit;
            XmltvParser parser(QDateTime::currentDateTime(), options);
            parser.feed("<?xml version=\"1.0\"?>\n<tv>\n");
            QString seen;
            // 8 MB of input if nothing stopped it.
            for (int i = 0; i < 2'000 && seen.isEmpty(); ++i) {
                // finish() is never called: a parser that reports the failure only there leaves
                // the text empty and fails the comparison. The loop ends at the first failure, so
                // nothing is fed to a parser that has thrown.
                try {
                    parser.feed(chunk);
                } catch (const XmltvError& error) {
                    seen = error.description();
                }
            }
            QCOMPARE(seen, failure);
        }
    }

    // One hostile field (a name of hundreds of kilobytes, within a line's limit) is cut to a sane length in every
    // parser, never kept whole in the lists and every copy of them; an address that long is
    // left out, since a cut one is another address.
    void singleTextsAreBounded_data() {
        QTest::addColumn<QByteArray>("filler");
        // All three fillers are 307,200 bytes long. They differ in bytes per character (1, 2 and
        // 4), so that a cut at a fixed number of bytes can fall inside a character.
        QTest::newRow("ASCII") << QByteArray(300 * 1024, 'n');
        QTest::newRow("two-byte characters") << QString(150 * 1024, QChar(0x00e9)).toUtf8();
        QTest::newRow("four-byte characters")
            << QString::fromUtf16(u"\U0001F600").repeated(75 * 1024).toUtf8();
    }
    void singleTextsAreBounded() {
        QFETCH(QByteArray, filler);
        // The length is measured in UTF-8 bytes, not in characters. A character cut in half would
        // decode to the replacement character, and an empty text would mean that the field was
        // dropped instead of cut.
        const auto bounded = [](const QString& text) {
            return !text.isEmpty() && text.toUtf8().size() <= maxTextBytes &&
                   !text.contains(QChar::ReplacementCharacter);
        };
        M3uParser parser;
        // The first entry is kept with its three long texts cut. The second has a short name but
        // an address of over 20,480 bytes, so it is missing from the list and counted in
        // droppedEntries.
        parser.feed("#EXTM3U\n#EXTINF:-1 group-title=\"" + filler + "\" tvg-id=\"" + filler + "\"," + filler +
                    "\nhttp://h/1.ts\n#EXTINF:-1,Long address\nhttp://h/" + QByteArray(20 * 1024, 'a') +
                    ".ts\n");
        const CatalogSnapshot playlist = parser.finish();
        QCOMPARE(playlist.liveChannels.size(), 1);
        const LiveChannelItem& entry = playlist.liveChannels.first();
        QVERIFY(bounded(entry.name) && bounded(entry.categoryName) && bounded(entry.epgChannelId));
        QCOMPARE(playlist.droppedEntries, 1);

        // The second form puts a JSON escape, a backslash and an n, before the filler. Such a
        // string has to be decoded and can't be taken over as it stands in the input, so the bound
        // is checked for both.
        for (const QByteArray& escape : {QByteArray(), QByteArray("\\n")}) {
            const QByteArray name = escape + filler;
            const xtream::KindAnswer<LiveChannelItem> live = xtream::assembleLive(
                R"([{"category_id":"1","category_name":")" + name + R"("}])",
                R"([{"stream_id":"1","category_id":"1","name":")" + name + R"(","epg_channel_id":")" + name +
                    R"("},{"stream_id":"2","name":{"nested":")" + name + R"("}}])",
                xtream::AddressParts{"http://h", "u", "p"});
            // The second stream has an object where its name should be. It must still be listed,
            // and whatever the parser makes of that name, even an empty one, has to stay within
            // the limit.
            QCOMPARE(live.items.size(), 2);
            QVERIFY(live.items[0].name.toUtf8().size() <= maxTextBytes);
            QVERIFY(bounded(live.items[0].categoryName));
            QVERIFY(live.items[0].epgChannelId.toUtf8().size() <= maxTextBytes);
            QVERIFY(live.items[1].name.toUtf8().size() <= maxTextBytes);
            QVERIFY(!live.items[0].name.contains(QChar::ReplacementCharacter));
        }

        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The filler is a channel id in the first programme and a title in both. The overlong id
        // is not cut: its programme is left out, so "one" is the only channel, while the long
        // title there is shortened and kept.
        const QByteArray guide = "<tv><programme channel=\"" + filler + "\" start=\"" + xmltvTime(now) +
                                 "\" stop=\"" + xmltvTime(now.addSecs(60)) + "\"><title>" + filler +
                                 "</title></programme><programme channel=\"one\" start=\"" + xmltvTime(now) +
                                 "\" stop=\"" + xmltvTime(now.addSecs(60)) + "\"><title>" + filler +
                                 "</title></programme></tv>";
        const EpgGuide parsed = parse(guide, now, oneLane);
        QCOMPARE(parsed.channelIds(), QStringList{"one"});
        QVERIFY(parsed.find("one")->first().title.toUtf8().size() <= maxTextBytes);
    }

    void guideElementDepth_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("refused");
        // The root and the programme are two levels of their own.
        QTest::newRow("a real guide's depth") << 5 << false;
        QTest::newRow("at the limit") << XmltvParser::maxElementDepth - 2 << false;
        // With a limit of 10, 8 nested elements reach exactly 10 levels and pass, and 9 make 11
        // and are refused.
        QTest::newRow("one past the limit") << XmltvParser::maxElementDepth - 1 << true;
        QTest::newRow("far past the limit") << 5000 << true;
    }
    void guideElementDepth() {
        QFETCH(int, depth);
        QFETCH(bool, refused);
        const QDateTime now = QDateTime::currentDateTime();
        QByteArray document = guideOf(now, {"a:before", "a:after"});
        // The search text includes the opening bracket, so it can't match a closing tag and finds
        // the start of the second programme.
        const qsizetype second = document.lastIndexOf("<programme");
        // The nest goes between the title and the description of the second programme. The title
        // must survive it when the depth is allowed. At 5000 levels the nest is 35,000 bytes long
        // and runs over more than a hundred blocks of 300 bytes.
        document.insert(document.indexOf("<desc>", second), nested(depth));
        for (const XmltvParser::Options options : {oneLane, twoLanes, XmltvParser::Options{}}) {
            if (refused) {
                // The whole guide is refused: the first programme, complete before the nest
                // begins, doesn't come back as a partial result.
                QCOMPARE(failureOf(document, now, options),
                         QStringLiteral("The guide nests its elements more than %1 levels deep")
                             .arg(XmltvParser::maxElementDepth));
            } else {
                QCOMPARE(listed(parse(document, now, options)), (QStringList{"a:before", "a:after"}));
            }
        }
    }
};

// Runs the tests with a core application, so no display is needed. As the class is declared in a
// .cpp file, the moc output has to be included after it, or its meta-object would be undefined at
// link time.
QTEST_GUILESS_MAIN(TestParserLimits)
#include "test_parser_limits.moc"
