#include "ui/focus_tile_base.h"

#include "ui/focus_keeper.h"
#include "ui/pointer_highlight.h"
#include "ui/traversal.h"

#include <QCursor>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>

namespace kivo {
namespace {

// Live tiles, for directional movement; a screen holds a few hundred at most because
// lists are virtualised.
QList<FocusTileBase*>& registry() {
    static QList<FocusTileBase*> tiles;
    return tiles;
}

void animateScroll(QQuickItem* flickable, const char* property, qreal target) {
    const QString name = QLatin1String(kEnsureVisibleScroll) + QLatin1String(property);
    // The animation's name includes the property, so a new scroll replaces only the one on the
    // same axis. It is deleted at once because stopping merely schedules deletion, and two
    // animations must not drive one property.
    if (auto* running = flickable->findChild<QPropertyAnimation*>(name, Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
    // qFuzzyCompare is unreliable when a value is zero, hence the shift by one on both sides.
    if (qFuzzyCompare(flickable->property(property).toReal() + 1, target + 1)) {
        return;
    }
    auto* animation = new QPropertyAnimation(flickable, property, flickable);
    animation->setObjectName(name);
    animation->setDuration(160);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

Clock*& tileClock() {
    static Clock* clock = &Clock::system();
    return clock;
}

OkKeyHistory& okHistory() {
    static OkKeyHistory history;
    return history;
}

// The window system's time stamp of a key event; synthesised events carry none.
std::optional<std::chrono::milliseconds> platformTime(const QKeyEvent& event) {
    if (event.timestamp() == 0) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(event.timestamp());
}

// Centres `rect` (in the flickable's content coordinates) along one axis, within the
// bounds the view scrolls to, its margins included: a grid's margin is the room that a
// focused, enlarged tile of its first or last row grows into.
qreal centredPosition(qreal rectCentre, qreal viewSize, qreal origin, qreal contentSize, qreal marginBefore,
                      qreal marginAfter) {
    const qreal wanted = rectCentre - viewSize / 2;
    const qreal lowest = origin - marginBefore;
    const qreal highest = std::max(lowest, origin + contentSize + marginAfter - viewSize);
    return std::clamp(wanted, lowest, highest);
}

// Whether the pointer itself moved. Qt also sends hover events when items move under a
// pointer at rest (once a frame while anything changed), at the same position as before.
bool pointerMoved(const QHoverEvent& event) {
    return event.position() != event.oldPosF();
}

} // namespace

FocusTileBase::FocusTileBase(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(true);
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
    registry().append(this);
}

FocusTileBase::~FocusTileBase() {
    // The list holds plain pointers, so a tile has to leave it before it is gone.
    registry().removeOne(this);
}

QList<FocusTileBase*> FocusTileBase::tilesOf(const QQuickWindow* window) {
    QList<FocusTileBase*> result;
    for (FocusTileBase* tile : registry()) {
        if (tile->window() == window) {
            result.append(tile);
        }
    }
    return result;
}

void FocusTileBase::setClock(Clock& clock) {
    tileClock() = &clock;
}

void FocusTileBase::setAutofocus(bool value) {
    if (_autofocus == value) {
        return;
    }
    _autofocus = value;
    emit autofocusChanged();
    _scheduleAutofocus();
}

void FocusTileBase::setItemKey(const QString& value) {
    if (_itemKey != value) {
        _itemKey = value;
        emit itemKeyChanged();
    }
}

void FocusTileBase::setEnsureVisible(bool value) {
    if (_ensureVisible != value) {
        _ensureVisible = value;
        emit ensureVisibleChanged();
    }
}

void FocusTileBase::setFocusScale(qreal value) {
    if (!qFuzzyCompare(_focusScale, value)) {
        _focusScale = value;
        emit focusScaleChanged();
    }
}

bool FocusTileBase::_listens(void (FocusTileBase::*signal)()) const {
    // A connected handler changes behaviour: it decides whether a tap falls back to select, and
    // the key tracker is told whether a long press has a listener.
    return isSignalConnected(QMetaMethod::fromSignal(signal));
}

void FocusTileBase::_onKey(QKeyEvent* event) {
    const auto remote = remoteKeyEvent(*event, false);
    if (!remote) {
        // X11 reports each auto-repeat as a release and a press; only the real release
        // ends the press, but the tile still keeps the repeat of its own key.
        event->setAccepted(event->isAutoRepeat() && isSelectKey(event->key()));
        return;
    }
    const bool hasHold = _listens(&FocusTileBase::longPress);
    const KeyOutcome outcome = _keys.onKey(remote->key, remote->phase, hasHold,
                                           {tileClock()->now(), platformTime(*event)}, okHistory());
    event->setAccepted(outcome.consumed);
    if (_keys.awaitingHold() && hasHold) {
        if (remote->phase == KeyPhase::Press) {
            _holdTimer = tileClock()->makeTimer([this] { _onHoldDue(); });
            _holdTimer->start(okHoldTime);
        }
    } else {
        _holdTimer.reset();
    }
    switch (outcome.action) {
    case KeyOutcome::Action::select:
        emit select();
        break;
    case KeyOutcome::Action::hold:
        emit longPress();
        break;
    case KeyOutcome::Action::none:
        break;
    }
}

void FocusTileBase::_onHoldDue() {
    if (_keys.onHoldDue(_listens(&FocusTileBase::longPress)).action == KeyOutcome::Action::hold) {
        emit longPress();
    }
}

void FocusTileBase::keyPressEvent(QKeyEvent* event) {
    _onKey(event);
}

void FocusTileBase::keyReleaseEvent(QKeyEvent* event) {
    _onKey(event);
}

void FocusTileBase::hoverEnterEvent(QHoverEvent* event) {
    if (pointerMoved(*event)) {
        _setHovered(true);
    }
    event->ignore();
}

// A pointer that rested on the tile, or that a key press took the highlight from, lights
// the tile up again once it moves.
void FocusTileBase::hoverMoveEvent(QHoverEvent* event) {
    if (pointerMoved(*event)) {
        _setHovered(true);
    }
    event->ignore();
}

void FocusTileBase::hoverLeaveEvent(QHoverEvent* event) {
    _setHovered(false);
    event->ignore();
}

void FocusTileBase::_setHovered(bool value) {
    if (_hovered == value) {
        return;
    }
    // Taken before the change, because a focused tile stays highlighted when the pointer enters or
    // leaves and then must not report a highlight change.
    const bool wasHighlighted = highlighted();
    _hovered = value;
    emit hoveredChanged();
    if (wasHighlighted != highlighted()) {
        emit highlightedChanged();
    }
}

void FocusTileBase::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemActiveFocusHasChanged && data.boolValue != _focused) {
        const bool wasHighlighted = _hovered || _focused;
        _focused = data.boolValue;
        _keys.onFocusChange(_focused);
        if (FocusKeeper* keeper = FocusKeeper::of(window())) {
            keeper->remember(this);
        }
        if (!_focused) {
            _holdTimer.reset();
        }
        const bool fromPointer = _focusFromPointer;
        _focusFromPointer = false;
        if (wasHighlighted != highlighted()) {
            emit highlightedChanged();
        }
        emit focusChange(_focused);
        if (_focused && _ensureVisible && !fromPointer) {
            scrollIntoView();
        }
    } else if (change == ItemSceneChange || (change == ItemVisibleHasChanged && data.boolValue)) {
        if (change == ItemSceneChange) {
            PointerHighlight::of(data.window);
        }
        _scheduleAutofocus();
    }
}

void FocusTileBase::componentComplete() {
    QQuickItem::componentComplete();
    _scheduleAutofocus();
}

void FocusTileBase::_scheduleAutofocus() {
    if (_autofocus && !_autofocusDone && isComponentComplete()) {
        // After the current build, so that the whole screen exists and its scope has its focus.
        QTimer::singleShot(0, this, &FocusTileBase::_claimAutofocus);
    }
}

void FocusTileBase::_claimAutofocus() {
    if (!_autofocus || _autofocusDone || !window() || !isVisible() || !isEnabled()) {
        return;
    }
    _autofocusDone = true;
    QQuickItem* const scope = Traversal::scopeOf(this);
    // Follow the scope's focus chain: if it ends on a tile or a text field, something
    // in this scope already holds focus.
    QQuickItem* holder = scope;
    while (holder && holder->isFocusScope() && holder->scopedFocusItem()) {
        holder = holder->scopedFocusItem();
    }
    if (holder != scope && (qobject_cast<FocusTileBase*>(holder) || Traversal::isTextEditor(holder))) {
        return;
    }
    takeFocus();
}

void FocusTileBase::takeFocus() {
    if (!window()) {
        setFocus(true);
        return;
    }
    QQuickItem* const scope = Traversal::scopeOf(this);
    if (!scope || scope->hasActiveFocus() || !window()->activeFocusItem() ||
        scope == window()->contentItem()) {
        forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    // The scope is not the active one (a screen under another): only remember the choice.
    for (QQuickItem* p = parentItem(); p && p != scope; p = p->parentItem()) {
        if (p->isFocusScope()) {
            p->setFocus(true);
        }
    }
    setFocus(true);
}

void FocusTileBase::pointerTap() {
    // Set only if the tap will really change focus. On an already focused tile no focus change
    // would follow to clear the mark.
    _focusFromPointer = !hasActiveFocus();
    forceActiveFocus(Qt::MouseFocusReason);
    if (_listens(&FocusTileBase::tap)) {
        emit tap();
    } else {
        emit select();
    }
}

void FocusTileBase::pointerHold() {
    emit longPress();
}

void FocusTileBase::scrollIntoView() {
    for (QQuickItem* p = parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) {
            continue;
        }
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content) {
            continue;
        }
        const QRectF rect = parentItem()->mapRectToItem(content, QRectF(x(), y(), width(), height()));
        const qreal contentHeight = p->property("contentHeight").toReal();
        const qreal contentWidth = p->property("contentWidth").toReal();
        const qreal top = p->property("topMargin").toReal();
        const qreal bottom = p->property("bottomMargin").toReal();
        const qreal left = p->property("leftMargin").toReal();
        const qreal right = p->property("rightMargin").toReal();
        if (contentHeight + top + bottom > p->height()) {
            animateScroll(p, "contentY",
                          centredPosition(rect.center().y(), p->height(), p->property("originY").toReal(),
                                          contentHeight, top, bottom));
        }
        if (contentWidth + left + right > p->width()) {
            animateScroll(p, "contentX",
                          centredPosition(rect.center().x(), p->width(), p->property("originX").toReal(),
                                          contentWidth, left, right));
        }
    }
}

} // namespace kivo
