#pragma once

#include "ui/spatial_navigation.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// The directions an arrow may leave a traversal group by (Traversal.exits).
class TraversalExit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TraversalExit only names directions")
public:
    enum Direction { Left = 1, Right = 2, Up = 4, Down = 8, Any = Left | Right | Up | Down };
    Q_DECLARE_FLAGS(Directions, Direction)
    Q_FLAG(Directions)
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TraversalExit::Directions)

// Traversal.group: the item is one traversal group (a column, row or list of a screen);
// directional movement prefers tiles of the focused tile's own group.
// Traversal.scope: the item bounds directional movement and autofocus (a route, a dialog).
// Traversal.focusable: an element other than a FocusTile that arrows may land on (a text field).
// Traversal.entry: the tile that takes the focus when an arrow enters its group from
// outside (the current rail button, the selected category), instead of the tile that
// happens to lie nearest: landing on another rail button or category would switch what
// the screen shows.
// Traversal.exits: the directions an arrow may leave the group by (all by default); a
// page beside the rail is left only by Left, so the focus never drops onto the rail
// below or above a page's last tile.
class TraversalAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool group READ group WRITE setGroup NOTIFY groupChanged)
    Q_PROPERTY(bool entry READ entry WRITE setEntry NOTIFY entryChanged)
    Q_PROPERTY(bool scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(bool focusable READ focusable WRITE setFocusable NOTIFY focusableChanged)
    Q_PROPERTY(kivo::TraversalExit::Directions exits READ exits WRITE setExits NOTIFY exitsChanged)
public:
    using QObject::QObject;
    ~TraversalAttached() override;
    bool focusable() const { return _focusable; }
    void setFocusable(bool value);
    // The items marked focusable, for directional movement.
    static QList<QQuickItem*> focusableItems(const QQuickWindow* window);
    bool group() const { return _group; }
    void setGroup(bool value);
    bool scope() const { return _scope; }
    void setScope(bool value);
    bool entry() const { return _entry; }
    void setEntry(bool value);
    TraversalExit::Directions exits() const { return _exits; }
    void setExits(TraversalExit::Directions value);

signals:
    void groupChanged();
    void entryChanged();
    void scopeChanged();
    void focusableChanged();
    void exitsChanged();

private:
    bool _group = false;
    bool _scope = false;
    bool _entry = false;
    bool _focusable = false;
    TraversalExit::Directions _exits = TraversalExit::Any;
};

class Traversal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Traversal only offers attached properties")
    QML_ATTACHED(TraversalAttached)
public:
    static TraversalAttached* qmlAttachedProperties(QObject* object);

    // The nearest enclosing item marked Traversal.scope, or the window's root item.
    static QQuickItem* scopeOf(const QQuickItem* item);
    // The enclosing groups of an item, nearest first, up to its scope.
    static QList<quintptr> groupsOf(const QQuickItem* item);
    static bool isEntry(const QQuickItem* item);
    // The groups of `item` (as groupsOf) that an arrow in `direction` may not leave.
    static QList<quintptr> confiningGroupsOf(const QQuickItem* item, NavDirection direction);
    // Whether an element that takes keys of its own (a text field) holds or contains `item`.
    static bool isTextEditor(const QQuickItem* item);
};

// Directional focus movement over the window's tiles (the spatial choice lives in
// chooseInDirection; this gathers the rectangles and moves the focus).
class FocusNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum Direction { Left, Right, Up, Down };
    Q_ENUM(Direction)

    using QObject::QObject;
    // Moves the focus from `from` (normally the focused item) in `direction`; false when
    // nothing lies there (the focus stays).
    Q_INVOKABLE static bool moveFocus(QQuickItem* from, kivo::FocusNavigator::Direction direction);
    static bool moveFocus(QQuickItem* from, NavDirection direction);
    // Lists build their tiles beyond the screen in the window's idle time, and scroll to
    // the focused tile over a few frames; a key held faster than that finds the next tile
    // missing. This ends the view's scroll at once and builds what is waiting (for at
    // most half a frame), so the focus has somewhere to go.
    Q_INVOKABLE static void completeScrollAndBuild(QQuickItem* view);
};

} // namespace kivo
