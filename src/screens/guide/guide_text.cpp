/*
 * Turns instants in UTC milliseconds into day names, clock times and ranges in the local time
 * zone. Days are counted as calendar dates, not as blocks of 24 hours, so a day of 23 or 25 hours
 * still counts once. The caller passes in the present moment, of which only the date matters.
 */
#include "guide_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace kivo {

namespace {

QDate localDate(qint64 t) {
    return QDateTime::fromMSecsSinceEpoch(t).date();
}

QString dayLabel(QDate day, QDate today) {
    // Dates are compared, not durations: 00:01 is already "Tomorrow" when seen from 23:59, two
    // minutes earlier.
    const qint64 offset = today.daysTo(day);
    if (offset == 0)
        return QCoreApplication::translate("kivo::GuideText", "Today");
    if (offset == 1)
        return QCoreApplication::translate("kivo::GuideText", "Tomorrow");
    if (offset == -1)
        return QCoreApplication::translate("kivo::GuideText", "Yesterday");
    // The weekday's short name and the day of the month: "Wed 6".
    return QCoreApplication::translate("kivo::GuideText", "%1 %2")
        .arg(QLocale::c().dayName(day.dayOfWeek(), QLocale::ShortFormat))
        .arg(day.day());
}

} // namespace

QList<qint64> guideDayStarts(qint64 startMs, qint64 stopMs) {
    QList<qint64> starts;
    if (stopMs <= startMs)
        return starts;
    // The stop is exclusive: a span that ends exactly at midnight does not include the day
    // beginning there.
    const QDate last = localDate(stopMs - 1);
    for (QDate day = localDate(startMs); day <= last; day = day.addDays(1))
        starts.append(QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch());
    return starts;
}

QStringList guideDayLabels(qint64 startMs, qint64 stopMs, qint64 nowMs) {
    QStringList labels;
    const QDate today = localDate(nowMs);
    for (const qint64 start : guideDayStarts(startMs, stopMs))
        labels.append(dayLabel(localDate(start), today));
    return labels;
}

QString guideGapTitle() {
    return QCoreApplication::translate("kivo::GuideText", "No information");
}

QString guideClock(qint64 t) {
    return QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm"));
}

QString guideTimeRange(qint64 startMs, qint64 stopMs, qint64 nowMs) {
    const QDate today = localDate(nowMs);
    // Past midnight the stop needs no day of its own; a stretch of a day or more does.
    constexpr qint64 dayMs = 24 * 60 * 60 * 1000;
    // 23:30 to 01:00 is 90 minutes and shows the clock alone; 18:00 to 01:30 two days later is
    // 31.5 hours and names the day.
    const QString stopDay =
        stopMs - startMs >= dayMs ? dayLabel(localDate(stopMs), today) + QLatin1Char(' ') : QString();
    return dayLabel(localDate(startMs), today) + QStringLiteral(" · ") + guideClock(startMs) +
           QStringLiteral(" – ") + stopDay + guideClock(stopMs);
}

} // namespace kivo
