/*
 * Picks tiles by geometry and group membership alone, without touching any QML item. Both entry
 * points take a list of candidates and return an index into it, or -1 when nothing qualifies.
 * chooseInDirection first drops what is confined away or not ahead, then narrows the rest by group
 * and lets bestOf rank them. chooseFocusHeir has no direction to follow, so it ranks by distance
 * around the lost rectangle, after trying the tiles that show the same item. No state is kept
 * between calls.
 */
#include "ui/spatial_navigation.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace kivo {
namespace {

// Neighbouring tiles may touch or overlap by a hair after layout rounding.
constexpr qreal slack = 1.0;

// Two tests must hold: the facing edge is passed, give or take the slack, and the centre lies
// strictly further on. With from.left() at 100, a tile ending at 101 still counts as left and one
// ending at 101.5 does not. The centre test matters for very thin rectangles, where the slack
// alone could accept the same rectangle in opposite directions.
bool liesInDirection(const QRectF& from, const QRectF& to, NavDirection direction) {
    switch (direction) {
    case NavDirection::left:
        return to.right() <= from.left() + slack && to.center().x() < from.center().x();
    case NavDirection::right:
        return to.left() >= from.right() - slack && to.center().x() > from.center().x();
    case NavDirection::up:
        return to.bottom() <= from.top() + slack && to.center().y() < from.center().y();
    case NavDirection::down:
        return to.top() >= from.bottom() - slack && to.center().y() > from.center().y();
    }
    return false;
}

// The comparisons are strict, so tiles that only share an edge do not overlap: a row from 0 to 100
// and a tile starting at 100 give 100 < 100, which is false.
bool overlapsAcross(const QRectF& from, const QRectF& to, NavDirection direction) {
    if (direction == NavDirection::left || direction == NavDirection::right) {
        return to.top() < from.bottom() && to.bottom() > from.top();
    }
    return to.left() < from.right() && to.right() > from.left();
}

// Gap between the facing edges along the direction of travel.
qreal travelGap(const QRectF& from, const QRectF& to, NavDirection direction) {
    switch (direction) {
    case NavDirection::left:
        // An overlap within the slack would give a negative gap; clamped to 0 it ties with a
        // touching tile, and the centre distance decides.
        return std::max<qreal>(0, from.left() - to.right());
    case NavDirection::right:
        return std::max<qreal>(0, to.left() - from.right());
    case NavDirection::up:
        return std::max<qreal>(0, from.top() - to.bottom());
    case NavDirection::down:
        return std::max<qreal>(0, to.top() - from.bottom());
    }
    return 0;
}

// Shortest distance between the two rectangles (0 when they touch).
qreal edgeDistance(const QRectF& a, const QRectF& b) {
    // On each axis a difference is positive only when the rectangles are apart there, so
    // overlapping spans add nothing. 30 apart across and 40 down gives 50.
    const qreal dx = std::max<qreal>({0, a.left() - b.right(), b.left() - a.right()});
    const qreal dy = std::max<qreal>({0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

qsizetype bestOf(const QRectF& from, NavDirection direction, const QList<NavCandidate>& candidates,
                 const QList<qsizetype>& indices) {
    qsizetype best = -1;
    std::tuple<int, qreal, qreal> bestKey{std::numeric_limits<int>::max(), 0, 0};
    for (const qsizetype i : indices) {
        const QRectF& rect = candidates.at(i).rect;
        const bool overlap = overlapsAcross(from, rect, direction);
        // Tuples compare left to right, so an overlapping tile 300 away beats a non-overlapping
        // one 10 away. The second field mixes two measures, but they never meet, because the first
        // field already differs between them.
        const std::tuple<int, qreal, qreal> key{
            overlap ? 0 : 1, overlap ? travelGap(from, rect, direction) : edgeDistance(from, rect),
            QLineF(from.center(), rect.center()).length()};
        // The strict comparison keeps the earlier candidate on a full tie, so list order is the
        // last tie-breaker.
        if (best < 0 || key < bestKey) {
            best = i;
            bestKey = key;
        }
    }
    return best;
}

} // namespace

qsizetype chooseInDirection(const QRectF& from, const QList<quintptr>& fromGroups, NavDirection direction,
                            const QList<NavCandidate>& candidates, const QList<quintptr>& confinedTo) {
    QList<qsizetype> ahead;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const auto& groups = candidates.at(i).groups;
        // A candidate must lie in every confining group; with an empty confinedTo, all_of is true
        // and nothing is held back.
        const bool allowed = std::all_of(confinedTo.begin(), confinedTo.end(),
                                         [&groups](quintptr group) { return groups.contains(group); });
        if (allowed && liesInDirection(from, candidates.at(i).rect, direction)) {
            ahead.append(i);
        }
    }
    // The first group with a tile ahead settles the choice, even if a tile of an outer group lies
    // closer.
    for (const quintptr group : fromGroups) {
        QList<qsizetype> inGroup;
        for (const qsizetype i : ahead) {
            if (candidates.at(i).groups.contains(group)) {
                inGroup.append(i);
            }
        }
        if (!inGroup.isEmpty()) {
            return bestOf(from, direction, candidates, inGroup);
        }
    }
    return bestOf(from, direction, candidates, ahead);
}

} // namespace kivo

namespace kivo {

qsizetype chooseFocusHeir(const HeirCandidate& lost, const QList<HeirCandidate>& candidates) {
    // The nearest of the candidates that `accept` takes, in the lost tile's nearest group
    // that has one, else anywhere.
    const auto nearestOf = [&](const auto& accept) {
        const auto nearestIn = [&](const auto& inside) {
            qsizetype best = -1;
            std::pair<qreal, qreal> bestKey{0, 0};
            for (qsizetype i = 0; i < candidates.size(); ++i) {
                if (!accept(candidates.at(i)) || !inside(candidates.at(i))) {
                    continue;
                }
                const QRectF& rect = candidates.at(i).rect;
                const std::pair<qreal, qreal> key{edgeDistance(lost.rect, rect),
                                                  QLineF(lost.rect.center(), rect.center()).length()};
                if (best < 0 || key < bestKey) {
                    best = i;
                    bestKey = key;
                }
            }
            return best;
        };
        // Relies on lost.groups being nearest first: a wider group is searched only when the
        // nearer ones hold no accepted candidate.
        for (const quintptr group : lost.groups) {
            const qsizetype found =
                nearestIn([group](const HeirCandidate& c) { return c.groups.contains(group); });
            if (found >= 0) {
                return found;
            }
        }
        return nearestIn([](const HeirCandidate&) { return true; });
    };
    // An empty key means no item to match; without this check it would equal the key of each
    // candidate that has none.
    if (!lost.itemKey.isEmpty()) {
        const qsizetype same =
            nearestOf([&lost](const HeirCandidate& c) { return c.itemKey == lost.itemKey; });
        if (same >= 0) {
            return same;
        }
    }
    const qsizetype chosen = nearestOf([](const HeirCandidate&) { return true; });
    if (chosen < 0) {
        return -1;
    }
    // Only groups the lost tile was not in are looked at, up to the first shared one. With chosen
    // groups {A, B} and lost groups {B}, an entry tile in A is taken, and B ends the walk. A group
    // without an entry passes the turn to the next one out. A same-item match has returned earlier
    // and is never redirected.
    for (const quintptr group : candidates.at(chosen).groups) {
        if (lost.groups.contains(group)) {
            break;
        }
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (candidates.at(i).entry && candidates.at(i).groups.contains(group)) {
                return i;
            }
        }
    }
    return chosen;
}

} // namespace kivo
