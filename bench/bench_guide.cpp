// The TV guide grid over a large guide: the UI-thread work of opening it, one step, a
// page and a day jump (the controller, its navigation and the tile models of the rows a
// 1080p window shows), a held Down through every channel and a held Right through every
// day, the heap before and after walking the whole grid; and, on the same guide, the Live
// TV page's guide panel following the focus down the channels. See BENCHMARKS.md:
//   bench_guide [CHANNELS DAYS]          a made guide (default 6000 x 7, about 1.1 M programmes)
//   bench_guide --xmltv FILE CHANNELS    a guide file (gen_xmltv.py) as the parser keeps it
//   bench_guide --window [CHANNELS DAYS] [--rate HZ] [--timed N]
//     In a real window (run under Xvfb at 1920 x 1080): Down held at HZ (25, X11's
//     auto-repeat) for N steps, then Right for up to 150, counting the window's frames and
//     the steps the focus missed; then Down through every channel and Right through every
//     day as fast as the frames come, and the memory (RSS) before and after.
#include "data/xmltv_parser.h"
#include "page_scene.h"
#include "screens/guide/guide_controller.h"
#include "screens/guide/guide_row_tiles_model.h"
#include "screens/live/live_controller.h"
#include "state/app_scope.h"
#include "state/app_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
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
#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

using namespace kivo;

