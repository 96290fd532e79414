/*
 * Turns durations, clock times, tagged catalogue names and episode numbers into display text. The
 * free functions do the formatting; the Format methods forward to them and only adapt types for
 * QML, so both callers get the same text.
 */
#include "ui/format.h"

#include <QRegularExpression>
#include <cmath>

namespace kivo {

QString formatDuration(std::chrono::milliseconds d) {
    // The sign is dropped first so the divisions work on a non-negative count. 3723000 ms gives
    // 3723 s, then 1 hour, 62 - 60 = 2 minutes and 3723 - 3720 = 3 seconds: 1:02:03.
    const qint64 totalSeconds = std::llabs(d.count()) / 1000;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = totalSeconds / 60 - 60 * hours;
    const qint64 seconds = totalSeconds - 60 * (totalSeconds / 60);
    const QString ss = QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
    QString text = hours == 0
                       ? QStringLiteral("%1:%2").arg(minutes).arg(ss)
                       : QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(ss);
    if (d.count() < 0) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

QString formatClock(const QDateTime& t) {
    const QTime time = t.time();
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

TagSplit splitTag(const QString& name) {
    // Only capitals and digits count, two to four of them, so "EN - The Movie" splits while "Up -
    // Title" stays whole.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([A-Z0-9]{2,4})\\s*[-|:]\\s*(.+)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    // A tag with only blanks after its separator would leave no title to show.
    if (!match.hasMatch() || match.captured(2).trimmed().isEmpty()) {
        return {std::nullopt, name};
    }
    return {match.captured(1), match.captured(2).trimmed()};
}

QString episodeCode(qint64 season, qint64 episode) {
    return QStringLiteral("S%1E%2")
        .arg(season, 2, 10, QLatin1Char('0'))
        .arg(episode, 2, 10, QLatin1Char('0'));
}

QString Format::formatDuration(double milliseconds) const {
    // Casting NaN or infinity to an integer is undefined behaviour, so both read as 0:00.
    if (!std::isfinite(milliseconds)) {
        return kivo::formatDuration(std::chrono::milliseconds(0));
    }
    return kivo::formatDuration(std::chrono::milliseconds(static_cast<qint64>(milliseconds)));
}

QString Format::formatClock(const QDateTime& t) const {
    return kivo::formatClock(t);
}

QVariantMap Format::splitTag(const QString& name) const {
    const TagSplit split = kivo::splitTag(name);
    // A variant holding nullptr reaches QML as null; an empty QVariant would arrive as undefined.
    return {{QStringLiteral("tag"), split.tag ? QVariant(*split.tag) : QVariant::fromValue(nullptr)},
            {QStringLiteral("rest"), split.rest}};
}

QString Format::episodeCode(qint64 season, qint64 episode) const {
    return kivo::episodeCode(season, episode);
}

} // namespace kivo
