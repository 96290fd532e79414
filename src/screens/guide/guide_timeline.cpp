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
    qint64 floored = local - (((local % halfHourMs) + halfHourMs) % halfHourMs);
    return floored - offset;
}

qint64 halfHourAfter(qint64 t) {
    return halfHourAtOrBefore(t + halfHourMs);
}

ChannelTimeline::ChannelTimeline(const QList<EpgProgramItem>* programmes, GuideSpan span)
    : _programmes(programmes), _count(programmes ? programmes->size() : 0), _span(span) {}

qint64 ChannelTimeline::startOf(qsizetype i) const {
    return _span.clamp(_programmes->at(i).start.toMSecsSinceEpoch());
}

qint64 ChannelTimeline::stopOf(qsizetype i) const {
    const qint64 start = startOf(i);
    qint64 stop = std::min(_programmes->at(i).stop.toMSecsSinceEpoch(), _span.stopMs);
    if (i + 1 < _count)
        stop = std::min(stop, startOf(i + 1));
    return std::max(start, stop);
}

GuideSlot ChannelTimeline::slotAt(qint64 t) const {
    t = _span.clamp(t);
    // The first programme that ends after t.
    qsizetype lo = 0;
    qsizetype hi = _count;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (stopOf(mid) > t)
            hi = mid;
        else
            lo = mid + 1;
    }
    const qint64 gapStart = lo > 0 ? stopOf(lo - 1) : _span.startMs;
    if (lo == _count)
        return {gapStart, _span.stopMs, -1};
    const qint64 start = startOf(lo);
    if (start <= t)
        return {start, stopOf(lo), lo};
    return {gapStart, start, -1};
}

std::optional<GuideSlot> ChannelTimeline::next(const GuideSlot& slot) const {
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
    qint64 first = nowMs;
    qint64 last = nowMs + afterNowMs;
    for (const QString& id : guide.channelIds()) {
        const QList<EpgProgramItem>* programmes = guide.find(id);
        if (!programmes || programmes->isEmpty())
            continue;
        first = std::min(first, programmes->constFirst().start.toMSecsSinceEpoch());
        // The last programme ends the channel's row (one that ends before it starts still counts from its
        // start).
        last = std::max(last, programmes->constLast().stop.toMSecsSinceEpoch());
        last = std::max(last, programmes->constLast().start.toMSecsSinceEpoch());
    }
    return {halfHourAtOrBefore(first), halfHourAtOrBefore(last) == last ? last : halfHourAfter(last)};
}

} // namespace kivo
