/*
 * Moves a focused tile and a visible window over a grid of channel rows. Each move picks a row or
 * a time, looks up the slot there, then shifts the window just enough to show it. The row and the
 * kept time drive the lookups; the slot is what they found on that channel. Until open() finds a
 * row, the focus row is -1 and apply() does nothing. Changes to the window pass through clamped(),
 * which reads the current row count and span.
 */
#include "guide_navigation.h"

#include <QDateTime>
#include <algorithm>

namespace kivo {

qint64 sameTimeOtherDay(qint64 t, int days) {
    return QDateTime::fromMSecsSinceEpoch(t).addDays(days).toMSecsSinceEpoch();
}

GuideNavigator::GuideNavigator(const GuideRows& rows, int visibleRows, qint64 visibleMs)
    : _rows(rows), _visibleRows(std::max(1, visibleRows)), _visibleMs(std::max<qint64>(1, visibleMs)) {}

// The inner max calls keep each upper bound from falling below its lower one, which std::clamp
// requires. With 5 rows and 8 visible, lastTop is 0; a span shorter than the window pins the
// window to the span's start.
GuideView GuideNavigator::clamped(GuideView view) const {
    const GuideSpan span = _rows.span();
    const int lastTop = std::max(0, _rows.rowCount() - _visibleRows);
    view.topRow = std::clamp(view.topRow, 0, lastTop);
    view.startMs = std::clamp(view.startMs, span.startMs, std::max(span.startMs, span.stopMs - _visibleMs));
    return view;
}

// The time is clamped to the span before the lookup, so slotAt is asked only about times the guide
// covers. The row is not checked: callers pass a valid one.
void GuideNavigator::focusRow(int row, qint64 keptMs) {
    const GuideSpan span = _rows.span();
    _focus.row = row;
    _focus.keptMs = span.clamp(keptMs);
    _focus.slot = _rows.timeline(row).slotAt(_focus.keptMs);
}

void GuideNavigator::keepRowInSight() {
    if (_focus.row < _view.topRow)
        _view.topRow = _focus.row;
    else if (_focus.row >= _view.topRow + _visibleRows)
        _view.topRow = _focus.row - _visibleRows + 1;
    _view = clamped(_view);
}

void GuideNavigator::keepSlotInSight() {
    const GuideSlot& slot = _focus.slot;
    const qint64 viewStop = _view.startMs + _visibleMs;
    // Negative when the tile lies wholly outside the window. With a window of 18:00 to 20:00 the
    // threshold is at most 30 minutes: a tile from 19:30 to 20:30 shows 30 and the window stays,
    // while one from 20:00 to 21:00 shows 0 and the window moves to 20:00.
    const qint64 shown = std::min(slot.stopMs, viewStop) - std::max(slot.startMs, _view.startMs);
    // A tile hardly in sight brings its start to the left edge (on its half hour).
    if (shown < std::min(slot.stopMs - slot.startMs, _visibleMs / 4))
        _view.startMs = halfHourAtOrBefore(slot.startMs);
    _view = clamped(_view);
}

void GuideNavigator::open(int row, qint64 nowMs) {
    const int count = _rows.rowCount();
    if (count == 0) {
        _focus = {};
        _view = clamped({0, halfHourAtOrBefore(nowMs)});
        return;
    }
    row = std::clamp(row, 0, count - 1);
    // The focused channel a few rows down, so that the channels above it show too.
    _view = clamped({row - _visibleRows / 3, halfHourAtOrBefore(nowMs)});
    focusRow(row, nowMs);
    keepRowInSight();
}

bool GuideNavigator::moveAlong(bool forward) {
    const ChannelTimeline timeline = _rows.timeline(_focus.row);
    const std::optional<GuideSlot> slot =
        forward ? timeline.next(_focus.slot) : timeline.previous(_focus.slot);
    if (!slot)
        return false;
    _focus.slot = *slot;
    keepSlotInSight();
    // Read after the window has settled: a tile that began before the left edge keeps the edge's
    // time, so a later step up or down stays in sight.
    _focus.keptMs = std::max(slot->startMs, _view.startMs);
    return true;
}

bool GuideNavigator::moveToRow(int row) {
    // Needs at least one row, or the clamp's bounds would cross; apply() ensures it by returning
    // early on focus row -1.
    row = std::clamp(row, 0, _rows.rowCount() - 1);
    if (row == _focus.row)
        return false;
    focusRow(row, _focus.keptMs);
    keepRowInSight();
    return true;
}

bool GuideNavigator::moveToTime(qint64 t, qint64 viewStartMs) {
    const GuideFocus before = _focus;
    const GuideView viewBefore = _view;
    focusRow(_focus.row, t);
    _view.startMs = viewStartMs;
    _view = clamped(_view);
    // The kept time stays in the window.
    if (_focus.keptMs < _view.startMs || _focus.keptMs >= _view.startMs + _visibleMs) {
        _view.startMs = halfHourAtOrBefore(_focus.keptMs);
        _view = clamped(_view);
    }
    return _focus != before || _view != viewBefore;
}

bool GuideNavigator::apply(GuideMove move, qint64 nowMs) {
    if (_focus.row < 0)
        return false;
    switch (move) {
    case GuideMove::left:
        return moveAlong(false);
    case GuideMove::right:
        return moveAlong(true);
    case GuideMove::up:
        return moveToRow(_focus.row - 1);
    case GuideMove::down:
        return moveToRow(_focus.row + 1);
    case GuideMove::pageUp:
    case GuideMove::pageDown: {
        const int step = move == GuideMove::pageUp ? -_visibleRows : _visibleRows;
        // The window moves by a screen and the focus keeps its place on it.
        const int offset = _focus.row - _view.topRow;
        // Compared after clamping, so a partial step still counts as a move. With 30 rows, 8
        // visible and the focus on 13 under top 10, page down gives top 18 and focus 21; from top
        // 22 the window cannot move and the focus jumps to row 29.
        const int topBefore = _view.topRow;
        _view = clamped({_view.topRow + step, _view.startMs});
        // The window at the end already: the focus goes to the first or last channel.
        if (_view.topRow == topBefore)
            return moveToRow(step < 0 ? 0 : _rows.rowCount() - 1);
        return moveToRow(_view.topRow + offset);
    }
    case GuideMove::now:
        return moveToTime(nowMs, halfHourAtOrBefore(nowMs));
    case GuideMove::dayBack:
    case GuideMove::dayForward: {
        const int days = move == GuideMove::dayBack ? -1 : 1;
        const qint64 target = sameTimeOtherDay(_focus.keptMs, days);
        // The window shifts by the real distance between the two times, 23 or 25 hours across a
        // clock change, so the focus keeps its horizontal place unless the guide's ends clamp it.
        const qint64 viewTarget = _view.startMs + (target - _focus.keptMs);
        return moveToTime(target, viewTarget);
    }
    }
    return false;
}

bool GuideNavigator::focusAt(int row, qint64 t) {
    if (row < 0 || row >= _rows.rowCount())
        return false;
    const GuideFocus before = _focus;
    focusRow(row, t);
    // The time under the pointer, in the part of the tile that is in sight.
    const qint64 earliest = std::max(_focus.slot.startMs, _view.startMs);
    // The stop time belongs to the next slot, hence the minus one.
    _focus.keptMs = std::max(earliest, std::min(t, _focus.slot.stopMs - 1));
    return _focus != before;
}

void GuideNavigator::scrollTo(GuideView view) {
    _view = clamped(view);
}

void GuideNavigator::resize(int visibleRows, qint64 visibleMs) {
    _visibleRows = std::max(1, visibleRows);
    _visibleMs = std::max<qint64>(1, visibleMs);
    _view = clamped(_view);
    if (_focus.row >= 0)
        keepRowInSight();
}

} // namespace kivo
