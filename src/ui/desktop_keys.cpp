/*
 * Turns the key presses that reach this item into window-level actions. The key rules choose an
 * action from the key, its modifiers, auto-repeat and whether text is being edited; the handler
 * then moves focus, emits back, toggles full screen or passes the event on.
 */
#include "ui/desktop_keys.h"

#include "ui/key_rules.h"
#include "ui/traversal.h"

#include <QQuickWindow>

namespace kivo {

DesktopKeys::DesktopKeys(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope, true);
}

bool DesktopKeys::typing() const {
    return window() && Traversal::isTextEditor(window()->activeFocusItem());
}

void DesktopKeys::toggleFullScreen() {
    QQuickWindow* const w = window();
    if (!w) {
        return;
    }
    if (w->visibility() == QWindow::FullScreen) {
        // Restores the state saved on entry, such as Maximized. A window that was already full
        // screen before any toggle gets the field's initial value.
        w->setVisibility(_beforeFullScreen == QWindow::FullScreen ? QWindow::Windowed : _beforeFullScreen);
    } else {
        _beforeFullScreen = w->visibility();
        w->showFullScreen();
    }
}

void DesktopKeys::keyPressEvent(QKeyEvent* event) {
    const DesktopKeyAction action =
        desktopKeyAction(event->key(), event->modifiers(), event->isAutoRepeat(), typing());
    switch (action.kind) {
    case DesktopKeyAction::Kind::move: {
        QQuickItem* const from = window() ? window()->activeFocusItem() : nullptr;
        FocusNavigator::moveFocus(from ? from : this, action.direction);
        // At a list's end with nothing beyond, the focus simply stays.
        event->accept();
        return;
    }
    case DesktopKeyAction::Kind::back:
        event->accept();
        emit back();
        return;
    case DesktopKeyAction::Kind::toggleFullScreen:
        event->accept();
        toggleFullScreen();
        return;
    case DesktopKeyAction::Kind::none:
        // Key events arrive accepted, so an unused one must be ignored explicitly to travel on to
        // the parent.
        event->ignore();
        return;
    }
}

} // namespace kivo
