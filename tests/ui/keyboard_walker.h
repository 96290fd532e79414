#pragma once

// Types a text on the on-screen keyboard the way a person with a remote does: the arrows
// walk the focus to each key in turn, OK presses it. Shift and the symbols page are
// pressed on the way when a character needs them. Nothing but arrows and OK is sent.

#include "quick_fixture.h"

#include <QJSValue>
#include <QQuickItem>
#include <QtTest>

namespace kivo::test {

class KeyboardWalker {
public:
    explicit KeyboardWalker(QuickScene& view) : _view(view) {}

    // The visible key tile that shows `label` (for the action key, "done"), or none.
    QQuickItem* keyShowing(const QString& label) const {
        QQuickItem* keyboard = _visibleKeyboard(_view.root.get());
        if (!keyboard) {
            return nullptr;
        }
        for (QQuickItem* tile : _itemsUnder(keyboard)) {
            if (!tile->objectName().startsWith(QLatin1String("key-")) || !tile->isVisible()) {
                continue;
            }
            QVariant value = tile->property("key");
            if (value.canConvert<QJSValue>()) {
                value = value.value<QJSValue>().toVariant();
            }
            const QVariantMap key = value.toMap();
            if (key.value("label").toString() == label || key.value("action").toString() == label) {
                return tile;
            }
        }
        return nullptr;
    }

    // Walks the focus to the tile by arrows: rows first, then along the row. False when
    // it does not get there in a reasonable number of steps.
    bool walkTo(QQuickItem* target) {
        for (int step = 0; step < 40; ++step) {
            QQuickItem* const from = _view.focused();
            if (from == target) {
                return true;
            }
            if (!from) {
                return false;
            }
            const QRectF here = from->mapRectToScene(QRectF(0, 0, from->width(), from->height()));
            const QPointF there = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
            if (there.y() < here.top()) {
                _view.tapKey(Qt::Key_Up);
            } else if (there.y() > here.bottom()) {
                _view.tapKey(Qt::Key_Down);
            } else if (there.x() < here.left()) {
                _view.tapKey(Qt::Key_Left);
            } else {
                _view.tapKey(Qt::Key_Right);
            }
            ++steps;
        }
        return _view.focused() == target;
    }

    bool press(const QString& label) {
        QQuickItem* const key = keyShowing(label);
        if (!key || !walkTo(key)) {
            qWarning().noquote() << "cannot reach the key" << label << "from" << _view.focusedName();
            return false;
        }
        _view.tapKey(Qt::Key_Return);
        ++presses;
        return true;
    }

    // Types each piece: a whole key label ("http://", ":8080") or one character.
    bool typeKeys(const QStringList& pieces) {
        for (const QString& piece : pieces) {
            if (!typePiece(piece)) {
                return false;
            }
        }
        return true;
    }
    bool typeText(const QString& text) {
        QStringList pieces;
        for (const QChar c : text) {
            pieces.append(QString(c));
        }
        return typeKeys(pieces);
    }

    int steps = 0;   // arrow presses
    int presses = 0; // OK presses

private:
    bool typePiece(const QString& piece) {
        if (keyShowing(piece)) {
            return press(piece);
        }
        if (piece.size() == 1 && piece.at(0).isUpper() && press("Shift") && keyShowing(piece)) {
            return press(piece);
        }
        // The symbols page, and back to the letters.
        if (keyShowing("&123") && press("&123") && keyShowing(piece)) {
            return press(piece) && press("abc");
        }
        qWarning().noquote() << "no key for" << piece;
        return false;
    }

    // The visual tree below an item (a Repeater's tiles are not its QObject children).
    static QList<QQuickItem*> _itemsUnder(QQuickItem* item) {
        QList<QQuickItem*> items;
        for (QQuickItem* child : item->childItems()) {
            items.append(child);
            items.append(_itemsUnder(child));
        }
        return items;
    }

    static QQuickItem* _visibleKeyboard(QQuickItem* item) {
        if (!item || !item->isVisible()) {
            return nullptr;
        }
        if (item->objectName() == QLatin1String("onScreenKeyboard")) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = _visibleKeyboard(child)) {
                return found;
            }
        }
        return nullptr;
    }

    QuickScene& _view;
};

} // namespace kivo::test
