/*
 * Turns the Traversal marks set in QML into focus moves. Scopes and groups are found by climbing
 * an item's visual parents and reading the marks on the way, so they follow the item tree as it is
 * at the moment of the key. Items marked focusable are kept in one process-wide registry, which
 * their attached objects join and leave by themselves. FocusNavigator::moveFocus joins these with
 * the window's tiles, filters them to the scope of the focused item, has chooseInDirection pick
 * one, and may redirect to a group's entry tile before moving the focus.
 */
#include "ui/traversal.h"

#include "ui/focus_tile_base.h"

#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickWindow>
#include <QtQml/qqml.h>
#include <algorithm>
#include <utility>

namespace kivo {

void TraversalAttached::setGroup(bool value) {
    if (_group != value) {
        _group = value;
        emit groupChanged();
    }
}

void TraversalAttached::setEntry(bool value) {
    if (_entry != value) {
        _entry = value;
        emit entryChanged();
    }
}

void TraversalAttached::setExits(TraversalExit::Directions value) {
    if (_exits != value) {
        _exits = value;
        emit exitsChanged();
    }
}

void TraversalAttached::setScope(bool value) {
    if (_scope != value) {
        _scope = value;
        emit scopeChanged();
    }
}

namespace {
// Holds plain pointers and owns none of them, so each object has to take itself out before it
// dies.
QList<TraversalAttached*>& focusableRegistry() {
    static QList<TraversalAttached*> attached;
    return attached;
}
} // namespace

// Without this, focusableItems would follow a pointer to a destroyed object. removeOne does
// nothing for an object that was never registered.
TraversalAttached::~TraversalAttached() {
    focusableRegistry().removeOne(this);
}

void TraversalAttached::setFocusable(bool value) {
    // Beyond sparing a signal, this return keeps an object in the registry at most once; a second
    // entry would survive the single removeOne in the destructor.
    if (_focusable == value) {
        return;
    }
    _focusable = value;
    if (value) {
        focusableRegistry().append(this);
    } else {
        focusableRegistry().removeOne(this);
    }
    emit focusableChanged();
}

QList<QQuickItem*> TraversalAttached::focusableItems(const QQuickWindow* window) {
    QList<QQuickItem*> items;
    for (TraversalAttached* attached : focusableRegistry()) {
        // The parent is the object the mark was written on, as qmlAttachedProperties passes it to
        // the constructor. A mark on something that is not an item is skipped.
        auto* item = qobject_cast<QQuickItem*>(attached->parent());
        if (item && item->window() == window) {
            items.append(item);
        }
    }
    return items;
}

TraversalAttached* Traversal::qmlAttachedProperties(QObject* object) {
    // Parenting to the object ties the lifetimes together: the marks are deleted with the item
    // that carries them.
    return new TraversalAttached(object);
}

namespace {
const TraversalAttached* attachedOf(const QQuickItem* item) {
    // The false argument asks for existing marks only, so climbing the tree does not create an
    // attached object on each unmarked item; callers must expect null.
    return qobject_cast<const TraversalAttached*>(
        qmlAttachedPropertiesObject<Traversal>(const_cast<QQuickItem*>(item), false));
}
} // namespace

QQuickItem* Traversal::scopeOf(const QQuickItem* item) {
    // The climb starts at the parent, so an item that is itself a scope belongs to the scope
    // around it. A null item, or one outside a window with no marked ancestor, yields null.
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        const TraversalAttached* attached = attachedOf(p);
        if (attached && attached->scope()) {
            return p;
        }
    }
    return item && item->window() ? item->window()->contentItem() : nullptr;
}

QList<quintptr> Traversal::groupsOf(const QQuickItem* item) {
    QList<quintptr> groups;
    const QQuickItem* scope = scopeOf(item);
    // Neither the item itself nor its scope is counted, even if marked as a group. The ids are
    // item addresses, meant only for comparison while the items live.
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p && p != scope; p = p->parentItem()) {
        const TraversalAttached* attached = attachedOf(p);
        if (attached && attached->group()) {
            groups.append(reinterpret_cast<quintptr>(p));
        }
    }
    return groups;
}

QList<quintptr> Traversal::confiningGroupsOf(const QQuickItem* item, NavDirection direction) {
    // Indexed by NavDirection, so the order must match that enum: up is 2 and picks the Up flag,
    // whose own value is 4.
    static constexpr TraversalExit::Direction exitOf[] = {TraversalExit::Left, TraversalExit::Right,
                                                          TraversalExit::Up, TraversalExit::Down};
    QList<quintptr> groups;
    const QQuickItem* scope = scopeOf(item);
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p && p != scope; p = p->parentItem()) {
        const TraversalAttached* attached = attachedOf(p);
        // A group that exits only by Left confines Right, Up and Down; the default, Any, never
        // confines.
        if (attached && attached->group() && !attached->exits().testFlag(exitOf[int(direction)])) {
            groups.append(reinterpret_cast<quintptr>(p));
        }
    }
    return groups;
}

bool Traversal::isEntry(const QQuickItem* item) {
    const TraversalAttached* attached = attachedOf(item);
    return attached && attached->entry();
}

bool Traversal::isTextEditor(const QQuickItem* item) {
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        // Matches by class name, which also covers derived types and needs no private Qt headers.
        // The item itself is tested first, then each parent up to the root.
        if (p->inherits("QQuickTextInput") || p->inherits("QQuickTextEdit")) {
            return true;
        }
    }
    return false;
}

bool FocusNavigator::moveFocus(QQuickItem* from, Direction direction) {
    // Indexed by the QML-facing enum, so both orders must stay left, right, up, down.
    static constexpr NavDirection map[] = {NavDirection::left, NavDirection::right, NavDirection::up,
                                           NavDirection::down};
    return moveFocus(from, map[direction]);
}

