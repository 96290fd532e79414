#include "ui/focus_keeper.h"

#include "ui/focus_tile_base.h"
#include "ui/spatial_navigation.h"
#include "ui/traversal.h"

#include <QQuickWindow>

namespace kivo {
namespace {

QRectF sceneRectOf(const QQuickItem* item) {
    const QRectF local(item->x(), item->y(), item->width(), item->height());
    return item->parentItem() ? item->parentItem()->mapRectToScene(local) : local;
}

bool isScope(const QQuickItem* item) {
    const auto* attached = qobject_cast<const TraversalAttached*>(
        qmlAttachedPropertiesObject<Traversal>(const_cast<QQuickItem*>(item), false));
    return attached && attached->scope();
}

// Where the focus may rest of its own accord: a tile, a text field, an element that
// arrows land on.
bool holdsFocusOnPurpose(QQuickItem* item) {
    return qobject_cast<FocusTileBase*>(item) || Traversal::isTextEditor(item) ||
           (item && TraversalAttached::focusableItems(item->window()).contains(item));
}

// The screen an item belongs to: the item itself when it is one.
QQuickItem* screenOf(QQuickItem* item) {
    return item && isScope(item) ? item : Traversal::scopeOf(item);
}

bool usable(const QQuickItem* item, const QQuickWindow* window) {
    return item && item->window() == window && item->isVisible() && item->isEnabled();
}

} // namespace

FocusKeeper* FocusKeeper::of(QQuickWindow* window) {
    if (!window) {
        return nullptr;
    }
    if (auto* keeper = window->findChild<FocusKeeper*>(QString(), Qt::FindDirectChildrenOnly)) {
        return keeper;
    }
    return new FocusKeeper(window);
}

FocusKeeper::FocusKeeper(QQuickWindow* window) : QObject(window), _window(window) {
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::_onActiveFocusItemChanged);
    connect(window, &QQuickWindow::afterAnimating, this, &FocusKeeper::_recover);
}

FocusKeeper::Memory* FocusKeeper::_memoryOf(const QQuickItem* scope) {
    _memories.removeIf([](const Memory& memory) { return memory.scope.isNull(); });
    for (Memory& memory : _memories) {
        if (memory.scope == scope) {
            return &memory;
        }
    }
    return nullptr;
}

void FocusKeeper::remember(FocusTileBase* tile) {
    QQuickItem* const scope = Traversal::scopeOf(tile);
    if (!scope || tile->window() != _window) {
        return;
    }
    Memory* memory = _memoryOf(scope);
    if (!memory) {
        _memories.append({.scope = scope});
        memory = &_memories.last();
    }
    // A tile losing the focus to another tile of the screen is not the screen's memory.
    if (!tile->hasActiveFocus() && memory->tile != tile) {
        return;
    }
    memory->tile = tile;
    memory->rect = sceneRectOf(tile);
    memory->itemKey = tile->itemKey();
    memory->groups.clear();
    for (const quintptr group : Traversal::groupsOf(tile)) {
        memory->groups.append(reinterpret_cast<QQuickItem*>(group));
    }
    _lastScope = scope;
}

void FocusKeeper::_onActiveFocusItemChanged() {
    QQuickItem* const item = _window->activeFocusItem();
    if (item && holdsFocusOnPurpose(item)) {
        return;
    }
    // The rebuilt tiles come with the next polish; act after it.
    _pending = true;
    _window->update();
}

void FocusKeeper::_recover() {
    if (!_pending) {
        return;
    }
    _pending = false;
    QQuickItem* const item = _window->activeFocusItem();
    if (item && holdsFocusOnPurpose(item)) {
        return;
    }
    // From the screen the focus rests in (or the last one a tile had it in) outwards.
    for (QQuickItem* scope = item ? screenOf(item) : _lastScope.data(); scope;
         scope = scope == _window->contentItem() ? nullptr : Traversal::scopeOf(scope)) {
        if (_recoverIn(scope)) {
            return;
        }
    }
}

bool FocusKeeper::_recoverIn(QQuickItem* scope) {
    Memory* const memory = _memoryOf(scope);
    if (!memory) {
        return false;
    }
    if (usable(memory->tile, _window)) {
        // The screen's tile is still there: the focus left it on purpose.
        return true;
    }
    QList<FocusTileBase*> tiles;
    QList<HeirCandidate> candidates;
    for (FocusTileBase* tile : FocusTileBase::tilesOf(_window)) {
        if (!usable(tile, _window) || Traversal::scopeOf(tile) != scope) {
            continue;
        }
        tiles.append(tile);
        candidates.append(
            {sceneRectOf(tile), Traversal::groupsOf(tile), tile->itemKey(), Traversal::isEntry(tile)});
    }
    HeirCandidate lost{.rect = memory->rect, .itemKey = memory->itemKey};
    for (const QPointer<QQuickItem>& group : memory->groups) {
        if (group) {
            lost.groups.append(reinterpret_cast<quintptr>(group.data()));
        }
    }
    const qsizetype chosen = chooseFocusHeir(lost, candidates);
    if (chosen < 0) {
        return false;
    }
    tiles.at(chosen)->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace kivo
