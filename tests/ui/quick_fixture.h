#pragma once

// A real Qt Quick window (offscreen) holding a QML scene written in the test, with the
// Kivo module available, and key events of all three kinds.

#include "state/app_scope.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

namespace kivo::test {

class QuickScene {
public:
    explicit QuickScene(const QByteArray& qml, QSize size = {1280, 720}) {
        // Touch the library so the linker keeps it (its QML types register on load).
        AppScope::instance();
        engine.addImportPath(QStringLiteral("qrc:/"));
        // As in the application, whose root is a Window: what QML builds asynchronously
        // (a grid's rows beyond the screen, a card's picture) is built in the window's idle time.
        engine.setIncubationController(window.incubationController());
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        if (component.isError()) {
            qWarning().noquote() << component.errorString();
        }
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        window.resize(size);
        if (root) {
            root->setParentItem(window.contentItem());
            root->setSize(QSizeF(size));
        }
        window.show();
        window.requestActivate();
        ok = root && QTest::qWaitForWindowExposed(&window);
        QCoreApplication::processEvents();
    }

    // Searches the visual tree, which also holds the delegates that lists create.
    template <typename T = QQuickItem> T* find(const QString& name) const {
        return qobject_cast<T*>(findItem(root.get(), name));
    }
    static QQuickItem* findItem(QQuickItem* item, const QString& name) {
        if (!item) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = findItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    // A key event of one kind, delivered as the platform would to the focused element.
    // `stamp` is the window system's time stamp in milliseconds (0: none, as synthesised events).
    void key(QEvent::Type type, int key, bool autoRepeat = false, Qt::KeyboardModifiers mods = {},
             quint64 stamp = 0) {
        QKeyEvent event(type, key, mods, QString(), autoRepeat);
        event.setTimestamp(stamp);
        QCoreApplication::sendEvent(&window, &event);
    }
    void press(int k) { key(QEvent::KeyPress, k); }
    void repeat(int k) {
        // X11 reports an auto-repeat as a release and a press, both marked as repeats.
        key(QEvent::KeyRelease, k, true);
        key(QEvent::KeyPress, k, true);
    }
    void release(int k) { key(QEvent::KeyRelease, k); }
    // An auto-repeat that X11 misread as a real release and a new press (both halves of
    // one repeat carry the same time stamp), as it does when the machine is busy.
    void misreadRepeat(int k, quint64 stamp) {
        key(QEvent::KeyRelease, k, false, {}, stamp);
        key(QEvent::KeyPress, k, false, {}, stamp);
    }
    void tapKey(int k) {
        press(k);
        release(k);
    }
    // Lets the window lay out and draw one frame: positioners and lists place their
    // items at the polish before a frame, so the geometry that the arrow keys follow
    // is current only after it.
    bool nextFrame() {
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.update();
        return swapped.wait(5000);
    }
    QQuickItem* focused() const { return window.activeFocusItem(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    bool ok = false;
};

} // namespace kivo::test
