// The rules of past programmes: the provider's clock, which programmes the archive holds,
// Xtream's archive addresses and every M3U catch-up mode and placeholder.
#include "data/catchup_address.h"
#include "data/m3u_parser.h"
#include "data/m3u_pieces.h"
#include "data/provider_clock.h"
#include "data/xtream_archive.h"
#include "data/xtream_assembly.h"

#include <QJsonDocument>
#include <QtTest>

using namespace kivo;

namespace {

// The text has no offset, so it is first read as local time. setTimeZone() then keeps the digits
// and changes only the zone: 18:00 becomes 18:00 UTC on any machine, where a conversion would
// shift it by the local offset.
QDateTime utc(const char* text) {
    QDateTime at = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    at.setTimeZone(QTimeZone::utc());
    return at;
}

// Text that is not valid JSON gives an empty object here, without an error, so a typing mistake in
// a row looks like a server that tells nothing.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// 18:00-19:30 UTC on 1 June 2026, seen at 20:00.
const QDateTime programmeStart = utc("2026-06-01T18:00:00");
// As epoch seconds the start is 1780336800 and the stop 1780342200, 5400 seconds or 90 minutes
// later. The expected addresses below are built on these numbers.
const QDateTime programmeStop = utc("2026-06-01T19:30:00");
// Half an hour after the stop, 1780344000. It is handed to the code under test as a value, so
// results do not depend on the day of the run.
const QDateTime now = utc("2026-06-01T20:00:00");

// The user name is already percent-encoded. The addresses must carry it as it is; encoding it
// again would turn %40 into %2540.
xtream::AddressParts account() {
    return {QStringLiteral("http://srv:8080"), QStringLiteral("u%40x"), QStringLiteral("p")};
}

// The playlist goes in as one piece, and finish() hands over the catalog. value(0) returns a
// default item when nothing was parsed, so a caller has to check that it really got a channel.
LiveChannelItem onlyChannelOf(const QByteArray& playlist) {
    M3uParser parser;
    parser.feed(playlist);
    const CatalogSnapshot catalog = parser.finish();
    return catalog.liveChannels.value(0);
}

} // namespace

