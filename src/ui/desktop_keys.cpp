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
        w->setVisibility(_beforeFullScreen == QWindow::FullScreen ? QWindow::Windowed : _beforeFullScreen);
    } else {
        _beforeFullScreen = w->visibility();
        w->showFullScreen();
    }
}

void DesktopKeys::keyPressEvent(QKeyEvent* event) {
    if (const auto direction = FocusNavigator::directionOfKey(event->key());
        direction && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QQuickItem* const from = window() ? window()->activeFocusItem() : nullptr;
        FocusNavigator::moveFocus(from ? from : this, *direction);
        // At a list's end with nothing beyond, the focus simply stays.
        event->accept();
        return;
    }
    const KeyPhase phase = event->isAutoRepeat() ? KeyPhase::repeat : KeyPhase::down;
    switch (desktopKeyAction(phase, event->key(), typing())) {
    case DesktopKeyAction::back:
        event->accept();
        emit back();
        return;
    case DesktopKeyAction::toggleFullScreen:
        event->accept();
        toggleFullScreen();
        return;
    case DesktopKeyAction::none:
        event->ignore();
        return;
    }
}

} // namespace kivo
