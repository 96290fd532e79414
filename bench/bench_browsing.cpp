// Browsing the large generated catalogue (gen_xtream.py: 30 000 channels, 60 000 movies,
// 15 000 series), loaded through the real client from a server on 127.0.0.1 whose
// posters are served by the same server (see BENCHMARKS.md):
//   bench_browsing DIR switch [--reps N]
//     UI-thread work, median and worst of N: a category switch on the Movies page and on
//     the Live TV page (the controller's pickCategory and the view's layout of its new
//     rows, ensurePolished), and a favourite toggle (state, models and the view).
//   bench_browsing DIR walk [--rate HZ] [--timed-rows N]
//     In a real window (run under Xvfb at 1920 x 1080): Down held on the Movies grid,
//     auto-repeats at HZ (25, X11's default) for N rows, counting the window's frames
//     and checking that the focus moves one row per repeat; then the rest of the grid as
//     fast as the frames come (up to --max-rows rows), and the memory (RSS) before and
//     after the whole walk.
#include "data/iptv_client_service.h"
#include "screens/library/library_controller.h"
#include "screens/live/live_controller.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/image_network.h"
#include "page_scene.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <httplib.h>
#include <map>
#include <thread>
#include <time.h>

using namespace kivo;
using namespace kivo::bench;

namespace {

// The provider's answers, with the picture host turned into this server, and one poster
// picture for every address.
class LocalProvider {
public:
    explicit LocalProvider(const QString& dir) {
        _port = _server.bind_to_any_port("127.0.0.1");
        const std::string pictures = "http:\\/\\/127.0.0.1:" + std::to_string(_port) + "\\/poster";
        for (const char* name : {"player_api", "get_live_categories", "get_live_streams", "get_vod_categories",
                                 "get_vod_streams", "get_series_categories", "get_series"}) {
            QFile file(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".json"));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot open %s\n", qPrintable(file.fileName()));
                std::exit(1);
            }
            _answers[name] = file.readAll()
                                 .replace("https:\\/\\/img.posters.example\\/t\\/p\\/w600_and_h900_bestv2",
                                          QByteArray::fromStdString(pictures))
                                 .toStdString();
        }
        QImage poster(300, 450, QImage::Format_RGB32);
        poster.fill(QColor(0x2A, 0x33, 0x44));
        QPainter(&poster).fillRect(40, 60, 220, 330, QColor(0xF5, 0xA5, 0x24));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        poster.save(&buffer, "JPG", 85);
        _poster = buffer.data().toStdString();

        _server.Get("/player_api.php", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string action = request.has_param("action") ? request.get_param_value("action") : "player_api";
            const auto found = _answers.find(action);
            if (found == _answers.end()) {
                response.status = 404;
                return;
            }
            // A parameter in the type keeps cpp-httplib from compressing the body.
            response.set_content(found->second, "application/json; charset=UTF-8");
        });
        _server.Get(R"(/poster/.*)", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(_poster, "image/jpeg; q=1");
        });
        _serving = std::thread([this] { _server.listen_after_bind(); });
    }
    ~LocalProvider() {
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        _server.stop();
        _serving.join();
    }
    int port() const { return _port; }

private:
    httplib::Server _server;
    std::thread _serving;
    std::map<std::string, std::string> _answers;
    std::string _poster;
    int _port = 0;
};

QCoro::Task<void> loadInto(AppState* state, int port, bool* ok) {
    try {
        co_await state->initStorage();
        IptvClientService service;
        IptvProfile profile;
        profile.type = PlaylistProfileType::xtream;
        profile.serverUrl = QStringLiteral("127.0.0.1:%1").arg(port);
        profile.username = QStringLiteral("kivo_user");
        profile.password = QStringLiteral("S3cretPass");
        CatalogSnapshot snapshot = co_await service.loadProfileCatalog(profile);
        state->catalogState()->setCatalog(std::move(snapshot));
        *ok = true;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "load failed: %s\n", failure.what());
    }
}

