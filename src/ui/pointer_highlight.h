#pragma once

#include <QObject>

class QQuickWindow;

namespace kivo {

// The pointer's share in the highlight of tiles (FocusTileBase::highlighted: the focus,
// or the pointer over the tile). The remote and the pointer must never light two tiles
// at once, so a key press hands the highlight back to the focus: every tile of the
// window stops looking hovered until the pointer moves over it again. (That a tile
// coming under a pointer at rest is not hovered is the tile's own rule.)
class PointerHighlight : public QObject {
    Q_OBJECT
public:
    // The watcher of a window, made on first use; it lives as long as the window.
    static PointerHighlight* of(QQuickWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PointerHighlight(QQuickWindow* window);

    QQuickWindow* _window;
};

} // namespace kivo
