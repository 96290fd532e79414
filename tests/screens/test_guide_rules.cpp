// The TV guide grid's rules without a window: each channel's cut over a fake guide,
// the remote's moves as a table (the time kept under the focus across channels of
// different programme lengths, gaps, a channel with no guide, the first and last
// programme, the day edges, a daylight-saving day written in the guide's own offsets),
// the genre of XMLTV categories, and when the mini preview plays.
// Runs in Europe/Berlin (see CMakeLists) so that local days and the clock change are real.

#include "data/xmltv_parser.h"
#include "screens/guide/guide_genre.h"
#include "screens/guide/guide_navigation.h"
#include "screens/guide/guide_preview_policy.h"
#include "screens/guide/guide_timeline.h"
#include "state/kept/kept_catalog.h"
#include "support/manual_clock.h"

#include <QtTest>
#include <optional>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

// An XMLTV time, offset included, as the guide's parser reads it.
qint64 xmltv(const char* text) {
    const std::optional<qint64> ms = XmltvParser::parseTimeUtcMs(QString::fromLatin1(text));
    if (!ms)
        qFatal("bad time %s", text);
    return *ms;
}

QDateTime local(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// "HH:mm" of the local clock, with the day ("dd HH:mm") when the guide spans days.
QString clock(qint64 ms, bool withDay) {
    return local(ms).toString(withDay ? QStringLiteral("dd HH:mm") : QStringLiteral("HH:mm"));
}

struct FakeGuide final : GuideRows {
    EpgGuide guide;
    QStringList rowChannels; // guide channel id per row ("" for a channel with no guide)
    GuideSpan guideSpan;
    bool withDay = false;

    int rowCount() const override { return int(rowChannels.size()); }
    ChannelTimeline timeline(int row) const override { return {guide.find(rowChannels.at(row)), guideSpan}; }
    GuideSpan span() const override { return guideSpan; }

    void add(const QString& channel, const QList<std::tuple<const char*, const char*, const char*>>& list) {
        QList<EpgProgramItem>& programmes = guide.programmesFor(channel);
        for (const auto& [title, start, stop] : list)
            programmes.append({QString::fromUtf8(title), local(xmltv(start)), local(xmltv(stop))});
        rowChannels.append(channel);
    }

    QString describe(const GuideFocus& focus) const {
        if (focus.row < 0)
            return QStringLiteral("none");
        const EpgProgramItem* programme = timeline(focus.row).programme(focus.slot);
        return QStringLiteral("%1 %2-%3 %4 @%5")
            .arg(rowChannels.at(focus.row).isEmpty() ? QStringLiteral("-") : rowChannels.at(focus.row),
                 clock(focus.slot.startMs, withDay), clock(focus.slot.stopMs, withDay),
                 programme ? programme->title : QStringLiteral("gap"), clock(focus.keptMs, withDay));
    }
};

// Five channels of a winter Monday (CET, +01:00): half-hour programmes; long ones with a
// gap; no guide at all; ten-minute programmes; and a guide whose programmes overlap or
// have no length. Written in the guide's offsets, some in UTC.
FakeGuide dayGuide() {
    FakeGuide g;
    g.add("a", {{"A1", "20240115100000 +0100", "20240115103000 +0100"},
                {"A2", "20240115103000 +0100", "20240115110000 +0100"},
                {"A3", "20240115110000 +0100", "20240115113000 +0100"},
                {"A4", "20240115113000 +0100", "20240115120000 +0100"},
                {"A5", "20240115120000 +0100", "20240115160000 +0100"}});
    g.add("b", {{"B1", "20240115080000 +0000", "20240115101500 +0000"}, // 09:00-11:15 local
                {"B2", "20240115111500 +0100", "20240115120000 +0100"},
                {"B3", "20240115130000 +0100", "20240115150000 +0100"}});
    g.rowChannels.append(QString());
    g.add("d", {{"D1", "20240115100000 +0100", "20240115101000 +0100"},
                {"D2", "20240115101000 +0100", "20240115102000 +0100"},
                {"D3", "20240115102000 +0100", "20240115103000 +0100"},
                {"D4", "20240115103000 +0100", "20240115104000 +0100"},
                {"D5", "20240115104000 +0100", "20240115105000 +0100"},
                {"D6", "20240115105000 +0100", "20240115110000 +0100"},
                {"D7", "20240115110000 +0100", "20240115111000 +0100"}});
    g.add("e", {{"E1", "20240115100000 +0100", "20240115110000 +0100"},
                {"E2", "20240115105000 +0100", "20240115113000 +0100"},
                {"E3", "20240115113000 +0100", "20240115113000 +0100"},
                {"E4", "20240115113000 +0100", "20240115120000 +0100"}});
    g.guideSpan = guideSpanOf(g.guide, xmltv("20240115104000 +0100"));
    return g;
}

// Three days across the change to summer time in Berlin (Sunday 31 March 2024, 02:00
// CET becomes 03:00 CEST): hourly programmes on the local clock, written with +0100
// before the change and +0200 after it, as a guide in that zone writes them.
FakeGuide daylightSavingGuide() {
    FakeGuide g;
    g.withDay = true;
    QList<std::tuple<const char*, const char*, const char*>> list;
    static std::vector<std::string> texts; // the tuples point into these
    texts.clear();
    texts.reserve(3 * 24 * 3);
    QDateTime t(QDate(2024, 3, 30), QTime(0, 0));
    const QDateTime end(QDate(2024, 4, 2), QTime(0, 0));
    while (t < end) {
        const QDateTime stop = t.addSecs(3600);
        const auto written = [](const QDateTime& at) {
            const int offset = at.offsetFromUtc() / 3600;
            return at.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + " +0" +
                   std::to_string(offset) + "00";
        };
        texts.push_back(t.toString(QStringLiteral("ddHH")).toStdString());
        texts.push_back(written(t));
        texts.push_back(written(stop));
        const size_t n = texts.size();
        list.append({texts[n - 3].c_str(), texts[n - 2].c_str(), texts[n - 1].c_str()});
        t = stop;
    }
    g.add("x", list);
    g.add("y", {{"Y1", "20240331000000 +0100", "20240331120000 +0200"}});
    g.guideSpan = guideSpanOf(g.guide, xmltv("20240330200000 +0100"));
    return g;
}

GuideMove moveNamed(const QString& name) {
    static const QHash<QString, GuideMove> names{
        {"L", GuideMove::left},  {"R", GuideMove::right},    {"U", GuideMove::up},
        {"D", GuideMove::down},  {"PU", GuideMove::pageUp},  {"PD", GuideMove::pageDown},
        {"NOW", GuideMove::now}, {"DB", GuideMove::dayBack}, {"DF", GuideMove::dayForward}};
    if (!names.contains(name))
        qFatal("unknown move %s", qPrintable(name));
    return names.value(name);
}

} // namespace

class TestGuideRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(local(xmltv("20240115100000 +0100")).offsetFromUtc(), 3600); // Europe/Berlin
    }

    void slotsOfAChannel() {
        const FakeGuide g = dayGuide();
        QCOMPARE(clock(g.guideSpan.startMs, false), QStringLiteral("09:00"));
        QCOMPARE(clock(g.guideSpan.stopMs, false), QStringLiteral("16:00"));
        const auto titles = [&](int row, const char* from, const char* to) {
            std::vector<GuideSlot> cut;
            const ChannelTimeline timeline = g.timeline(row);
            timeline.slotsBetween(xmltv(from), xmltv(to), cut);
            QStringList out;
            for (const GuideSlot& slot : cut) {
                const EpgProgramItem* programme = timeline.programme(slot);
                out.append(QStringLiteral("%1-%2 %3")
                               .arg(clock(slot.startMs, false), clock(slot.stopMs, false),
                                    programme ? programme->title : QStringLiteral("gap")));
            }
            return out;
        };
        // A gap before the first programme, the window cutting through programmes.
        QCOMPARE(titles(0, "20240115093000 +0100", "20240115110500 +0100"),
                 QStringList({"09:00-10:00 gap", "10:00-10:30 A1", "10:30-11:00 A2", "11:00-11:30 A3"}));
        // One gap between programmes and one after the last.
        QCOMPARE(titles(1, "20240115115900 +0100", "20240115170000 +0100"),
                 QStringList({"11:15-12:00 B2", "12:00-13:00 gap", "13:00-15:00 B3", "15:00-16:00 gap"}));
        // A channel with no guide keeps its row: one gap over the whole span.
        QCOMPARE(titles(2, "20240115100000 +0100", "20240115120000 +0100"), QStringList({"09:00-16:00 gap"}));
        // Overlapping programmes end where the next begins; one of no length is passed over.
        QCOMPARE(titles(4, "20240115100000 +0100", "20240115120000 +0100"),
                 QStringList({"10:00-10:50 E1", "10:50-11:30 E2", "11:30-12:00 E4"}));
        // An empty window shows nothing.
        QCOMPARE(titles(0, "20240115110000 +0100", "20240115110000 +0100"), QStringList());
    }

    void moves_data() {
        QTest::addColumn<QString>("guide");
        QTest::addColumn<int>("openRow");
        QTest::addColumn<QString>("moves");
        // The focus after each move; "!" first when the move did nothing.
        QTest::addColumn<QStringList>("expected");

        // Opened at 10:40 on the programme on now.
        QTest::newRow("open on now") << "day" << 0 << "" << QStringList();
        QTest::newRow("down keeps the time over long, absent and short programmes")
            << "day" << 0 << "D D D U U U"
            << QStringList{"b 09:00-11:15 B1 @10:40",  "- 09:00-16:00 gap @10:40", "d 10:40-10:50 D5 @10:40",
                           "- 09:00-16:00 gap @10:40", "b 09:00-11:15 B1 @10:40",  "a 10:30-11:00 A2 @10:40"};
        QTest::newRow("right sets the time to the programme's start")
            << "day" << 0 << "R D D D"
            << QStringList{"a 11:00-11:30 A3 @11:00", "b 09:00-11:15 B1 @11:00", "- 09:00-16:00 gap @11:00",
                           "d 11:00-11:10 D7 @11:00"};
        QTest::newRow("right through a gap to the end of the guide")
            << "day" << 1 << "R R R R R"
            << QStringList{"b 11:15-12:00 B2 @11:15", "b 12:00-13:00 gap @12:00", "b 13:00-15:00 B3 @13:00",
                           "b 15:00-16:00 gap @15:00", "!b 15:00-16:00 gap @15:00"};
        QTest::newRow("left to the first programme and the gap before it")
            << "day" << 0 << "L L L L"
            << QStringList{"a 10:00-10:30 A1 @10:00", "a 09:00-10:00 gap @09:00", "!a 09:00-10:00 gap @09:00",
                           "!a 09:00-10:00 gap @09:00"};
        QTest::newRow("left on a programme begun before the window keeps the window's edge")
            << "day" << 1 << "L R" << QStringList{"!b 09:00-11:15 B1 @10:40", "b 11:15-12:00 B2 @11:15"};
        QTest::newRow("a channel with no guide goes nowhere along")
            << "day" << 2 << "L R" << QStringList{"!- 09:00-16:00 gap @10:40", "!- 09:00-16:00 gap @10:40"};
        QTest::newRow("overlaps and a programme of no length")
            << "day" << 4 << "R R R L"
            << QStringList{"e 10:50-11:30 E2 @10:50", "e 11:30-12:00 E4 @11:30", "e 12:00-16:00 gap @12:00",
                           "e 11:30-12:00 E4 @11:30"};
        QTest::newRow("up at the top and down at the bottom stay")
            << "day" << 0 << "U D D D D D D"
            << QStringList{"!a 10:30-11:00 A2 @10:40", "b 09:00-11:15 B1 @10:40", "- 09:00-16:00 gap @10:40",
                           "d 10:40-10:50 D5 @10:40",  "e 10:00-10:50 E1 @10:40", "!e 10:00-10:50 E1 @10:40",
                           "!e 10:00-10:50 E1 @10:40"};
        QTest::newRow("a page of three channels down and up, clamped at the ends")
            << "day" << 0 << "PD PD PU PU"
            << QStringList{"- 09:00-16:00 gap @10:40", "e 10:00-10:50 E1 @10:40", "- 09:00-16:00 gap @10:40",
                           "a 10:30-11:00 A2 @10:40"};
        QTest::newRow("back to now after walking away")
            << "day" << 0 << "R R R D NOW NOW"
            << QStringList{"a 11:00-11:30 A3 @11:00",  "a 11:30-12:00 A4 @11:30", "a 12:00-16:00 A5 @12:00",
                           "b 12:00-13:00 gap @12:00", "b 09:00-11:15 B1 @10:40", "!b 09:00-11:15 B1 @10:40"};
        QTest::newRow("a day forward at the guide's last day goes to its end")
            << "day" << 0 << "DF DF DB"
            << QStringList{"a 12:00-16:00 A5 @15:59", "!a 12:00-16:00 A5 @15:59", "a 09:00-10:00 gap @09:00"};

        // Opened at 20:00 on Saturday 30 March (CET), the day before summer time.
        QTest::newRow("a day forward over the clock change keeps the local time")
            << "dst" << 0 << "DF D U DF DF"
            << QStringList{"x 31 20:00-31 21:00 3120 @31 20:00", "y 31 12:00-02 00:00 gap @31 20:00",
                           "x 31 20:00-31 21:00 3120 @31 20:00", "x 01 20:00-01 21:00 0120 @01 20:00",
                           "x 01 23:00-02 00:00 0123 @01 23:59"};
        QTest::newRow("a day back to the guide's first day and past it")
            << "dst" << 0 << "DF DB DB DB"
            << QStringList{"x 31 20:00-31 21:00 3120 @31 20:00", "x 30 20:00-30 21:00 3020 @30 20:00",
                           "x 30 00:00-30 01:00 3000 @30 00:00", "!x 30 00:00-30 01:00 3000 @30 00:00"};
    }

    void moves() {
        QFETCH(QString, guide);
        QFETCH(int, openRow);
        QFETCH(QString, moves);
        QFETCH(QStringList, expected);
        const FakeGuide g = guide == "day" ? dayGuide() : daylightSavingGuide();
        const qint64 now = guide == "day" ? xmltv("20240115104000 +0100") : xmltv("20240330200000 +0100");
        GuideNavigator navigator(g, 3, 2 * 3600 * 1000);
        navigator.open(openRow, now);
        const GuideFocus opened = navigator.focus();
        QVERIFY(opened.slot.contains(now));
        QCOMPARE(opened.keptMs, now);
        QVERIFY(opened.row >= navigator.view().topRow && opened.row < navigator.view().topRow + 3);

        QStringList seen;
        for (const QString& move : moves.split(' ', Qt::SkipEmptyParts)) {
            const bool moved = navigator.apply(moveNamed(move), now);
            seen.append((moved ? QString() : QStringLiteral("!")) + g.describe(navigator.focus()));
            // The focus is always on a tile in sight, the kept time inside it.
            const GuideFocus& focus = navigator.focus();
            const GuideView& view = navigator.view();
            QVERIFY2(focus.slot.contains(focus.keptMs), qPrintable(seen.constLast()));
            QVERIFY2(focus.row >= view.topRow && focus.row < view.topRow + 3, qPrintable(seen.constLast()));
            QVERIFY2(focus.keptMs >= view.startMs && focus.keptMs < view.startMs + 2 * 3600 * 1000,
                     qPrintable(seen.constLast()));
        }
        QCOMPARE(seen, expected);
    }

    void dayOfTheClockChangeHasItsOwnLength() {
        // The local day of the change is 23 hours long: from Saturday 20:00 to Sunday 20:00
        // and back is 23 hours, from Friday to Saturday 24.
        const qint64 saturday = xmltv("20240330200000 +0100");
        QCOMPARE(sameTimeOtherDay(saturday, 1) - saturday, qint64(23) * 3600 * 1000);
        QCOMPARE(saturday - sameTimeOtherDay(saturday, -1), qint64(24) * 3600 * 1000);
        const qint64 sunday = sameTimeOtherDay(saturday, 1);
        QCOMPARE(sunday - sameTimeOtherDay(sunday, -1), qint64(23) * 3600 * 1000);
        // Half hours of the local clock on either side of it.
        QCOMPARE(clock(halfHourAtOrBefore(xmltv("20240331031000 +0200")), true), QStringLiteral("31 03:00"));
        QCOMPARE(clock(halfHourAtOrBefore(xmltv("20240331015900 +0100")), true), QStringLiteral("31 01:30"));
        QCOMPARE(halfHourAfter(xmltv("20240331013000 +0100")), xmltv("20240331030000 +0200"));
        // The programme from 01:00 ends at 03:00: the short night has no gap.
        const FakeGuide g = daylightSavingGuide();
        std::vector<GuideSlot> cut;
        g.timeline(0).slotsBetween(xmltv("20240331003000 +0100"), xmltv("20240331033000 +0200"), cut);
        QStringList seen;
        for (const GuideSlot& slot : cut)
            seen.append(clock(slot.startMs, true) + "-" + clock(slot.stopMs, true) + " " +
                        g.timeline(0).programme(slot)->title);
        QCOMPARE(seen,
                 QStringList({"31 00:00-31 01:00 3100", "31 01:00-31 03:00 3101", "31 03:00-31 04:00 3103"}));
    }

    void openingWithoutRowsOrOnALastRow() {
        FakeGuide empty;
        empty.guideSpan = guideSpanOf(empty.guide, xmltv("20240115104000 +0100"));
        GuideNavigator none(empty, 3, 3600 * 1000);
        none.open(0, xmltv("20240115104000 +0100"));
        QCOMPARE(none.focus().row, -1);
        QVERIFY(!none.apply(GuideMove::down, 0));

        const FakeGuide g = dayGuide();
        GuideNavigator navigator(g, 3, 2 * 3600 * 1000);
        navigator.open(99, xmltv("20240115104000 +0100")); // a row past the end: the last
        QCOMPARE(navigator.focus().row, 4);
        QCOMPARE(navigator.view().topRow, 2);
        navigator.open(3, xmltv("20240115104000 +0100"));
        QCOMPARE(navigator.view().topRow, 2); // a row above it shows too
    }

    void pointerAndResize() {
        const FakeGuide g = dayGuide();
        GuideNavigator navigator(g, 3, 2 * 3600 * 1000);
        const qint64 now = xmltv("20240115104000 +0100");
        navigator.open(0, now);
        QVERIFY(navigator.focusAt(1, xmltv("20240115113000 +0100")));
        QCOMPARE(g.describe(navigator.focus()), QStringLiteral("b 11:15-12:00 B2 @11:30"));
        QVERIFY(!navigator.focusAt(7, now));
        navigator.scrollTo({5, xmltv("20240115080000 +0100")});
        QCOMPARE(navigator.view(), GuideView({2, g.guideSpan.startMs}));
        navigator.resize(1, 3600 * 1000);
        QCOMPARE(navigator.view().topRow, 1);
    }

    void genres_data() {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<GuideGenre>("genre");
        QTest::newRow("none") << QStringList() << GuideGenre::None;
        QTest::newRow("blank") << QStringList{"  "} << GuideGenre::None;
        QTest::newRow("movie") << QStringList{"Movie"} << GuideGenre::Film;
        QTest::newRow("dvb film") << QStringList{"Movie / Drama"} << GuideGenre::Film;
        QTest::newRow("german film") << QStringList{"Spielfilm"} << GuideGenre::Film;
        QTest::newRow("persian film") << QStringList{"فیلم"} << GuideGenre::Film;
        QTest::newRow("arabic film") << QStringList{"فيلم"} << GuideGenre::Film;
        QTest::newRow("sports") << QStringList{"Sports"} << GuideGenre::Sport;
        QTest::newRow("sports news is sport") << QStringList{"Sports news"} << GuideGenre::Sport;
        QTest::newRow("turkish sport") << QStringList{"Spor"} << GuideGenre::Sport;
        QTest::newRow("arabic sport") << QStringList{"رياضة"} << GuideGenre::Sport;
        QTest::newRow("persian sport") << QStringList{"ورزشی"} << GuideGenre::Sport;
        QTest::newRow("transport is not sport") << QStringList{"Transport"} << GuideGenre::Other;
        QTest::newRow("news") << QStringList{"News"} << GuideGenre::News;
        QTest::newRow("dvb news") << QStringList{"News / Current affairs"} << GuideGenre::News;
        QTest::newRow("russian news") << QStringList{"Новости"} << GuideGenre::News;
        QTest::newRow("arabic news with its article") << QStringList{"الأخبار"} << GuideGenre::News;
        QTest::newRow("persian news") << QStringList{"خبری"} << GuideGenre::News;
        QTest::newRow("kids") << QStringList{"Kids"} << GuideGenre::Children;
        QTest::newRow("kids movie is for children") << QStringList{"Kids movie"} << GuideGenre::Children;
        QTest::newRow("dvb children") << QStringList{"Children's / Youth programmes"} << GuideGenre::Children;
        QTest::newRow("russian children") << QStringList{"Детям"} << GuideGenre::Children;
        QTest::newRow("persian children") << QStringList{"کودک"} << GuideGenre::Children;
        QTest::newRow("the first that names a family decides")
            << QStringList{"Series", "Movie", "Kids"} << GuideGenre::Film;
        QTest::newRow("other") << QStringList{"Documentary", "Talk"} << GuideGenre::Other;
    }

    void genres() {
        QFETCH(QStringList, categories);
        QFETCH(GuideGenre, genre);
        QCOMPARE(guideGenreOf(categories), genre);
    }

    // The guide file's categories reach the loaded guide as each programme's genre, and
    // the kept guide keeps them.
    void genresFromTheGuideFile() {
        const QByteArray xml = R"(<tv>
  <programme channel="a" start="20240115100000 +0100" stop="20240115110000 +0100">
    <title>Film</title><category lang="en">Movie</category></programme>
  <programme channel="a" start="20240115110000 +0100" stop="20240115120000 +0100">
    <title>Match</title><category>Series</category><category>Sports</category><category>News</category></programme>
  <programme channel="a" start="20240115120000 +0100" stop="20240115130000 +0100"><title>None</title></programme>
  <programme channel="a" start="20240115130000 +0100" stop="20240115140000 +0100">
    <title>Docs</title><category>Documentary</category><desc><category>Kids</category></desc></programme>
  <programme channel="a" start="20240115140000 +0100" stop="20240115150000 +0100">
    <category>کودک</category><title>کارتون</title></programme>
</tv>)";
        XmltvParser parser(QDateTime::fromMSecsSinceEpoch(xmltv("20240115120000 +0100")));
        parser.feed(xml);
        const EpgGuide guide = parser.finish();
        QList<EpgGenre> genres;
        QStringList titles;
        for (const EpgProgramItem& programme : *guide.find("a")) {
            genres.append(programme.genre);
            titles.append(programme.title);
        }
        QCOMPARE(titles, QStringList({"Film", "Match", "None", "Docs", "کارتون"}));
        QCOMPARE(genres, QList<EpgGenre>({EpgGenre::Film, EpgGenre::Sport, EpgGenre::None, EpgGenre::Other,
                                          EpgGenre::Children}));
        const QByteArray kept = kept::encodeGuide("p", guide, QDateTime::currentDateTime());
        const std::optional<kept::KeptGuide> back = kept::decodeGuide(kept, "p");
        QVERIFY(back);
        QCOMPARE(back->guide, guide);
    }

    void previewStartsAfterRestAndStopsOnMove() {
        test::ManualClock clock;
        QStringList log;
        GuidePreviewPolicy policy(
            clock, {[&](const QString& key) { log.append("start " + key); }, [&] { log.append("stop"); }});
        policy.focusChanged(QStringLiteral("live:1"));
        clock.advance(999ms);
        QCOMPARE(log, QStringList());
        clock.advance(1ms);
        QCOMPARE(log, QStringList{"start live:1"});
        policy.focusChanged(QStringLiteral("live:1")); // the same channel: nothing changes
        clock.advance(5s);
        QCOMPARE(log, QStringList{"start live:1"});
        // Walking down the channels: each stop of less than a second starts nothing.
        policy.focusChanged(QStringLiteral("live:2"));
        clock.advance(500ms);
        policy.focusChanged(QStringLiteral("live:3"));
        clock.advance(500ms);
        policy.focusChanged(std::nullopt); // a programme not on now
        clock.advance(5s);
        QCOMPARE(log, (QStringList{"start live:1", "stop"}));
        QVERIFY(!policy.isPlaying());
        policy.focusChanged(QStringLiteral("live:3"));
        clock.advance(1s);
        QCOMPARE(policy.playingChannel(), std::optional<QString>("live:3"));
        // Turned off in the settings: it stops and stays off.
        policy.setEnabled(false);
        clock.advance(5s);
        QCOMPARE(log, (QStringList{"start live:1", "stop", "start live:3", "stop"}));
    }

    void previewNeverHoldsASecondConnection() {
        test::ManualClock clock;
        QStringList log;
        GuidePreviewPolicy policy(
            clock, {[&](const QString& key) { log.append("start " + key); }, [&] { log.append("stop"); }});
        // Another stream plays: resting on a channel starts nothing.
        policy.setOtherStreamPlaying(true);
        policy.focusChanged(QStringLiteral("live:1"));
        clock.advance(10s);
        QCOMPARE(log, QStringList());
        // It ends: the preview waits for its second of rest from then.
        policy.setOtherStreamPlaying(false);
        clock.advance(999ms);
        QCOMPARE(log, QStringList());
        clock.advance(1ms);
        QCOMPARE(log, QStringList{"start live:1"});
        // OK plays the channel: the preview lets go first, and does not come back while
        // the channel plays.
        policy.release();
        QCOMPARE(log, (QStringList{"start live:1", "stop"}));
        policy.setOtherStreamPlaying(true);
        clock.advance(10s);
        QCOMPARE(log, (QStringList{"start live:1", "stop"}));
        // Back in the grid with the focus where it was: a second of rest again.
        policy.setOtherStreamPlaying(false);
        clock.advance(1s);
        QCOMPARE(log, (QStringList{"start live:1", "stop", "start live:1"}));
        // Another stream taking the player over is not stopped by the preview.
        policy.setOtherStreamPlaying(true);
        QCOMPARE(log, (QStringList{"start live:1", "stop", "start live:1"}));
        QVERIFY(!policy.isPlaying());
    }
};

QTEST_GUILESS_MAIN(TestGuideRules)
#include "test_guide_rules.moc"