// The whole of each repetition, and its part before the view's layout (the controller,
// the model and the state).
struct Figures {
    QList<double> ms;
    QList<double> modelMs;
    // The UI thread's own CPU time as well: on a busy machine the wall time also counts
    // the moments the thread waited for a core, the CPU time does not.
    QList<double> cpuMs;
    QElapsedTimer clock;
    double cpuStart = 0;
    static double threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }
    void start() {
        cpuStart = threadCpuMs();
        clock.start();
    }
    void modelDone() { modelMs.append(clock.nsecsElapsed() / 1e6); }
    void done() {
        ms.append(clock.nsecsElapsed() / 1e6);
        cpuMs.append(threadCpuMs() - cpuStart);
    }
    void print(const char* name) {
        std::sort(ms.begin(), ms.end());
        std::sort(modelMs.begin(), modelMs.end());
        std::sort(cpuMs.begin(), cpuMs.end());
        std::printf("{\"case\": \"%s\", \"reps\": %lld, \"median_ms\": %.2f, \"worst_ms\": %.2f, "
                    "\"model_median_ms\": %.2f, \"model_worst_ms\": %.2f, \"cpu_median_ms\": %.2f, "
                    "\"cpu_worst_ms\": %.2f}\n",
                    name, static_cast<long long>(ms.size()), ms.at(ms.size() / 2), ms.last(),
                    modelMs.at(modelMs.size() / 2), modelMs.last(), cpuMs.at(cpuMs.size() / 2), cpuMs.last());
    }
};

void settle(int ms) {
    runEventsFor(ms);
}

int switchBench(AppState& state, QQmlEngine& engine, int reps) {
    {
        // The controller and its filter with no view bound to them.
        LibraryController library;
        library.setState(&state);
        const int categories = static_cast<int>(library.categoryLabels().size()) - 1;
        Figures alone;
        for (int i = 0; i < reps; ++i) {
            alone.start();
            library.pickCategory(1 + (i * 7) % categories);
            alone.modelDone();
            alone.done();
            library.pickCategory(0);
        }
        alone.print("movies: category to category, no view");
    }
    {
        Scene scene(engine, QStringLiteral("Library/LibraryPage.qml"), {{QStringLiteral("kind"), "movie"}},
                    {1280, 720});
        settle(500);
        auto* library = scene.page()->property("controller").value<LibraryController*>();
        QQuickItem* grid = findItem(scene.page(), QStringLiteral("posterGrid"));
        const int categories = static_cast<int>(library->categoryLabels().size()) - 1;
        Figures between, toAll, favorite;
        for (int i = 0; i < reps; ++i) {
            // Category to category, then back to all 60 000 movies and out again.
            between.start();
            library->pickCategory(1 + (i * 7) % categories);
            between.modelDone();
            grid->ensurePolished();
            between.done();
            settle(20);
            toAll.start();
            library->pickCategory(0);
            toAll.modelDone();
            grid->ensurePolished();
            toAll.done();
            settle(20);
            // A poster on screen changes its heart.
            favorite.start();
            library->toggleFavorite(i % 12);
            favorite.modelDone();
            grid->ensurePolished();
            favorite.done();
            settle(20);
        }
        std::printf("{\"movies\": %d, \"movie_categories\": %d}\n", state.catalogState()->movieCount(), categories);
        between.print("movies: category to category");
        toAll.print("movies: category to all movies");
        favorite.print("movies: favourite toggle");
    }
    Scene scene(engine, QStringLiteral("Live/LivePage.qml"), {}, {1280, 720});
    settle(500);
    auto* live = scene.page()->property("controller").value<LiveController*>();
    QQuickItem* list = findItem(scene.page(), QStringLiteral("channelList"));
    const int categories = static_cast<int>(live->categoryLabels().size()) - 2;
    Figures between, toAll, favorite;
    for (int i = 0; i < reps; ++i) {
        between.start();
        live->pickCategory(2 + (i * 7) % categories);
        between.modelDone();
        list->ensurePolished();
        between.done();
        settle(20);
        toAll.start();
        live->pickCategory(LiveController::allChannelsEntry);
        toAll.modelDone();
        list->ensurePolished();
        toAll.done();
        settle(20);
        favorite.start();
        live->toggleFavorite(i % 8);
        favorite.modelDone();
        list->ensurePolished();
        favorite.done();
        settle(20);
    }
    std::printf("{\"channels\": %d, \"live_categories\": %d}\n", state.catalogState()->liveChannelCount(), categories);
    between.print("live: category to category");
    toAll.print("live: category to all channels");
    favorite.print("live: favourite toggle");
    return 0;
}

