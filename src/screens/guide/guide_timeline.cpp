/*
 * Cuts one channel's programmes and the gaps between them into slots covering a span of time, and
 * works out that span for a whole guide. slotAt() is the centre: it finds what lies under an
 * instant, and the other walks ask it again about the instant at, or just before, a slot's edge.
 * Its binary search needs the programmes sorted by start.
 */
#include "guide_timeline.h"

#include <QDateTime>
#include <algorithm>

namespace kivo {

namespace {

constexpr qint64 halfHourMs = 30 * 60 * 1000;
// The grid goes on a little after the present moment even when the guide has ended.
constexpr qint64 afterNowMs = 3 * 60 * 60 * 1000;

qint64 localOffsetMs(qint64 t) {
    return qint64(QDateTime::fromMSecsSinceEpoch(t).offsetFromUtc()) * 1000;
}

} // namespace

qint64 halfHourAtOrBefore(qint64 t) {
    // Half hours of the local clock: with an offset such as +05:45 they are not those of UTC.
    const qint64 offset = localOffsetMs(t);
    const qint64 local = t + offset;
    // The double modulo keeps the remainder from going negative before 1970. At +05:45, 10:00 UTC
    // is 15:45 local, floored to 15:30, which is 09:45 UTC.
    qint64 floored = local - (((local % halfHourMs) + halfHourMs) % halfHourMs);
    return floored - offset;
}

qint64 halfHourAfter(qint64 t) {
    // A time already on a mark moves on: 20:00 and 20:10 both give 20:30.
    return halfHourAtOrBefore(t + halfHourMs);
}

ChannelTimeline::ChannelTimeline(const QList<EpgProgramItem>* programmes, GuideSpan span)
    : _programmes(programmes), _count(programmes ? programmes->size() : 0), _span(span) {}

const QDateTime& ChannelTimeline::stopOf(qsizetype i) const {
    const QDateTime& start = startOf(i);
    const QDateTime* stop = &_programmes->at(i).stop;
    // With 20:00–21:00 followed by 20:30–21:30, the first stops at 20:30.
    if (i + 1 < _count && startOf(i + 1) < *stop)
        stop = &startOf(i + 1);
    return *stop < start ? start : *stop;
}

GuideSlot ChannelTimeline::slotAt(qint64 t) const {
    t = _span.clamp(t);
    if (_count == 0)
        return {_span.startMs, _span.stopMs, -1};
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(t);
    // The first programme that ends after t.
    qsizetype lo = 0;
    qsizetype hi = _count;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (at < stopOf(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    // A gap opens where the previous programme stops, or at the span's start when there is none
    // before it.
    const qint64 gapStart = lo > 0 ? instant(stopOf(lo - 1)) : _span.startMs;
    if (lo == _count)
        return {gapStart, _span.stopMs, -1};
    const qint64 start = instant(startOf(lo));
    if (start <= t)
        return {start, instant(stopOf(lo)), lo};
    // With 20:00–21:00 and 21:30–22:00, t = 21:10 leaves lo at 1; that programme starts after t,
    // so the gap is 21:00–21:30.
    return {gapStart, start, -1};
}

std::optional<GuideSlot> ChannelTimeline::next(const GuideSlot& slot) const {
    // At the span's end slotAt() would clamp back into the last slot, and a walk through next()
    // would not finish.
    if (slot.stopMs >= _span.stopMs)
        return std::nullopt;
    return slotAt(slot.stopMs);
}

std::optional<GuideSlot> ChannelTimeline::previous(const GuideSlot& slot) const {
    if (slot.startMs <= _span.startMs)
        return std::nullopt;
    return slotAt(slot.startMs - 1);
}

void ChannelTimeline::slotsBetween(qint64 fromMs, qint64 toMs, std::vector<GuideSlot>& out) const {
    // A window past the span's end would otherwise be clamped onto the last slot and return it.
    if (toMs <= fromMs || toMs <= _span.startMs || fromMs >= _span.stopMs)
        return;
    std::optional<GuideSlot> slot = slotAt(fromMs);
    while (slot && slot->startMs < toMs) {
        out.push_back(*slot);
        slot = next(*slot);
    }
}

const EpgProgramItem* ChannelTimeline::programme(const GuideSlot& slot) const {
    if (slot.isGap() || slot.programme >= _count)
        return nullptr;
    return &_programmes->at(slot.programme);
}

GuideSpan guideSpanOf(const EpgGuide& guide, qint64 nowMs) {
    const QDateTime* first = nullptr;
    const QDateTime* last = nullptr;
    for (const QString& id : guide.channelIds()) {
        const QList<EpgProgramItem>* programmes = guide.find(id);
        if (!programmes || programmes->isEmpty())
            continue;
        const EpgProgramItem& head = programmes->constFirst();
        const EpgProgramItem& tail = programmes->constLast();
        if (!first || head.start < *first)
            first = &head.start;
        // The last programme ends the channel's row (one that ends before it starts
        // still counts from its start).
        const QDateTime& end = tail.stop < tail.start ? tail.start : tail.stop;
        if (!last || *last < end)
            last = &end;
    }
    const qint64 from = first ? std::min(first->toMSecsSinceEpoch(), nowMs) : nowMs;
    const qint64 to = std::max(last ? last->toMSecsSinceEpoch() : nowMs, nowMs + afterNowMs);
    // A stop already on a half hour is kept, so 23:00 stays and 23:10 becomes 23:30.
    return {halfHourAtOrBefore(from), halfHourAtOrBefore(to) == to ? to : halfHourAfter(to)};
}

} // namespace kivo
