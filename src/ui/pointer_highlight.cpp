#include "ui/pointer_highlight.h"

#include "ui/focus_tile_base.h"

#include <QEvent>
#include <QQuickWindow>

namespace kivo {

PointerHighlight* PointerHighlight::of(QQuickWindow* window) {
    if (!window) {
        return nullptr;
    }
    if (auto* watcher = window->findChild<PointerHighlight*>(QString(), Qt::FindDirectChildrenOnly)) {
        return watcher;
    }
    return new PointerHighlight(window);
}

PointerHighlight::PointerHighlight(QQuickWindow* window) : QObject(window), _window(window) {
    window->installEventFilter(this);
}

bool PointerHighlight::eventFilter(QObject* watched, QEvent* event) {
    // Before the key reaches the focused tile: the focus it moves to is the one highlight.
    if (watched == _window && event->type() == QEvent::KeyPress) {
        for (FocusTileBase* tile : FocusTileBase::tilesOf(_window)) {
            tile->dropHover();
        }
    }
    return false;
}

} // namespace kivo