int walkBench(QQmlEngine& engine, double rate, int timedRows, int maxRows) {
    Scene scene(engine, QStringLiteral("Library/LibraryPage.qml"), {{QStringLiteral("kind"), "movie"}},
                {1920, 1080});
    settle(1500);
    QQuickItem* grid = findItem(scene.page(), QStringLiteral("posterGrid"));
    if (!grid) {
        std::fprintf(stderr, "no grid\n");
        return 1;
    }
    auto focusedIndex = [&scene] {
        QQuickItem* item = scene.window.activeFocusItem();
        const QString name = item ? item->objectName() : QString();
        return name.startsWith(QLatin1String("poster-")) ? name.mid(7).toInt() : -1;
    };
    // The poster built for the first layout may linger beside the one shown.
    for (QQuickItem* item : grid->property("contentItem").value<QQuickItem*>()->childItems()) {
        if (item->objectName() == QLatin1String("poster-0") && item->isVisible() && item->isEnabled())
            item->forceActiveFocus();
    }
    settle(1500);
    if (focusedIndex() != 0) {
        std::fprintf(stderr, "the first poster has no focus\n");
        return 1;
    }
    const long before = rssKb();
    const int count = grid->property("count").toInt();
    const int rows = (count + 5) / 6;

    auto send = [&scene](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&scene.window, &event);
    };
    int frames = 0;
    QObject::connect(&scene.window, &QQuickWindow::frameSwapped, &scene.window, [&frames] { ++frames; },
                     Qt::DirectConnection);

    // Held at the auto-repeat rate: X11 sends each repeat as a release and a press. A
    // step counts as missed when the focus did not move exactly one row down from where
    // it was (a miss does not make every later step count as missed).
    int row = 0;
    int missed = 0;
    int focused = focusedIndex();
    const auto step = [&] {
        const int now = focusedIndex();
        missed += now != focused + 6;
        focused = now;
    };
    send(QEvent::KeyPress, false);
    QCoreApplication::processEvents();
    ++row;
    step();
    QElapsedTimer clock;
    clock.start();
    const int framesAtStart = frames;
    const qint64 period = qint64(1e9 / rate);
    while (row < std::min(timedRows, rows - 1)) {
        runEventsFor(int((qint64(row) * period - clock.nsecsElapsed()) / 1000000));
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
        ++row;
        step();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double fps = (frames - framesAtStart) / seconds;
    const long afterTimed = rssKb();

    // The rest of the grid (or of maxRows), one repeat per frame.
    int lastFrame = frames;
    while (row < std::min(rows - 1, maxRows)) {
        if (frames == lastFrame) {
            QEventLoop loop;
            QObject::connect(&scene.window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(2000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (frames == lastFrame) {
            std::fprintf(stderr, "no frame for 2 s at row %d (focus on %d)\n", row, focusedIndex());
            break;
        }
        lastFrame = frames;
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
        ++row;
        step();
    }
    send(QEvent::KeyRelease, false);
    settle(2000);
    const long after = rssKb();
    std::printf("{\"posters\": %d, \"rows\": %d, \"rate_hz\": %.0f, \"timed_rows\": %d, \"timed_s\": %.1f, "
                "\"fps\": %.1f, \"rows_missed\": %d, \"focused\": %d}\n",
                count, rows, rate, timedRows, seconds, fps, missed, focusedIndex());
    std::printf("{\"rss_before_mb\": %.1f, \"rss_after_timed_mb\": %.1f, \"rss_after_whole_grid_mb\": %.1f, "
                "\"growth_mb\": %.1f}\n",
                before / 1024.0, afterTimed / 1024.0, after / 1024.0, (after - before) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("KIVO_REMOTE_CONFIG_URL", "http://127.0.0.1:9/kivo-player/config.json");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kivo Player"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kivo"));
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || (args[1] != QLatin1String("switch") && args[1] != QLatin1String("walk"))) {
        std::fprintf(stderr, "usage: bench_browsing DIR switch [--reps N] | walk [--rate HZ] [--timed-rows N] [--max-rows N]\n");
        return 2;
    }
    auto option = [&args](const char* name, double fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toDouble() : fallback;
    };

    LocalProvider provider(args[0]);
    int status = 1;
    {
        AppState state;
        AppScope::install(&state);
        bool ok = false;
        QCoro::waitFor(loadInto(&state, provider.port(), &ok));
        if (ok) {
            ImageNetworkFactory images(home.filePath(QStringLiteral("cache")));
            QQmlEngine engine;
            engine.setNetworkAccessManagerFactory(&images);
            engine.addImportPath(QStringLiteral("qrc:/"));
            status = args[1] == QLatin1String("switch")
                         ? switchBench(state, engine, static_cast<int>(option("--reps", 100)))
                         : walkBench(engine, option("--rate", 25), static_cast<int>(option("--timed-rows", 500)),
                                     static_cast<int>(option("--max-rows", 1e9)));
        }
        QCoro::waitFor(state.flushed());
        AppScope::install(nullptr);
    }
    return status;
}