namespace {

double heapMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Programmes of 5 minutes to 3 hours, a gap now and then, one channel in fifty with no
// guide, every channel from a day before today to DAYS - 1 after it.
EpgGuide madeGuide(int channels, int days, qint64& programmes) {
    std::mt19937 random(42);
    const qint64 start = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 end = start + qint64(days) * 86'400'000;
    static const std::array<int, 9> minutes{5, 10, 15, 30, 30, 30, 60, 90, 180};
    QHash<qint64, QDateTime> times; // as the parser does: one local time per distinct moment
    const auto timeOf = [&times](qint64 ms) {
        auto found = times.constFind(ms);
        if (found == times.cend())
            found = times.insert(ms, QDateTime::fromMSecsSinceEpoch(ms));
        return *found;
    };
    EpgGuide guide;
    programmes = 0;
    for (int c = 0; c < channels; ++c) {
        if (c % 50 == 7)
            continue;
        QList<EpgProgramItem>& list = guide.programmesFor(QStringLiteral("ch%1.tv").arg(c));
        qint64 t = start;
        while (t < end) {
            const qint64 length = qint64(minutes[random() % minutes.size()]) * 60'000;
            if (random() % 40 == 0) { // a gap
                t += length;
                continue;
            }
            list.append({QStringLiteral("Programme %1 of channel %2").arg(list.size()).arg(c), timeOf(t),
                         timeOf(t + length)});
            t += length;
            ++programmes;
        }
    }
    guide.sortEachByStart(); // as the parser leaves a guide
    return guide;
}

EpgGuide parsedGuide(const QString& path, qint64& programmes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    XmltvParser parser;
    while (!file.atEnd())
        parser.feed(file.read(1 << 20));
    EpgGuide guide = parser.finish();
    programmes = guide.programmeCount();
    return guide;
}

struct Figures {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double median() {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double worst() { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double total() const {
        double sum = 0;
        for (double v : ms)
            sum += v;
        return sum;
    }
};

// The tile models of the rows a 1920 x 1080 window shows (rows of 64 of 720 logical
// pixels: 9 rows and the one coming into sight), as the view's row delegates hold them.
struct VisibleRows {
    static constexpr int count = 10;
    GuideController& controller;
    std::vector<std::unique_ptr<GuideRowTilesModel>> models;
    explicit VisibleRows(GuideController& c) : controller(c) {
        for (int i = 0; i < count; ++i) {
            models.push_back(std::make_unique<GuideRowTilesModel>());
            models.back()->setController(&controller);
        }
        QObject::connect(&controller, &GuideController::viewChanged, &controller, [this] { follow(); });
        follow();
    }
    // A list view reuses the delegate of the row that left sight for the one that came.
    void follow() {
        const int top = controller.topRow();
        for (int i = 0; i < count; ++i) {
            const int row = top + i;
            models[size_t(row % count)]->setRow(row);
        }
    }
    int tiles() const {
        int n = 0;
        for (const auto& m : models)
            n += m->rowCount();
        return n;
    }
};

double timed(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

CatalogSnapshot catalogueOf(int channels, const QString& xmltv, EpgGuide guide) {
    CatalogSnapshot catalog;
    const QStringList ids = guide.channelIds();
    for (int c = 0; c < channels; ++c) {
        const QString id = xmltv.isEmpty() ? QStringLiteral("ch%1.tv").arg(c) : ids.value(c);
        catalog.liveChannels.append({.streamId = QString::number(c + 1),
                                     .name = QStringLiteral("Channel %1").arg(c + 1),
                                     .categoryId = QString::number(c % 20),
                                     .streamUrl = QStringLiteral("http://127.0.0.1:9/live/%1").arg(c + 1),
                                     .epgChannelId = id});
    }
    for (int k = 0; k < 20; ++k)
        catalog.liveCategories.append(
            {.categoryId = QString::number(k), .categoryName = QStringLiteral("Cat %1").arg(k)});
    catalog.guide = std::move(guide);
    return catalog;
}

struct Held {
    int steps = 0;
    int missed = 0;
    double fps = 0;
    double seconds = 0;
};

int windowBench(int channels, int days, double rate, int timed) {
    qint64 programmes = 0;
    AppState state;
    AppScope::install(&state);
    state.catalogState()->setCatalog(catalogueOf(channels, {}, madeGuide(channels, days, programmes)));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    bench::Scene scene(engine, QStringLiteral("Guide/GuidePage.qml"), {}, {1920, 1080});
    QQuickWindow& window = scene.window;
    bench::runEventsFor(1500);
    QQuickItem* page = scene.page();
    QQuickItem* grid = bench::findItem(page, QStringLiteral("guideGrid"));
    auto* controller = page ? page->property("controller").value<GuideController*>() : nullptr;
    if (!grid || !controller) {
        std::fprintf(stderr, "no grid\n");
        return 1;
    }
    grid->forceActiveFocus();
    bench::runEventsFor(1000);
    const long before = bench::rssKb();

    int frames = 0;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; }, Qt::DirectConnection);
    const auto send = [&window](Qt::Key key, QEvent::Type type, bool repeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&window, &event);
    };
    // One key held at the auto-repeat rate (X11 sends each repeat as a release and a
    // press) for `count` steps, or as fast as the frames come; a step counts as missed
    // when the focus did not move one row down (Down) or on to the next tile (Right).
    const auto hold = [&](Qt::Key key, int count, bool paced) {
        Held held;
        const auto position = [&] {
            return key == Qt::Key_Down ? double(controller->focusRow()) : controller->focusStartMs();
        };
        send(key, QEvent::KeyPress, false); // the press moves once, then the repeats
        double at = position();
        QElapsedTimer clock;
        clock.start();
        const int framesAtStart = frames;
        const qint64 period = qint64(1e9 / rate);
        int lastFrame = frames;
        while (held.steps < count) {
            if (paced) {
                bench::runEventsFor(int((qint64(held.steps + 1) * period - clock.nsecsElapsed()) / 1000000));
            } else {
                // The next repeat once a frame has shown the last one.
                for (int waits = 0; frames == lastFrame && waits < 20; ++waits) {
                    QEventLoop loop;
                    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit,
                                     Qt::QueuedConnection);
                    QTimer::singleShot(100, &loop, &QEventLoop::quit);
                    loop.exec();
                }
                lastFrame = frames;
            }
            send(key, QEvent::KeyRelease, true);
            send(key, QEvent::KeyPress, true);
            const double now = position();
            const bool moved = key == Qt::Key_Down ? now == at + 1 : now > at;
            at = now;
            if (!moved && !paced)
                break; // the end of the guide
            held.missed += moved ? 0 : 1;
            ++held.steps;
        }
        send(key, QEvent::KeyRelease, false);
        held.seconds = double(clock.nsecsElapsed()) / 1e9;
        held.fps = (frames - framesAtStart) / held.seconds;
        bench::runEventsFor(300);
        return held;
    };
    const Held down = hold(Qt::Key_Down, timed, true);
    const Held right = hold(Qt::Key_Right, std::min(timed, 150), true);
    const Held allDown = hold(Qt::Key_Down, channels, false);
    // Right from the guide's first moment to its last.
    for (int day = 0; day <= days; ++day)
        controller->remoteKey(RemoteKey::Rewind, KeyPhase::Press);
    while (controller->remoteKey(RemoteKey::Left, KeyPhase::Press)) {
    }
    bench::runEventsFor(300);
    const Held allRight = hold(Qt::Key_Right, 100000, false);
    bench::runEventsFor(1500);
    const long after = bench::rssKb();
    std::printf("{\"channels\": %d, \"programmes\": %lld, \"rate_hz\": %.0f,\n"
                " \"held_down\": {\"steps\": %d, \"fps\": %.1f, \"missed\": %d},\n"
                " \"held_right\": {\"steps\": %d, \"fps\": %.1f, \"missed\": %d},\n"
                " \"every_channel\": {\"steps\": %d, \"seconds\": %.1f, \"fps\": %.1f},\n"
                " \"every_day\": {\"steps\": %d, \"seconds\": %.1f, \"fps\": %.1f},\n"
                " \"rss_mb\": {\"before\": %.1f, \"after\": %.1f, \"growth\": %.1f}}\n",
                channels, static_cast<long long>(programmes), rate, down.steps, down.fps, down.missed,
                right.steps, right.fps, right.missed, allDown.steps, allDown.seconds, allDown.fps,
                allRight.steps, allRight.seconds, allRight.fps, before / 1024.0, after / 1024.0,
                (after - before) / 1024.0);
    AppScope::install(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && QByteArray(argv[1]) == "--window") {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        QGuiApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        const QStringList args = app.arguments().mid(2);
        const auto option = [&args](const char* name, double fallback) {
            const qsizetype at = args.indexOf(QLatin1String(name));
            return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toDouble() : fallback;
        };
        const bool sized = args.size() >= 2 && !args.at(0).startsWith(QLatin1String("--"));
        return windowBench(sized ? args.at(0).toInt() : 6000, sized ? args.at(1).toInt() : 7,
                           option("--rate", 25), int(option("--timed", 300)));
    }
    QCoreApplication app(argc, argv);
    int channels = 6000;
    int days = 7;
    QString xmltv;
    if (argc >= 3 && QByteArray(argv[1]) == "--xmltv") {
        xmltv = QString::fromLocal8Bit(argv[2]);
        channels = argc >= 4 ? std::atoi(argv[3]) : 6000;
    } else if (argc >= 3) {
        channels = std::atoi(argv[1]);
        days = std::atoi(argv[2]);
    }

