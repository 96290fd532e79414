#include "host/window_hooks.h"

#include "host/platform/host_platform.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

namespace kivo::host {

namespace {

// A window waits hidden for its first frame at most this long, so that a scene graph
// that never swaps cannot leave the program without a window.
constexpr auto kRevealAtLatest = std::chrono::seconds(3);

class WindowHooks final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit WindowHooks(QCoreApplication* application) : QObject(application) {
        application->installEventFilter(this);
        application->installNativeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            auto* window = qobject_cast<QQuickWindow*>(watched);
            if (window != nullptr && window->isTopLevel())
                _created(window);
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr* result) override {
        std::intptr_t answer = 0;
        if (!nativeMessage(message, &answer))
            return false;
        *result = answer;
        return true;
    }

private:
    void _created(QQuickWindow* window) {
        const auto native = static_cast<std::uintptr_t>(window->winId());
        windowCreated(native);
        _waiting.insert(window);
        // Frames are swapped on the render thread; the reveal belongs on this one.
        connect(window, &QQuickWindow::frameSwapped, this, [this, window] { _reveal(window); },
                Qt::QueuedConnection);
        connect(window, &QQuickWindow::sceneGraphError, this, [this, window] { _reveal(window); });
        connect(window, &QObject::destroyed, this, [this, window] { _waiting.remove(window); });
        QTimer::singleShot(kRevealAtLatest, this, [this, window] { _reveal(window); });
    }

    void _reveal(QQuickWindow* window) {
        if (!_waiting.remove(window))
            return;
        disconnect(window, &QQuickWindow::frameSwapped, this, nullptr);
        windowFirstFrame(static_cast<std::uintptr_t>(window->winId()));
    }

    // Compared by address only: a destroyed window leaves the set before it is freed.
    QSet<QQuickWindow*> _waiting;
};

void createHooks() {
    // Names the installed desktop entry, so a Wayland desktop shows its icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.kivo_player.KivoPlayer"));
    new WindowHooks(QCoreApplication::instance());
}

} // namespace

void installWindowHooks() {
    qAddPreRoutine(createHooks);
}

} // namespace kivo::host