namespace {
// The tile's own rectangle in the scene, without its focus enlargement.
QRectF sceneRectOf(const QQuickItem* item) {
    // x and y are in the parent's coordinates, so mapping through the parent applies scrolling and
    // the ancestors' transforms but leaves out the item's own scale.
    const QRectF local(item->x(), item->y(), item->width(), item->height());
    return item->parentItem() ? item->parentItem()->mapRectToScene(local) : local;
}

// When the chosen tile lies in groups the focus is not in yet, the entry tile of the
// nearest such group takes the focus instead, if it has one.
qsizetype entryOfEnteredGroup(const QList<quintptr>& fromGroups, const QList<quintptr>& chosenGroups,
                              const QList<QQuickItem*>& tiles, const QList<NavCandidate>& candidates,
                              qsizetype chosen) {
    // tiles and candidates must be parallel lists, since one index reads both. The entry tile is
    // taken wherever it lies in the entered group, even if it is not in the arrow's direction. The
    // walk stops at the first group shared with the focus, so moves inside a group are not
    // redirected.
    for (const quintptr group : chosenGroups) {
        if (fromGroups.contains(group)) {
            break;
        }
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            if (Traversal::isEntry(tiles.at(i)) && candidates.at(i).groups.contains(group)) {
                return i;
            }
        }
    }
    return chosen;
}
} // namespace

void FocusNavigator::completeScrollAndBuild(QQuickItem* view) {
    if (!view) {
        return;
    }
    // The focused tile's scroll (FocusTileBase::scrollIntoView) jumps to its end: the view
    // then asks for the tiles around the new position, the visible ones built at once.
    for (auto* scroll : view->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) {
        // Only animations carrying this name prefix are ended; other animations of the view run
        // on.
        if (scroll->objectName().startsWith(QLatin1String(kEnsureVisibleScroll))) {
            scroll->setCurrentTime(scroll->totalDuration());
        }
    }
    // Half a frame: the key's own work and the frame still have to fit in it.
    constexpr int budgetMs = 8;
    QQmlEngine* const engine = qmlEngine(view);
    QQmlIncubationController* const controller = engine ? engine->incubationController() : nullptr;
    // Runs after the jump, so the tiles requested for the new position are among those waiting.
    // incubateFor returns when the budget is spent or nothing is left; the remainder stays queued.
    if (controller && controller->incubatingObjectCount() > 0) {
        controller->incubateFor(budgetMs);
    }
}

bool FocusNavigator::moveFocus(QQuickItem* from, NavDirection direction) {
    if (!from || !from->window()) {
        return false;
    }
    QQuickItem* const scope = Traversal::scopeOf(from);
    // A text editor counts as a starting tile although it is no FocusTileBase, so arrows leave it
    // by geometry.
    const bool fromTile = qobject_cast<FocusTileBase*>(from) || Traversal::isTextEditor(from);
    QList<QQuickItem*> tiles;
    QList<NavCandidate> candidates;
    QList<QQuickItem*> all = TraversalAttached::focusableItems(from->window());
    for (FocusTileBase* tile : FocusTileBase::tilesOf(from->window())) {
        all.append(tile);
    }
    for (QQuickItem* tile : all) {
        // Ancestors of the focused item are left out because a focusable field may wrap the editor
        // that holds the focus, and the arrow would land on the same field. The scope test keeps
        // an arrow in a dialog from reaching the page behind it, and the reverse.
        if (tile == from || tile->isAncestorOf(from) || !tile->isVisible() || !tile->isEnabled() ||
            Traversal::scopeOf(tile) != scope) {
            continue;
        }
        tiles.append(tile);
        candidates.append({sceneRectOf(tile), Traversal::groupsOf(tile)});
    }
    if (candidates.isEmpty()) {
        return false;
    }
    qsizetype chosen = -1;
    if (fromTile) {
        chosen = chooseInDirection(sceneRectOf(from), Traversal::groupsOf(from), direction, candidates,
                                   Traversal::confiningGroupsOf(from, direction));
    } else {
        // Focus rests on a container (a screen that has not focused a tile yet): any arrow
        // enters at the top left, of the page it rests in if it rests in one.
        const QList<quintptr> confinedTo = Traversal::confiningGroupsOf(from, direction);
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const auto& groups = candidates.at(i).groups;
            if (!std::all_of(confinedTo.begin(), confinedTo.end(),
                             [&groups](quintptr group) { return groups.contains(group); })) {
                continue;
            }
            const QRectF r = candidates.at(i).rect;
            const QRectF b = chosen < 0 ? QRectF() : candidates.at(chosen).rect;
            // Reading order: the smallest top wins, then the smallest left. Of tiles at top 40
            // with lefts 200 and 80, the second is taken. The arrow's direction matters here only
            // through the confining groups.
            if (chosen < 0 || std::pair(r.top(), r.left()) < std::pair(b.top(), b.left())) {
                chosen = i;
            }
        }
    }
    if (chosen < 0) {
        return false;
    }
    // Applies to both ways of choosing. groupsOf leaves out the item itself, so when the focus
    // rests on a group's own container, that group counts as newly entered and its entry tile is
    // preferred.
    chosen = entryOfEnteredGroup(Traversal::groupsOf(from), candidates.at(chosen).groups, tiles, candidates,
                                 chosen);
    // forceActiveFocus also gives focus to the enclosing focus scopes; setFocus alone could leave
    // the tile focused only within its own scope.
    tiles.at(chosen)->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace kivo