    const double heapStart = heapMegabytes();
    qint64 programmes = 0;
    QElapsedTimer loadClock;
    loadClock.start();
    EpgGuide guide = xmltv.isEmpty() ? madeGuide(channels, days, programmes) : parsedGuide(xmltv, programmes);
    const double loadMs = double(loadClock.elapsed());
    CatalogSnapshot catalog = catalogueOf(channels, xmltv, std::move(guide));
    AppState state;
    state.catalogState()->setCatalog(catalog);
    catalog = {};
    const double heapLoaded = heapMegabytes();

    // Opening: the rows of "All channels" over the guide, its span, the focus on now and
    // the tiles of the rows in sight.
    GuideController controller;
    std::unique_ptr<VisibleRows> visible;
    const double openMs = timed([&] {
        controller.setState(&state);
        controller.setWindow(9, 2.0 * 3600 * 1000);
        visible = std::make_unique<VisibleRows>(controller);
    });
    const double categoryMs = timed([&] { controller.pickCategory(5); });
    const double backToAllMs = timed([&] { controller.pickCategory(GuideController::allChannelsEntry); });
    const double heapOpened = heapMegabytes();

    const auto key = [&](RemoteKey k) { return timed([&] { controller.remoteKey(k, KeyPhase::Repeat); }); };
    Figures down, up, right, left, page, day;
    for (int i = 0; i < 400; ++i)
        down.add(key(RemoteKey::Down));
    for (int i = 0; i < 400; ++i)
        up.add(key(RemoteKey::Up));
    for (int i = 0; i < 200; ++i)
        right.add(key(RemoteKey::Right));
    for (int i = 0; i < 200; ++i)
        left.add(key(RemoteKey::Left));
    for (int i = 0; i < 100; ++i)
        page.add(key(i % 2 ? RemoteKey::ChannelUp : RemoteKey::ChannelDown));
    for (int i = 0; i < 20; ++i)
        day.add(key(i % 4 < 2 ? RemoteKey::FastForward : RemoteKey::Rewind));

