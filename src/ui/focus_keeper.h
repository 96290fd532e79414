#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QQuickItem;
class QQuickWindow;

namespace kivo {

class FocusTileBase;

// Keeps the remote's focus on a tile when the tile that held it goes away: a row rebuilt
// after the account it shows was switched, a channel removed from the favourites, a
// "Continue watching" card that moved into the hero. When the window's focus falls onto
// a container of a screen (Traversal.scope) whose last focused tile is gone, hidden or
// disabled, the focus goes to the tile that shows the same item (FocusTileBase.itemKey),
// or else to the lost tile's nearest neighbour (chooseFocusHeir). A screen whose focus is
// elsewhere on purpose (a text field, a player screen without tiles) is left alone. It
// acts after the next polish, when rebuilt lists have their new tiles; a screen under
// another does so when it is shown again.
class FocusKeeper : public QObject {
    Q_OBJECT
public:
    // The keeper of a window, made on first use; it lives as long as the window.
    static FocusKeeper* of(QQuickWindow* window);

    // A tile gained or is losing the focus: remember where it is.
    void remember(FocusTileBase* tile);

private:
    explicit FocusKeeper(QQuickWindow* window);
    void _onActiveFocusItemChanged();
    void _recover();
    bool _recoverIn(QQuickItem* scope);

    struct Memory {
        QPointer<QQuickItem> scope;
        QPointer<FocusTileBase> tile;
        QRectF rect;
        QList<QPointer<QQuickItem>> groups;
        QString itemKey;
    };
    Memory* _memoryOf(const QQuickItem* scope);

    QQuickWindow* _window;
    QList<Memory> _memories;
    QPointer<QQuickItem> _lastScope;
    bool _pending = false;
};

} // namespace kivo