// The tables follow one programme through the steps that lead to an address: the provider's clock,
// the check that the archive holds it, the span in whole minutes, then the Xtream or M3U address.
// Times, zones and the present moment are passed in, so no server or system clock is needed for
// them.
class TestCatchupRules : public QObject {
    Q_OBJECT

private slots:
    void serverClock_data() {
        QTest::addColumn<QByteArray>("serverInfo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("wallClock");

        // time_now cannot be read as a time, so a right answer can only come from the zone name.
        // timestamp_now falls in summer while the winter row expects 19:00 for 18:00 UTC: the
        // offset belongs to the instant being written, not to the server's present.
        const QByteArray berlin =
            "{\"timezone\":\"Europe/Berlin\",\"timestamp_now\":1780336800,\"time_now\":\"x\"}";
        // The night the clocks go forward (29 March 2026, 01:00 UTC) and back (25 October, 01:00 UTC).
        QTest::newRow("Berlin, winter")
            << berlin << "Europe/Berlin" << utc("2026-01-10T18:00:00") << "2026-01-10:19-00";
        QTest::newRow("Berlin, summer") << berlin << "Europe/Berlin" << programmeStart << "2026-06-01:20-00";
        // 00:59 UTC is 01:59 in Berlin, and one minute later the clock shows 03:00. A fixed offset
        // would get one of these two rows wrong.
        QTest::newRow("Berlin, last minute of winter time")
            << berlin << "Europe/Berlin" << utc("2026-03-29T00:59:00") << "2026-03-29:01-59";
        QTest::newRow("Berlin, first minute of summer time")
            << berlin << "Europe/Berlin" << utc("2026-03-29T01:00:00") << "2026-03-29:03-00";
        // 00:30 UTC at two hours ahead and 01:30 UTC at one hour ahead both read 02:30. The text
        // cannot tell them apart, so an instant must not be worked back from it.
        QTest::newRow("Berlin, 02:30 the first time")
            << berlin << "Europe/Berlin" << utc("2026-10-25T00:30:00") << "2026-10-25:02-30";
        QTest::newRow("Berlin, 02:30 the second time")
            << berlin << "Europe/Berlin" << utc("2026-10-25T01:30:00") << "2026-10-25:02-30";
        // Offset only: the two clocks are read a few seconds apart.
        QTest::newRow("offset +03:00")
            << QByteArray("{\"timestamp_now\":\"1780336800\",\"time_now\":\"2026-06-01 21:00:07\"}")
            << "UTC+03:00" << programmeStart << "2026-06-01:21-00";
        // The clock reads 14:29:52 against 18:00:00 UTC, a difference of 3 hours, 30 minutes and 8
        // seconds. The odd seconds must go, and the half hour must survive, also when the offset
        // is negative.
        QTest::newRow("offset -03:30")
            << QByteArray("{\"timestamp_now\":1780336800,\"time_now\":\"2026-06-01 14:29:52\"}")
            << "UTC-03:30" << programmeStart << "2026-06-01:14-30";
        // 23:45 against 18:00 UTC: offsets must be kept to the quarter hour, as rounding to halves
        // or whole hours would lose this one.
        QTest::newRow("offset +05:45")
            << QByteArray("{\"timestamp_now\":1780336800,\"time_now\":\"2026-06-01 23:45:00\"}")
            << "UTC+05:45" << programmeStart << "2026-06-01:23-45";
        // A name that is no known zone does not end the search. The two clocks still give 20:00 -
        // 18:00 = two hours, and the text is that offset, not the unusable name.
        QTest::newRow("an unknown zone name: the offset")
            << QByteArray("{\"timezone\":\"Mars/"
                          "Olympus\",\"timestamp_now\":1780336800,\"time_now\":\"2026-06-01 20:00:00\"}")
            << "UTC+02:00" << programmeStart << "2026-06-01:20-00";
        QTest::newRow("a server in UTC")
            << QByteArray("{\"timezone\":\"UTC\",\"timestamp_now\":1780336800,\"time_now\":\"x\"}") << "UTC"
            << programmeStart << "2026-06-01:18-00";
        // One second apart counts as no offset, and the text is then plain UTC, the same as for a
        // server that names the zone.
        QTest::newRow("a server in UTC by its clocks")
            << QByteArray("{\"timestamp_now\":1780336800,\"time_now\":\"2026-06-01 18:00:01\"}") << "UTC"
            << programmeStart << "2026-06-01:18-00";
    }
    void serverClock() {
        QFETCH(QByteArray, serverInfo);
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        QFETCH(QString, wallClock);
        const std::optional<ProviderClock> clock = ProviderClock::fromServerInfo(object(serverInfo));
        // QVERIFY leaves the function on failure, so the optional is not read when it is empty.
        QVERIFY(clock);
        QCOMPARE(clock->text(), text);
        QCOMPARE(clock->format(instant, QStringLiteral("yyyy-MM-dd:HH-mm")), wallClock);
        // Kept with the profile as its text, and read back the same.
        const std::optional<ProviderClock> stored = ProviderClock::fromText(clock->text());
        // The text has to bring back the rule and not just today's offset: a Berlin clock stored
        // as +02:00 would fail the winter row here.
        QVERIFY(stored);
        QCOMPARE(stored->format(instant, QStringLiteral("yyyy-MM-dd:HH-mm")), wallClock);
    }

    void serverClockUntold() {
        // No clock is better than a guessed one: nothing about time, a time_now that cannot be
        // read, an answer without server_info and an unknown zone name each give an empty result.
        // fromText() has no second source to fall back on, unlike fromServerInfo() with its two
        // clocks.
        QVERIFY(!ProviderClock::fromServerInfo(object("{\"url\":\"srv\"}")));
        QVERIFY(!ProviderClock::fromServerInfo(object("{\"timestamp_now\":1,\"time_now\":\"yesterday\"}")));
        QVERIFY(!ProviderClock::fromAccountAnswer("{\"user_info\":{}}"));
        QVERIFY(!ProviderClock::fromText(QStringLiteral("Mars/Olympus")));
        // fromAccountAnswer() takes the whole login answer as bytes and finds server_info in it;
        // fromServerInfo() expects that inner object.
        const auto fromAnswer = ProviderClock::fromAccountAnswer(
            "{\"user_info\":{\"auth\":1},\"server_info\":{\"timezone\":\"Europe/Berlin\"}}");
        QVERIFY(fromAnswer);
        QCOMPARE(fromAnswer->text(), QStringLiteral("Europe/Berlin"));
    }

    void playable_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("stop");
        QTest::addColumn<int>("hasArchive"); // -1: the listing does not say
        QTest::addColumn<bool>("playable");
        QTest::newRow("ended, inside the window") << 3 << programmeStart << programmeStop << -1 << true;
        // Started at 19:45 and running until 20:15, with now at 20:00. The start must have passed,
        // but the programme need not be over.
        QTest::newRow("on now: from its start")
            << 3 << utc("2026-06-01T19:45:00") << utc("2026-06-01T20:15:00") << -1 << true;
        // Five minutes in the future, so there is nothing recorded yet.
        QTest::newRow("not begun") << 3 << utc("2026-06-01T20:05:00") << utc("2026-06-01T21:00:00") << -1
                                   << false;
        // Three days before now is 29 May, 20:00. A start exactly on that edge still counts.
        QTest::newRow("started just inside the window")
            << 3 << utc("2026-05-29T20:00:00") << utc("2026-05-29T21:00:00") << -1 << true;
        // One minute earlier is out, even though the programme ends inside the window: the start
        // decides, as playback has to begin there.
        QTest::newRow("started before the window")
            << 3 << utc("2026-05-29T19:59:00") << utc("2026-05-29T21:00:00") << -1 << false;
        QTest::newRow("the listing says it is kept") << 3 << programmeStart << programmeStop << 1 << true;
        // The same programme as in the row above, inside the window, but a plain no from the
        // listing overrules the window.
        QTest::newRow("the listing says it is not") << 3 << programmeStart << programmeStop << 0 << false;
        // The other way round does not hold: a yes from the listing cannot make up for a channel
        // that keeps 0 days.
        QTest::newRow("a channel without archive") << 0 << programmeStart << programmeStop << 1 << false;
    }
    void playable() {
        QFETCH(int, days);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, stop);
        QFETCH(int, hasArchive);
        QFETCH(bool, playable);
        const ChannelArchive archive{.days = qint16(days), .mode = ArchiveMode::xtream};
        // hasArchive begins empty and is filled only for 0 or 1, so "not said" stays apart from
        // "no". Treating -1 as false would refuse programmes of providers that send no flag.
        ArchiveProgramme programme{start, stop, {}, std::nullopt};
        if (hasArchive >= 0)
            programme.hasArchive = hasArchive == 1;
        QCOMPARE(isArchivePlayable(archive, programme, now), playable);
    }

    void xtreamForms_data() {
        // The form travels through the table as a plain int and is cast back in the test.
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("address");
        // 18:00 UTC is 20:00 in Berlin; 90 minutes.
        QTest::newRow("timeshift .ts") << int(XtreamArchiveForm::timeshiftTs)
                                       << "http://srv:8080/timeshift/u%40x/p/90/2026-06-01:20-00/42.ts";
        QTest::newRow("timeshift .m3u8") << int(XtreamArchiveForm::timeshiftHls)
                                         << "http://srv:8080/timeshift/u%40x/p/90/2026-06-01:20-00/42.m3u8";
        // The order of the path parts differs here: length, stream, start, with the extension
        // after the start. In the timeshift forms the start precedes the stream.
        QTest::newRow("timeshifts") << int(XtreamArchiveForm::timeshiftsTs)
                                    << "http://srv:8080/timeshifts/u%40x/p/90/42/2026-06-01:20-00.ts";
        QTest::newRow("timeshift.php")
            << int(XtreamArchiveForm::timeshiftPhp)
            << "http://srv:8080/streaming/"
               "timeshift.php?username=u%40x&password=p&stream=42&start=2026-06-01:20-00"
               "&duration=90";
    }
    void xtreamForms() {
        QFETCH(int, form);
        QFETCH(QString, address);
        const ProviderClock berlin = *ProviderClock::ofZone(QStringLiteral("Europe/Berlin"));
        const ArchiveSpan span = ArchiveSpan::of({programmeStart, programmeStop, {}, {}});
        QCOMPARE(xtreamArchiveAddress(account(), XtreamArchiveForm(form), QStringLiteral("42"), span, berlin),
                 address);
        // A form must survive the trip through its name and back, so that a name kept as text
        // finds the same form again.
        QCOMPARE(xtreamArchiveFormFromName(xtreamArchiveFormName(XtreamArchiveForm(form))),
                 XtreamArchiveForm(form));
    }

    // The start on its minute and the seconds before it skipped; the length rounded up;
    // padding; a seek inside the programme.
    void xtreamSpans_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("stop");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("padBefore");
        QTest::addColumn<int>("padAfter");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("skip");
        // The addresses are written in UTC here, so the expected start can be read straight from
        // the row, without a zone in between.
        QTest::newRow("whole minutes")
            << programmeStart << programmeStop << 0 << 0 << 0 << "/90/2026-06-01:18-00/7.ts" << 0;
        // 18:00:40 is asked for as 18:00, and the 40 seconds too many at the front are reported as
        // the skip. The 90 minutes are counted from 18:00, so the end is still covered.
        QTest::newRow("a start with seconds") << utc("2026-06-01T18:00:40") << programmeStop << 0 << 0 << 0
                                              << "/90/2026-06-01:18-00/7.ts" << 40;
        // 44 minutes and 10 seconds become 45. Rounding down would cut off the last 10 seconds.
        QTest::newRow("a length of 44 min 10 s") << programmeStart << utc("2026-06-01T18:44:10") << 0 << 0
                                                 << 0 << "/45/2026-06-01:18-00/7.ts" << 0;
        // Two minutes before and five after: 17:58 to 19:35 is 97 minutes. The padding is meant to
        // be played, so it does not count as skip.
        QTest::newRow("padded") << programmeStart << programmeStop << 0 << 120 << 300
                                << "/97/2026-06-01:17-58/7.ts" << 0;
        // 1530 seconds in is 18:25:30. The address starts at 18:25 with 30 seconds to skip, and
        // 18:25 to 19:30 leaves 65 minutes.
        QTest::newRow("a seek to 25:30")
            << programmeStart << programmeStop << 1530 << 0 << 0 << "/65/2026-06-01:18-25/7.ts" << 30;
        // The start is held at the stop, 19:30, and the length does not fall to zero: one minute
        // is the least that is asked for.
        QTest::newRow("a seek past the end stays inside")
            << programmeStart << programmeStop << 99999 << 0 << 0 << "/1/2026-06-01:19-30/7.ts" << 0;
    }
    void xtreamSpans() {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, stop);
        QFETCH(int, offset);
        QFETCH(int, padBefore);
        QFETCH(int, padAfter);
        QFETCH(QString, address);
        QFETCH(int, skip);
        const ArchiveSpan span = ArchiveSpan::of({start, stop, {}, {}}, offset, {padBefore, padAfter});
        const QList<ArchiveCandidate> candidates =
            xtreamArchiveCandidates(account(), QStringLiteral("7"), span, ProviderClock::utc());
        // Only the first candidate is compared. With no form remembered it is timeshift .ts, which
        // is why the rows end in .ts.
        QCOMPARE(candidates.first().address, QStringLiteral("http://srv:8080/timeshift/u%40x/p") + address);
        // The skip is checked on the span itself: the address has no place for seconds, so whoever
        // plays it must get them separately.
        QCOMPARE(span.onWholeMinutes().skipSeconds, qint64(skip));
    }

    void xtreamOrder() {
        const ArchiveSpan span = ArchiveSpan::of({programmeStart, programmeStop, {}, {}});
        // Reduces the candidates to their forms, so that the order can be compared without the
        // addresses.
        const auto forms = [&](std::optional<XtreamArchiveForm> remembered) {
            QList<XtreamArchiveForm> order;
            for (const ArchiveCandidate& candidate : xtreamArchiveCandidates(
                     account(), QStringLiteral("7"), span, ProviderClock::utc(), remembered))
                order.append(candidate.form);
            return order;
        };
        using F = XtreamArchiveForm;
        // With nothing remembered, the forms come in their fixed order.
        QCOMPARE(forms(std::nullopt),
                 (QList<F>{F::timeshiftTs, F::timeshiftHls, F::timeshiftsTs, F::timeshiftPhp}));
        // The remembered form moves to the front and the other three keep their order. It must not
        // show up again at its old place, or the same address would be tried twice.
        QCOMPARE(forms(F::timeshiftsTs),
                 (QList<F>{F::timeshiftsTs, F::timeshiftTs, F::timeshiftHls, F::timeshiftPhp}));
    }

    void xtreamStreams_data() {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<int>("days");
        QTest::newRow("archive of 3 days") << QByteArray("\"tv_archive\":1,\"tv_archive_duration\":3") << 3;
        // Some servers write numbers as quoted texts; "1" and "7" must count like 1 and 7.
        QTest::newRow("written as texts")
            << QByteArray("\"tv_archive\":\"1\",\"tv_archive_duration\":\"7\"") << 7;
        // The flag without days gives no archive, and in the next row days without the flag give
        // none either: both have to be there.
        QTest::newRow("no days") << QByteArray("\"tv_archive\":1,\"tv_archive_duration\":0") << 0;
        QTest::newRow("days without archive")
            << QByteArray("\"tv_archive\":0,\"tv_archive_duration\":5") << 0;
        QTest::newRow("neither") << QByteArray() << 0;
    }
    void xtreamStreams() {
        QFETCH(QByteArray, fields);
        QFETCH(int, days);
        // The comma is added only when there are fields, since a trailing one would make the JSON
        // invalid and the "neither" row would lose its stream.
        const QByteArray streams =
            "[{\"stream_id\":5,\"name\":\"One\"" + (fields.isEmpty() ? "" : "," + fields) + "}]";
        const auto live = xtream::assembleLive(QByteArray("[]"), streams, account());
        QCOMPARE(live.items.size(), 1);
        const ChannelArchive& archive = live.items[0].archive;
        QCOMPARE(archive.exists(), days > 0);
        // Days and mode are compared only where an archive exists; for a channel without one the
        // test leaves their values open.
        if (days > 0) {
            QCOMPARE(archive.days, qint16(days));
            QCOMPARE(archive.effectiveMode(), ArchiveMode::xtream);
        }
    }

    void archiveTable() {
        // The entries are mixed on purpose: the later programme stands first, times and flags come
        // as numbers and as texts, and the last entry has no times.
        const QByteArray body =
            "{\"epg_listings\":["
            "{\"title\":\"TmV3cyBhdCBzZXZlbg==\",\"start_timestamp\":\"1780340400\",\"stop_timestamp\":"
            "\"1780342200\",\"has_archive\":1},"
            "{\"title\":\"Plain "
            "title\",\"start_timestamp\":1780336800,\"stop_timestamp\":1780340400,\"has_archive\":\"0\"},"
            "{\"title\":\"No times\",\"has_archive\":1}]}";
        const QList<xtream::ArchiveListing> listings = xtream::parseArchiveTable(body);
        // Two of the three remain: without a start and a stop, an entry cannot be placed in time.
        QCOMPARE(listings.size(), 2);
        // The second entry of the body comes out first: the list is ordered by start, 18:00 before
        // 19:00. Its title was readable already and is left as it is.
        QCOMPARE(listings[0].title, QStringLiteral("Plain title"));
        QCOMPARE(listings[0].start, programmeStart);
        QCOMPARE(listings[0].hasArchive, false);
        QCOMPARE(listings[1].title, QStringLiteral("News at seven"));
        QCOMPARE(listings[1].stop, programmeStop);
        QCOMPARE(listings[1].hasArchive, true);
        // An answer that is not JSON gives an empty list, just like a table without programmes.
        QVERIFY(xtream::parseArchiveTable("not json").isEmpty());
        QCOMPARE(xtream::archiveTableAddress(account(), QStringLiteral("5")),
                 QStringLiteral("http://srv:8080/player_api.php?username=u%40x&password=p"
                                "&action=get_simple_data_table&stream_id=5"));
    }

    // Every mode, through the parser: the entry's attributes, then the address of the
    // programme (18:00-19:30 UTC, now 20:00; the device's clock in Berlin, 2 hours ahead).
    void m3uModes_data() {
        QTest::addColumn<QByteArray>("playlist");
        QTest::addColumn<QString>("address"); // empty: no catch-up
        // Builds a playlist with one channel, the attributes put in just as the row writes them.
        const auto entry = [](const char* attributes, const char* url) {
            return QByteArray("#EXTM3U\n#EXTINF:-1 tvg-id=\"one\" ") + attributes + ",One\n" + url + "\n";
        };
        QTest::newRow("default")
            << entry("catchup=\"default\" catchup-source=\"http://a/arc/{utc}-{utcend}.ts\"",
                     "http://a/live/one.ts")
            << "http://a/arc/1780336800-1780342200.ts";
        // catchup-type is read like catchup, and ${start} stands for the same value as {utc}.
        QTest::newRow("catchup-type names the mode")
            << entry("catchup-type=\"default\" catchup-source=\"http://a/arc?s=${start}\"",
                     "http://a/live/one.ts")
            << "http://a/arc?s=1780336800";
        // Without a source, the live address serves as the pattern, and its own placeholders are
        // filled in.
        QTest::newRow("default without a source: the live address")
            << entry("catchup=\"default\" catchup-days=\"2\"", "http://a/live/one.ts?from={utc}")
            << "http://a/live/one.ts?from=1780336800";
        QTest::newRow("append") << entry("catchup=\"append\" catchup-source=\"?utc={utc}&dur={duration}\"",
                                         "http://a/live/one.m3u8")
                                << "http://a/live/one.m3u8?utc=1780336800&dur=5400";
        // append needs something to add. Without it the result would be the live address, which
        // would play the present instead of the programme, so there is none.
        QTest::newRow("append without a source")
            << entry("catchup=\"append\"", "http://a/live/one.m3u8") << "";
        // shift adds the start as utc and the present moment, 20:00, as lutc. The live address has
        // no query, so the addition opens with a question mark.
        QTest::newRow("shift") << entry("catchup=\"shift\"", "http://a/live/one.m3u8")
                               << "http://a/live/one.m3u8?utc=1780336800&lutc=1780344000";
        // Here a query is already there, so the addition goes on with &. The mode is also matched
        // without regard to case.
        QTest::newRow("shift keeps the query")
            << entry("catchup=\"SHIFT\"", "http://a/live/one.m3u8?token=t")
            << "http://a/live/one.m3u8?token=t&utc=1780336800&lutc=1780344000";
        // An entry that gives only a number of days is taken as shift.
        QTest::newRow("days only: shift") << entry("tvg-rec=\"3\"", "http://a/live/one.m3u8")
                                          << "http://a/live/one.m3u8?utc=1780336800&lutc=1780344000";
        // Days together with a source count as default. The single letters follow the device's
        // clock, so 18:00 UTC is written as 20:00.
        QTest::newRow("timeshift days with a source: default")
            << entry("timeshift=\"3\" catchup-source=\"http://a/t/{Y}{m}{d}{H}{M}{S}.ts\"",
                     "http://a/live/one.ts")
            << "http://a/t/20260601200000.ts";
        // The start and the length in seconds go into the file name; port and query must come
        // through unchanged.
        QTest::newRow("flussonic, HLS")
            << entry("catchup=\"flussonic\"", "http://f:80/ch1/index.m3u8?token=t")
            << "http://f:80/ch1/index-1780336800-5400.m3u8?token=t";
        // The name of the live playlist is kept: video stays video and does not turn into index.
        QTest::newRow("flussonic, video.m3u8") << entry("catchup=\"flussonic\"", "http://f/ch1/video.m3u8")
                                               << "http://f/ch1/video-1780336800-5400.m3u8";
        // The MPEG-TS form carries only the start, no length.
        QTest::newRow("flussonic, MPEG-TS") << entry("catchup=\"flussonic\"", "http://f/ch1/mpegts?token=t")
                                            << "http://f/ch1/timeshift_abs-1780336800.ts?token=t";
        // The mode's suffix outweighs the live address: an mpegts address still gives an HLS one,
        // and the next row goes the opposite way.
        QTest::newRow("flussonic-hls") << entry("catchup=\"flussonic-hls\"", "http://f/ch1/mpegts")
                                       << "http://f/ch1/index-1780336800-5400.m3u8";
        QTest::newRow("flussonic-ts") << entry("catchup=\"flussonic-ts\"", "http://f/ch1/index.m3u8")
                                      << "http://f/ch1/timeshift_abs-1780336800.ts";
        QTest::newRow("fs") << entry("catchup=\"fs\"", "http://f/ch1/index.m3u8")
                            << "http://f/ch1/timeshift_abs-1780336800.ts";
        // Plain flussonic tells the form from the last part of the live address. one.ts is neither
        // a playlist nor mpegts, so no address is made up.
        QTest::newRow("flussonic on another address")
            << entry("catchup=\"flussonic\"", "http://f/one.ts") << "";
        // User, password and stream number are taken from the live path, and the extension is
        // kept. The start is written in the zone handed in, Berlin, because a playlist tells
        // nothing of the server's clock.
        QTest::newRow("xc") << entry("catchup=\"xc\" catchup-days=\"7\"", "http://x:8080/live/u/p/42.ts")
                            << "http://x:8080/timeshift/u/p/90/2026-06-01:20-00/42.ts";
        QTest::newRow("xc without /live") << entry("catchup=\"xc\"", "http://x:8080/u/p/42.m3u8")
                                          << "http://x:8080/timeshift/u/p/90/2026-06-01:20-00/42.m3u8";
        // Only the programme's id enters this address, so it depends on the caller passing one;
        // the test hands in ev-77.
        QTest::newRow("vod") << entry("catchup=\"vod\" catchup-source=\"http://a/vod/{catchup-id}.mp4\"",
                                      "http://a/live/one.ts")
                             << "http://a/vod/ev-77.mp4";
        // -1.5 hours is 5400 seconds, and 1780336800 - 5400 = 1780331400. The fraction must not be
        // cut off.
        QTest::newRow("correction of -1.5 hours")
            << entry("catchup=\"default\" catchup-correction=\"-1.5\" catchup-source=\"http://a/{utc}\"",
                     "http://a/live/one.ts")
            << "http://a/1780331400";
        // A source with the file scheme gives no address, so a playlist cannot direct playback to
        // a file on the device.
        QTest::newRow("a source that names a file")
            << entry("catchup=\"default\" catchup-source=\"file:///etc/passwd\"", "http://a/live/one.ts")
            << "";
        // A mode that is not known means no catch-up; it does not fall back to shift or default.
        QTest::newRow("an unknown mode") << entry("catchup=\"teleport\"", "http://a/live/one.ts") << "";
        QTest::newRow("no catch-up") << entry("group-title=\"News\"", "http://a/live/one.ts") << "";
        QTest::newRow("the header's defaults")
            << QByteArray("#EXTM3U catchup=\"append\" catchup-source=\"?t={utc}\" catchup-days=\"5\"\n"
                          "#EXTINF:-1 tvg-id=\"one\",One\nhttp://a/live/one.ts\n")
            << "http://a/live/one.ts?t=1780336800";
        // The entry's own shift replaces the header's append. The header's source has no part in
        // shift, so ?t= must not appear.
        QTest::newRow("the entry over the header")
            << QByteArray("#EXTM3U catchup=\"append\" catchup-source=\"?t={utc}\"\n"
                          "#EXTINF:-1 tvg-id=\"one\" catchup=\"shift\",One\nhttp://a/live/one.ts\n")
            << "http://a/live/one.ts?utc=1780336800&lutc=1780344000";
    }
    void m3uModes() {
        QFETCH(QByteArray, playlist);
        QFETCH(QString, address);
        const LiveChannelItem channel = onlyChannelOf(playlist);
        // An entry that failed to parse would come back as a default item without catch-up, and
        // the rows that expect no address would pass for the wrong reason.
        QVERIFY(!channel.streamUrl.isEmpty());
        const ArchiveSpan span = ArchiveSpan::of({programmeStart, programmeStop, {}, {}});
        // The zone is handed in rather than taken from the machine, so the local-time rows give
        // the same result anywhere.
        const std::optional<QString> built = m3uArchiveAddress(channel, span, now, QStringLiteral("ev-77"),
                                                               QTimeZone(QByteArray("Europe/Berlin")));
        // No address is compared as an empty string, matching the rows whose address is empty.
        QCOMPARE(built.value_or(QString()), address);
    }

    void placeholders_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("{utc}") << "{utc}"
                               << "1780336800";
        QTest::newRow("${start}") << "${start}"
                                  << "1780336800";
        QTest::newRow("{utcend}") << "{utcend}"
                                  << "1780342200";
        QTest::newRow("${end}") << "${end}"
                                << "1780342200";
        // {lutc}, ${now} and ${timestamp} give the present moment, 20:00, and not a time of the
        // programme.
        QTest::newRow("{lutc}") << "{lutc}"
                                << "1780344000";
        QTest::newRow("${now}") << "${now}"
                                << "1780344000";
        QTest::newRow("${timestamp}") << "${timestamp}"
                                      << "1780344000";
        QTest::newRow("{duration}") << "{duration}"
                                    << "5400";
        // The number after the colon divides: 5400 / 60 = 90.
        QTest::newRow("{duration:60}") << "{duration:60}"
                                       << "90";
        // 5400 / 3600 is 1.5 and becomes 2, so that the request covers the whole programme.
        QTest::newRow("{duration:3600} rounds up") << "{duration:3600}"
                                                   << "2";
        QTest::newRow("${offset}") << "${offset}"
                                   << "7200";
        // The same division as for the duration: 7200 / 60 = 120.
        QTest::newRow("{offset:60}") << "{offset:60}"
                                     << "120";
        // Bare letters give the start on the device's clock, 20:00, whereas {utc:...} in the next
        // row stays in UTC and gives 18:00.
        QTest::newRow("{Y}-{m}-{d} {H}:{M}:{S}") << "{Y}-{m}-{d} {H}:{M}:{S}"
                                                 << "2026-06-01 20:00:00";
        QTest::newRow("{utc:YmdHMS}") << "{utc:YmdHMS}"
                                      << "20260601180000";
        // Only the letters are replaced; the signs between them are copied.
        QTest::newRow("{utcend:Y-m-d_H-M}") << "{utcend:Y-m-d_H-M}"
                                            << "2026-06-01_19-30";
        // (b) is the start and (e) the end, both on the device's clock unless :UTC follows. 19:30
        // UTC therefore reads 21:30 two rows on from 18:00's 20:00, and 193000 with the suffix.
        QTest::newRow("${(b)yyyyMMddHHmmss}") << "${(b)yyyyMMddHHmmss}"
                                              << "20260601200000";
        QTest::newRow("${(e)yyyyMMddHHmmss}") << "${(e)yyyyMMddHHmmss}"
                                              << "20260601213000";
        QTest::newRow("${(b)...:UTC}") << "${(b)yyyyMMdd-HHmm:UTC}"
                                       << "20260601-1800";
        QTest::newRow("${(e)...:UTC}") << "${(e)HHmmss:UTC}"
                                       << "193000";
        QTest::newRow("playseek") << "playseek=${(b)yyyyMMddHHmmss}-${(e)yyyyMMddHHmmss}"
                                  << "playseek=20260601200000-20260601213000";
        QTest::newRow("${start-...}")
            << "${start-year}/${start-mon}/${start-day} ${start-hour}:${start-min}:${start-sec}"
            << "2026/06/01 20:00:00";
        QTest::newRow("${end-...}") << "${end-year}/${end-mon}/${end-day} ${end-hour}:${end-min}:${end-sec}"
                                    << "2026/06/01 21:30:00";
        QTest::newRow("{catchup-id}") << "id={catchup-id}"
                                      << "id=ev-77";
        // What is not understood is left as written, including a known name with a divisor that is
        // no number.
        QTest::newRow("unknown ones stay") << "{nothing}${nothing}{duration:x}"
                                           << "{nothing}${nothing}{duration:x}";
        // With nothing between them, the first placeholder must end at its own brace and the
        // second must still be found.
        QTest::newRow("next to each other") << "{utc}{lutc}"
                                            << "17803368001780344000";
    }
    void placeholders() {
        QFETCH(QString, pattern);
        QFETCH(QString, expanded);
        // The same programme, moment and zone as in m3uModes(), so the values in the two tables
        // can be compared.
        const ArchiveTimes times{programmeStart, programmeStop, now, QTimeZone(QByteArray("Europe/Berlin")),
                                 QStringLiteral("ev-77")};
        QCOMPARE(expandArchivePlaceholders(pattern, times), expanded);
    }

    // A playlist cut into pieces: the pieces after the first never see the header, and
    // still take its defaults.
    void headerDefaultsAcrossPieces() {
        QByteArray playlist = "#EXTM3U catchup=\"shift\" catchup-days=\"4\"\n";
        // Entries 0, 7, 14 and so on carry their own 2 days; the others have nothing and depend on
        // the header's 4.
        for (int i = 0; i < 400; ++i)
            playlist += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\"" +
                        (i % 7 == 0 ? " catchup-days=\"2\"" : "") + ",Channel " + QByteArray::number(i) +
                        "\nhttp://a/live/" + QByteArray::number(i) + ".ts\n";
        // The text is little more than 20 KB, so the lower limit of one byte per piece makes sure
        // it may be cut into four all the same.
        const CatalogSnapshot catalog =
            parseM3uInPieces(PlaylistInMemory({playlist}), AddressOrigin::Remote,
                             PlaylistSplit{.pieces = 4, .minPieceBytes = 1, .sliceBytes = 1024});
        // An entry lost or read twice where two pieces meet would change the count.
        QCOMPARE(catalog.liveChannels.size(), 400);
        for (qsizetype i = 0; i < catalog.liveChannels.size(); ++i) {
            const ChannelArchive& archive = catalog.liveChannels[i].archive;
            // The entries with their own days still take the mode from the header: each attribute
            // falls back by itself.
            QCOMPARE(archive.effectiveMode(), ArchiveMode::shift);
            // The index ties a channel to its place in the text: channel 7 must have 2 days and
            // channel 8 must have 4. Pieces joined in the wrong order would break this pattern.
            QCOMPARE(archive.days, qint16(i % 7 == 0 ? 2 : 4));
        }
    }
};

QTEST_GUILESS_MAIN(TestCatchupRules)
#include "test_catchup_rules.moc"
