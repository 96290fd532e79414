#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kivo {

// The texts of the grid that depend on the local calendar.

// The guide's days from the one holding startMs to the one holding stopMs - 1, as the
// day strip shows them: "Today", "Tomorrow", "Yesterday", else "Wed 6".
QStringList guideDayLabels(qint64 startMs, qint64 stopMs, qint64 nowMs);
// The local midnight starting each of those days.
QList<qint64> guideDayStarts(qint64 startMs, qint64 stopMs);
// The details strip's time line: "Today · 20:00 – 21:30", "Wed 6 · 23:30 – 01:00", and for a
// stretch of a day or more (a gap) "Yesterday · 18:00 – Fri 8 01:30".
QString guideTimeRange(qint64 startMs, qint64 stopMs, qint64 nowMs);
// The title of a gap's tile: "No information".
QString guideGapTitle();
// A half-hour mark of the ruler: "20:30".
QString guideClock(qint64 t);

} // namespace kivo
