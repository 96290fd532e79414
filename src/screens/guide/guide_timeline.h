#pragma once

#include "data/iptv_models.h"

#include <QList>
#include <QtGlobal>
#include <algorithm>
#include <optional>
#include <vector>

namespace kivo {

// The stretch of time the grid covers, in UTC milliseconds since the epoch: from the
// half hour before the guide's first programme (or the present moment, if earlier) to
// the half hour after its last one (or a few hours after the present moment).
struct GuideSpan {
    qint64 startMs = 0;
    qint64 stopMs = 0;
    qint64 clamp(qint64 t) const { return std::clamp(t, startMs, std::max(startMs, stopMs - 1)); }
    bool operator==(const GuideSpan&) const = default;
};

// A stretch of one channel's row: a programme of the guide, or a gap the guide says
// nothing about (drawn as one "No information" tile).
struct GuideSlot {
    qint64 startMs = 0;
    qint64 stopMs = 0;
    qsizetype programme = -1; // index into the channel's programmes; -1 for a gap
    bool isGap() const { return programme < 0; }
    bool contains(qint64 t) const { return startMs <= t && t < stopMs; }
    bool operator==(const GuideSlot&) const = default;
};

// One channel's row, read in place from the loaded guide (no copy of its programmes):
// its programmes and the gaps between them cut the span into slots with no overlap.
// A programme that runs into the next one ends where the next one starts; one left with
// no length is passed over. Every lookup is a binary search over the channel's
// programmes, so what a frame asks for costs what it shows, whatever the guide's size.
// The search compares the guide's own local date-times (a few nanoseconds each); only
// the bounds of the slots it returns are turned into instants (a time-zone lookup each).
// The programme list must outlive the timeline (the grid keeps the guide it reads).
class ChannelTimeline {
public:
    ChannelTimeline(const QList<EpgProgramItem>* programmes, GuideSpan span);

    // The slot under t (t is first clamped into the span).
    GuideSlot slotAt(qint64 t) const;
    std::optional<GuideSlot> next(const GuideSlot& slot) const;
    std::optional<GuideSlot> previous(const GuideSlot& slot) const;
    // The slots overlapping [fromMs, toMs), in time order, appended to out.
    void slotsBetween(qint64 fromMs, qint64 toMs, std::vector<GuideSlot>& out) const;
    // The programme of a slot; none for a gap.
    const EpgProgramItem* programme(const GuideSlot& slot) const;
    bool hasGuide() const { return _count > 0; }

private:
    const QDateTime& startOf(qsizetype i) const { return _programmes->at(i).start; }
    // Its stop, cut at the next programme's start, never before its own start: so the
    // stops rise with the index and can be searched.
    const QDateTime& stopOf(qsizetype i) const;
    qint64 instant(const QDateTime& t) const {
        return std::clamp(t.toMSecsSinceEpoch(), _span.startMs, std::max(_span.startMs, _span.stopMs));
    }

    const QList<EpgProgramItem>* _programmes;
    qsizetype _count;
    GuideSpan _span;
};

// The span of a guide: every programme of it and the present moment, on half hours.
// Reads only each channel's first and last programme, and compares them as they are.
GuideSpan guideSpanOf(const EpgGuide& guide, qint64 nowMs);

// The half hour (of the local clock) at or before t, and the next one after it.
qint64 halfHourAtOrBefore(qint64 t);
qint64 halfHourAfter(qint64 t);

} // namespace kivo
