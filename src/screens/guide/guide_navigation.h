#pragma once

#include "guide_timeline.h"

#include <QtGlobal>
#include <functional>

namespace kivo {

// What the rows of the grid are to its rules: how many there are and each one's timeline.
class GuideRows {
public:
    virtual ~GuideRows() = default;
    virtual int rowCount() const = 0;
    virtual ChannelTimeline timeline(int row) const = 0;
    virtual GuideSpan span() const = 0;
};

// What the remote asks of the grid.
enum class GuideMove {
    left,       // the previous programme (or gap) on the channel
    right,      // the next one
    up,         // the channel above, at the time kept under the focus
    down,       // the channel below
    pageUp,     // a screen of channels up
    pageDown,   // a screen of channels down
    now,        // back to the programme on now
    dayBack,    // the same time of the local clock, a day earlier
    dayForward, // a day later
};

// The visible window: the channel in its first row and the time at its left edge.
struct GuideView {
    int topRow = 0;
    qint64 startMs = 0;
    bool operator==(const GuideView&) const = default;
};

// The focused tile, and the time kept under the focus: a walk up or down the channels
// lands on the programme on at that time, so it does not drift with each channel's
// programme lengths. Left and right set it to the start of the programme they reach
// (or the window's left edge, when it started before).
struct GuideFocus {
    int row = -1; // -1: no rows
    qint64 keptMs = 0;
    GuideSlot slot;
    bool operator==(const GuideFocus&) const = default;
};

// The navigation rules of the TV guide grid, over any rows: a pure state machine that a
// test drives with a fake guide. It keeps the focus inside the visible window and the
// window inside the guide's span.
class GuideNavigator {
public:
    // rows must outlive the navigator. visibleRows and visibleMs: the window's size.
    GuideNavigator(const GuideRows& rows, int visibleRows, qint64 visibleMs);

    // The focus on the programme on now of a row (clamped into the rows), the window
    // starting on the half hour before now with that row in sight.
    void open(int row, qint64 nowMs);
    // Whether the focus moved (a move at an edge of the guide leaves it where it was).
    bool apply(GuideMove move, qint64 nowMs);
    // A tile picked with the pointer: that slot of that row, the window left as it is.
    bool focusAt(int row, qint64 t);
    // The window scrolled by the wheel or a drag; the focus stays on its tile.
    void scrollTo(GuideView view);
    // The window's size changed (a resize); the focus stays in sight.
    void resize(int visibleRows, qint64 visibleMs);

    const GuideFocus& focus() const { return _focus; }
    const GuideView& view() const { return _view; }
    int visibleRows() const { return _visibleRows; }
    qint64 visibleMs() const { return _visibleMs; }

private:
    bool moveAlong(bool forward);
    bool moveToRow(int row);
    bool moveToTime(qint64 t, qint64 viewStartMs);
    void focusRow(int row, qint64 keptMs);
    GuideView clamped(GuideView view) const;
    void keepRowInSight();
    void keepSlotInSight();

    const GuideRows& _rows;
    int _visibleRows;
    qint64 _visibleMs;
    GuideFocus _focus;
    GuideView _view;
};

// A local calendar day before or after t at the same local clock time (a day of 23 or
// 25 hours across a daylight-saving change).
qint64 sameTimeOtherDay(qint64 t, int days);

} // namespace kivo
