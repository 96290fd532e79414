#pragma once

#include <QList>
#include <QRectF>

namespace kivo {

enum class NavDirection { left, right, up, down };

// One focusable element seen by directional movement: its rectangle in scene
// coordinates and the traversal groups that contain it, nearest first (opaque ids).
struct NavCandidate {
    QRectF rect;
    QList<quintptr> groups;
};

// Picks the element the focus moves to from `from` (whose own groups, nearest first, are
// `fromGroups`) in `direction`. Only candidates lying in that direction count. The nearest
// group is searched first, then each enclosing group, then everything. Within one search,
// candidates that overlap the focused element across the direction of travel win, then
// the nearest edge distance, then the nearest centre. Returns -1 when nothing lies there.
// `confinedTo`: groups of `from` that this arrow may not leave (a page that only Left
// leaves); candidates outside any of them do not count.
qsizetype chooseInDirection(const QRectF& from, const QList<quintptr>& fromGroups, NavDirection direction,
                            const QList<NavCandidate>& candidates, const QList<quintptr>& confinedTo = {});

} // namespace kivo

namespace kivo {

// A tile the focus may fall back to: its place, its groups (nearest first), the item it
// shows and whether it is the entry of its group.
struct HeirCandidate {
    QRectF rect;
    QList<quintptr> groups;
    QString itemKey;
    bool entry = false;
};

// Where the focus goes when the tile that held it is gone (its row rebuilt or removed):
// the tile that shows the same item, if one does; otherwise the nearest tile of the
// lost tile's nearest group that still has tiles, then of the whole screen. Landing in
// a group the lost tile was not in goes to that group's entry tile when it has one (the
// current rail button, the selected category). -1 when there is no tile at all.
qsizetype chooseFocusHeir(const HeirCandidate& lost, const QList<HeirCandidate>& candidates);

} // namespace kivo