    // Held Down through every channel, then held Right through every day on the last.
    Figures heldDown, heldRight;
    controller.remoteKey(RemoteKey::Play, KeyPhase::Press);
    int steps = 0;
    while (controller.focusRow() + 1 < controller.rowCount()) {
        heldDown.add(key(RemoteKey::Down));
        ++steps;
    }
    const int downSteps = steps;
    // From the guide's first moment to its last.
    while (controller.remoteKey(RemoteKey::Left, KeyPhase::Repeat)) {
    }
    steps = 0;
    for (;;) {
        const double before = controller.focusStartMs();
        const double ms = key(RemoteKey::Right);
        if (controller.focusStartMs() == before)
            break;
        heldRight.add(ms);
        ++steps;
    }
    const int rightSteps = steps;
    const double heapWalked = heapMegabytes();

    // The Live TV page's guide panel on the same guide: the panel follows the focus down
    // the channel list (each step finds the channel's next six programmes).
    LiveController live;
    const double liveOpenMs = timed([&] { live.setState(&state); });
    Figures liveDown;
    for (int row = 0; row < channels; ++row)
        liveDown.add(timed([&] { live.focusChannel(row); }));
    const double heapLive = heapMegabytes();

    std::printf(
        "{\"channels\": %d, \"programmes\": %lld, \"guide_build_ms\": %.0f, \"heap_mb\": {\"start\": %.1f, "
        "\"guide_loaded\": %.1f, \"grid_opened\": %.1f, \"grid_walked\": %.1f, \"live_walked\": %.1f},\n",
        channels, static_cast<long long>(programmes), loadMs, heapStart, heapLoaded, heapOpened, heapWalked,
        heapLive);
    std::printf(" \"grid\": {\"open_ms\": %.2f, \"category_ms\": %.2f, \"all_channels_ms\": %.2f, "
                "\"visible_tiles\": %d,\n",
                openMs, categoryMs, backToAllMs, visible->tiles());
    std::printf("  \"down_ms\": [%.3f, %.3f], \"up_ms\": [%.3f, %.3f], \"right_ms\": [%.3f, %.3f], "
                "\"left_ms\": [%.3f, %.3f], \"page_ms\": [%.3f, %.3f], \"day_ms\": [%.3f, %.3f],\n",
                down.median(), down.worst(), up.median(), up.worst(), right.median(), right.worst(),
                left.median(), left.worst(), page.median(), page.worst(), day.median(), day.worst());
    std::printf(
        "  \"held_down\": {\"steps\": %d, \"median_ms\": %.3f, \"worst_ms\": %.3f, \"total_ms\": %.0f},\n",
        downSteps, heldDown.median(), heldDown.worst(), heldDown.total());
    std::printf(
        "  \"held_right\": {\"steps\": %d, \"median_ms\": %.3f, \"worst_ms\": %.3f, \"total_ms\": %.0f}},\n",
        rightSteps, heldRight.median(), heldRight.worst(), heldRight.total());
    std::printf(" \"live_panel\": {\"open_ms\": %.2f, \"down_median_ms\": %.3f, \"down_worst_ms\": %.3f, "
                "\"down_total_ms\": %.0f}}\n",
                liveOpenMs, liveDown.median(), liveDown.worst(), liveDown.total());
    return 0;
}
