// Keys on the player overlay in a real window: showing the bars, moving along them,
// opening and closing a panel, hiding the bars, while a film plays and while a stream
// buffers. For each key: the UI-thread time spent handling it, and the time until the
// window has drawn and swapped the frame that shows its effect (see BENCHMARKS.md).
//
//   DISPLAY=:99 build/bin/bench_overlay_keys [rounds]
//
// The media is made by ffmpeg; the buffering stream is an HLS playlist whose segments
// are held back by the local server, so the player stays busy.
#include "player/desktop_player.h"
#include "player/kivo_player.h"
#include "player/screen/play_launcher.h"
#include "player/screen/playback_rules.h"
#include "player/screen/player_controller.h"
#include "player/screen/player_panels.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/navigation.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <httplib.h>
#include <thread>

using namespace kivo;

namespace {

const QByteArray scene = R"QML(
import QtQuick
import Kivo.Ui
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true; initialRoute: Component { Item {} } }
    Component.onCompleted: Navigation.navigator = nav
}
)QML";

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct KeyTimes {
    QList<double> handling; // sending the press and the release
    QList<double> uiWork;   // UI-thread CPU time from the press to the frame swapped
    QList<double> toFrame;  // wall time from the press to the frame swapped
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One key: press and release as the platform delivers them, then the frame that shows it.
void pressKey(QQuickWindow& window, int key, KeyTimes& times) {
    double swappedAt = -1;
    double cpuAtSwap = 0;
    QElapsedTimer clock;
    // frameSwapped is emitted on the render thread; the UI thread's reading is taken
    // when the queued signal reaches it.
    const auto watch = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (swappedAt < 0) {
            swappedAt = clock.nsecsElapsed() / 1e6;
            cpuAtSwap = threadCpuMs();
        }
    }, Qt::QueuedConnection);
    const double cpuAtPress = threadCpuMs();
    clock.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    times.handling << clock.nsecsElapsed() / 1e6;
    window.update();
    waitUntil([&] { return swappedAt >= 0; }, 2000);
    QObject::disconnect(watch);
    times.toFrame << swappedAt;
    times.uiWork << cpuAtSwap - cpuAtPress;
    if (times.handling.last() > 8 || times.uiWork.last() > 8)
        std::fprintf(stderr, "slow key %s: handling %.1f ms, UI-thread work %.1f ms\n",
                     qPrintable(QKeySequence(key).toString()), times.handling.last(), times.uiWork.last());
}

void report(const char* label, KeyTimes times) {
    for (QList<double>* list : {&times.handling, &times.uiWork, &times.toFrame})
        std::sort(list->begin(), list->end());
    const auto median = [](const QList<double>& v) { return v.at(v.size() / 2); };
    std::printf("%-9s keys %3lld  UI-thread work ms: median %.2f worst %.2f  (handling the event: median %.2f "
                "worst %.2f)  to frame swapped ms: median %.1f worst %.1f\n",
                label, static_cast<long long>(times.handling.size()), median(times.uiWork), times.uiWork.last(),
                median(times.handling), times.handling.last(), median(times.toFrame), times.toFrame.last());
}

// The controller of the player screen on top of the navigator.
QObject* controllerOf(QQuickWindow& window) {
    for (QQuickItem* child : window.contentItem()->childItems()) {
        if (auto* nav = child->findChild<QQuickItem*>(QStringLiteral("nav"))) {
            auto* route = nav->property("currentRoute").value<QQuickItem*>();
            return route ? route->property("controller").value<QObject*>() : nullptr;
        }
    }
    return nullptr;
}

// Rounds of: OK (the bars), Right along the bar to the subtitles chip, OK (its panel
// opens), Down (along the panel), Back (the panel), Back (the bars).
KeyTimes walk(QQuickWindow& window, int rounds) {
    KeyTimes times;
    auto* controller = qobject_cast<PlayerController*>(controllerOf(window));
    int opened = 0;
    for (int round = 0; round < rounds; ++round) {
        pressKey(window, Qt::Key_Return, times);
        for (int step = 0; step < 6 && controller->focusedControl() != PlayerControl::Subtitles; ++step)
            pressKey(window, Qt::Key_Right, times);
        pressKey(window, Qt::Key_Return, times);
        opened += controller->panels()->isOpen();
        for (int key : {Qt::Key_Down, Qt::Key_Escape, Qt::Key_Escape})
            pressKey(window, key, times);
    }
    if (opened != rounds)
        std::fprintf(stderr, "note: the panel opened in %d of %d rounds\n", opened, rounds);
    return times;
}

// The keys must reach the player screen: OK shows the bars, Back hides them.
bool keysReachTheScreen(QQuickWindow& window) {
    QObject* controller = controllerOf(window);
    if (!controller) {
        std::fprintf(stderr, "no player screen\n");
        return false;
    }
    KeyTimes ignored;
    pressKey(window, Qt::Key_Return, ignored);
    const bool shown = controller->property("overlayVisible").toBool();
    pressKey(window, Qt::Key_Escape, ignored);
    if (!shown || controller->property("overlayVisible").toBool()) {
        std::fprintf(stderr, "the keys do not reach the player screen\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    QTemporaryDir media;
    const QString script = QStringLiteral(KIVO_SOURCE_DIR "/tests/fixtures/make_player_media.sh");
    if (QProcess::execute(QStringLiteral("bash"), {script, media.path()}) != 0) {
        std::fprintf(stderr, "could not make the media with ffmpeg\n");
        return 1;
    }
    httplib::Server server;
    std::atomic<bool> stopping = false;
    server.set_mount_point("/film", media.path().toStdString());
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg.ts\n";
    server.Get("/stall/index.m3u8", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(playlist, "application/vnd.apple.mpegurl");
    });
    // The segment never comes while the bench runs: the player keeps buffering.
    server.Get("/stall/seg.ts", [&](const httplib::Request&, httplib::Response& response) {
        while (!stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        response.status = 503;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    KivoPlayer::setEngineFactory(
        [] { return std::make_unique<DesktopPlayer>(DesktopPlayer::Settings{.audioOutput = false}); });
    AppState state;
    AppScope::install(&state);
    int result = 0;
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(scene, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        QQuickWindow window;
        window.resize(1920, 1080);
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1920, 1080));
        window.show();
        window.requestActivate();
        KivoPlayer& player = KivoPlayer::instance();

        PlayLauncher::playAddress(base + "/film/film.mkv");
        if (!waitUntil([&] { return player.playing(); }, 20000)) {
            std::fprintf(stderr, "the film never played\n");
            result = 1;
        } else {
            result = keysReachTheScreen(window) ? 0 : 1;
            if (result == 0)
                report("playing", walk(window, rounds));
        }
        Navigation::instance()->back();
        QCoreApplication::processEvents();

        PlayLauncher::playAddress(base + "/stall/index.m3u8");
        waitUntil([] { return false; }, 1500); // the open is under way
        if (result == 0 && keysReachTheScreen(window)) {
            report("buffering", walk(window, rounds));
            if (player.playing())
                std::fprintf(stderr, "note: the stalled stream played after all\n");
        }
        Navigation::instance()->back();
        QCoreApplication::processEvents();
    }
    AppScope::install(nullptr);
    stopping = true;
    server.stop();
    serving.join();
    return result;
}
