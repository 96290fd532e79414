#pragma once

#include "base/clock.h"
#include "ui/key_rules.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kivo {

// The name of the scroll animation a focused tile starts on its view, followed by the
// property it moves (contentX or contentY).
inline constexpr char kEnsureVisibleScroll[] = "kivoEnsureVisible_";

// The one focusable building block of every screen (FocusTile.qml adds the pointer
// handlers and the scale animation). OK runs `select` on release, OK held for
// okHoldTime runs `longPress` once (TileKeyState), a tap runs `tap` (or `select` when
// nothing listens to `tap`), a right click or touch long-press runs `longPress`.
// The tile is `highlighted` (drawn as focused) while it has the focus or is `hovered`:
// the pointer moved onto it or over it. A tile that comes under a pointer at rest (a
// screen shown again, rows rebuilt, a list scrolled by the keys) is not hovered, and a
// key press ends every hover (PointerHighlight): only the focus shows then.
class FocusTileBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    Q_PROPERTY(bool ensureVisible READ ensureVisible WRITE setEnsureVisible NOTIFY ensureVisibleChanged)
    Q_PROPERTY(qreal focusScale READ focusScale WRITE setFocusScale NOTIFY focusScaleChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY highlightedChanged)
    // The item the tile shows (a raw item key, an account id), when it shows one: when a
    // tile with the focus goes away, another tile of the same item takes it (FocusKeeper).
    Q_PROPERTY(QString itemKey READ itemKey WRITE setItemKey NOTIFY itemKeyChanged)
public:
    explicit FocusTileBase(QQuickItem* parent = nullptr);
    ~FocusTileBase() override;

    bool autofocus() const { return _autofocus; }
    void setAutofocus(bool value);
    bool ensureVisible() const { return _ensureVisible; }
    void setEnsureVisible(bool value);
    qreal focusScale() const { return _focusScale; }
    void setFocusScale(qreal value);
    bool hovered() const { return _hovered; }
    QString itemKey() const { return _itemKey; }
    void setItemKey(const QString& value);
    bool highlighted() const { return _hovered || hasActiveFocus(); }
    // The keys took over: the tile no longer looks hovered until the pointer moves over it.
    void dropHover() { _setHovered(false); }

    // The pointer paths, called by FocusTile.qml's handlers.
    Q_INVOKABLE void pointerTap();
    Q_INVOKABLE void pointerHold();
    // Gives the tile the focus: at once when its screen holds the focus, otherwise as
    // the screen's focus for when it is shown again (a screen under the player).
    Q_INVOKABLE void takeFocus();
    // Scrolls every scrolling ancestor so that the tile sits in the middle (160 ms).
    Q_INVOKABLE void scrollIntoView();

    // Every live tile of a window, for directional movement.
    static QList<FocusTileBase*> tilesOf(const QQuickWindow* window);
    // The clock that times a held OK, for every tile (tests put a manual one here).
    static void setClock(Clock& clock);

signals:
    void select();
    void tap();
    void longPress();
    void focusChange(bool focused);
    void autofocusChanged();
    void ensureVisibleChanged();
    void focusScaleChanged();
    void hoveredChanged();
    void highlightedChanged();
    void itemKeyChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void componentComplete() override;

private:
    void _onKey(QKeyEvent* event);
    void _setHovered(bool value);
    void _scheduleAutofocus();
    void _claimAutofocus();
    bool _listens(void (FocusTileBase::*signal)()) const;

    void _onHoldDue();

    TileKeyState _keys;
    std::unique_ptr<ClockTimer> _holdTimer;
    bool _autofocus = false;
    bool _autofocusDone = false;
    bool _ensureVisible = false;
    qreal _focusScale = 1.0;
    bool _focused = false;
    bool _hovered = false;
    bool _focusFromPointer = false;
    QString _itemKey;
};

} // namespace kivo
