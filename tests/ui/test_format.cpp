/*
 * Checks how durations, clock times, tagged names and episode numbers become text, with tables of
 * input and expected output. Qt Test runs each test once for every row that the function of the
 * same name ending in _data adds, and the test fetches the columns by name. Durations and tags go
 * through both the free function and the Format object, so the two ways in must agree. No state
 * passes from one row to the next.
 */
#include "ui/format.h"

#include <QtTest>

using namespace kivo;
using namespace std::chrono_literals;

class TestFormat : public QObject {
    Q_OBJECT
private slots:
    // Seconds have two digits; minutes get two only behind an hour. So 725 s is 12 * 60 + 5,
    // "12:05", and 3723 s is 3600 + 2 * 60 + 3, "1:02:03". The LL suffix matters, since the value
    // streamed in must have the column's type, qint64.
    void duration_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0LL << "0:00";
        QTest::newRow("9 s") << 9'000LL << "0:09";
        QTest::newRow("65 s") << 65'000LL << "1:05";
        QTest::newRow("12:05") << 725'000LL << "12:05";
        QTest::newRow("3599 s") << 3'599'000LL << "59:59";
        // One second past the row above, the hour field appears.
        QTest::newRow("3600 s") << 3'600'000LL << "1:00:00";
        QTest::newRow("3723 s") << 3'723'000LL << "1:02:03";
        // Hours are not carried over into days; the field just grows wider.
        QTest::newRow("100 h") << 360'000'000LL << "100:00:00";
        // The sign is written once in front and the rest is worked out from the size: 75 s is 1 *
        // 60 + 15. Taking remainders of the negative number would put signs inside the text.
        QTest::newRow("minus 75 s") << -75'000LL << "-1:15";
        QTest::newRow("minus 1 h 1 s") << -3'601'000LL << "-1:00:01";
        // Cut off, not rounded: 59,900 ms stays at 59 s instead of becoming "1:00".
        QTest::newRow("59.9 s drops the fraction") << 59'900LL << "0:59";
    }
    void duration() {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        QCOMPARE(formatDuration(std::chrono::milliseconds(ms)), expected);
        // Format takes the milliseconds as a double. The values in the table are whole and small
        // enough for a double to hold exactly, so the same text is expected.
        QCOMPARE(Format().formatDuration(double(ms)), expected);
    }

    void clock_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("morning") << QDateTime(QDate(2026, 3, 1), QTime(7, 5)) << "07:05";
        // The 59 seconds are dropped and don't round the minute up.
        QTest::newRow("evening") << QDateTime(QDate(2026, 3, 1), QTime(21, 30, 59)) << "21:30";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 3, 1), QTime(0, 0)) << "00:00";
        // The time as it stands in the date-time's own zone, not the machine's.
        QTest::newRow("own offset") << QDateTime(QDate(2026, 3, 1), QTime(23, 45), Qt::OffsetFromUTC,
                                                 -5 * 3600)
                                    << "23:45";
    }
    void clock() {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(formatClock(time), expected);
    }

    // A tag here is two to four capitals or digits before a hyphen, bar or colon, with some text
    // after it. Blanks around both parts are trimmed.
    void tag_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag"); // "-" for none
        QTest::addColumn<QString>("rest");
        QTest::newRow("hyphen") << "EN - The Movie"
                                << "EN"
                                << "The Movie";
        QTest::newRow("bar") << "4K|Title"
                             << "4K"
                             << "Title";
        QTest::newRow("colon and blanks") << " FR:  Film "
                                          << "FR"
                                          << "Film";
        QTest::newRow("four characters") << "UHD4 - X"
                                         << "UHD4"
                                         << "X";
        // The separator alone isn't enough: what stands before it must look like a tag, or
        // ordinary titles would lose their beginning.
        QTest::newRow("lower case before separator") << "The Movie - Part 2"
                                                     << "-"
                                                     << "The Movie - Part 2";
        QTest::newRow("tag too long") << "NETFLIX: Show"
                                      << "-"
                                      << "NETFLIX: Show";
        QTest::newRow("one letter") << "A - B"
                                    << "-"
                                    << "A - B";
        QTest::newRow("nothing after") << "EN -"
                                       << "-"
                                       << "EN -";
        // Without a tag the name comes back untouched, here with its trailing blank.
        QTest::newRow("only blanks after") << "EN - "
                                           << "-"
                                           << "EN - ";
        QTest::newRow("no separator") << "Plain"
                                      << "-"
                                      << "Plain";
    }
    void tag() {
        QFETCH(QString, name);
        QFETCH(QString, tag);
        QFETCH(QString, rest);
        const TagSplit split = splitTag(name);
        // A missing tag is turned into "-" to match the table, which works as long as no row
        // expects "-" as a real tag.
        QCOMPARE(split.tag.value_or(QStringLiteral("-")), tag);
        QCOMPARE(split.rest, rest);
        const QVariantMap map = Format().splitTag(name);
        // The map shows a missing tag as a null value, not as an empty string or the table's "-".
        QCOMPARE(map.value("tag").isNull(), tag == "-");
        QCOMPARE(map.value("rest").toString(), rest);
    }

    // Two digits are a minimum, not a limit: episode 123 keeps all three.
    void episode_data() {
        QTest::addColumn<qint64>("season");
        QTest::addColumn<qint64>("episode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << 1LL << 2LL << "S01E02";
        QTest::newRow("wide") << 10LL << 123LL << "S10E123";
        QTest::newRow("zero") << 0LL << 0LL << "S00E00";
    }
    void episode() {
        QFETCH(qint64, season);
        QFETCH(qint64, episode);
        QFETCH(QString, expected);
        QCOMPARE(episodeCode(season, episode), expected);
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
