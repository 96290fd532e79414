#pragma once

// What the benchmarks in a real window share: a page of the product on the canvas of a
// window, scaled as the application scales it, and the waits and readings around it.

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace kivo::bench {

inline long rssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

inline QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Runs the event loop for `ms` while the thread sleeps between events, as the
// application's does between key presses: a loop polling for events would take a core
// from the renderer.
inline void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(std::max(ms, 0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The page in a window the size of the canvas, scaled as the application scales it.
inline const QByteArray pageScene = R"QML(
import QtQuick
import Kivo.Screens.Common
import Kivo.Ui
DesktopKeys {
    id: keys
    property alias page: loader.item
    property string source
    property var initial: ({})
    Item {
        id: canvas
        width: 1280
        height: 720
        anchors.centerIn: parent
        scale: Math.min(parent.width / 1280, parent.height / 720)
        clip: true
        Loader { id: loader; anchors.fill: parent; focus: true
                 Component.onCompleted: setSource(keys.source, keys.initial) }
        SnackBar {}
    }
}
)QML";

struct Scene {
    Scene(QQmlEngine& engine, const QString& page, const QVariantMap& properties, QSize size) {
        QQmlComponent component(&engine);
        // As in the application, whose root is a Window: what QML creates asynchronously
        // (a grid's rows beyond the screen) is built in the window's idle time.
        engine.setIncubationController(window.incubationController());
        component.setData(pageScene, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        root.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext())));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        root->setProperty("source", QStringLiteral("qrc:/Kivo/Screens/%1").arg(page));
        root->setProperty("initial", properties);
        component.completeCreate();
        window.resize(size);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(size));
        // The window manager may give the window another size than asked: the canvas follows.
        QObject::connect(&window, &QWindow::widthChanged, root.get(),
                         [this](int width) { root->setWidth(width); });
        QObject::connect(&window, &QWindow::heightChanged, root.get(),
                         [this](int height) { root->setHeight(height); });
        window.show();
    }
    QQuickItem* page() const { return root->property("page").value<QQuickItem*>(); }
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace kivo::bench
