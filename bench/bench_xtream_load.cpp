// Loads the answers of gen_xtream.py through IptvClientService from a server on
// 127.0.0.1, with a 10 ms timer on the UI thread recording the longest gap between its
// ticks (see BENCHMARKS.md):
//   bench_xtream_load DIR [--chunked]
#include "data/iptv_client_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <httplib.h>
#include <map>
#include <thread>

using namespace kivo;

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QCoro::Task<void> loadOnce(IptvClientService* service, IptvProfile profile, double* longestGapMs,
                           QTimer* watchdog, int* status) {
    QElapsedTimer clock;
    clock.start();
    std::optional<CatalogSnapshot> snapshot;
    try {
        snapshot = co_await service->loadProfileCatalog(profile);
    } catch (const std::exception& failure) {
        // waitFor would lose an exception that left the coroutine.
        std::fprintf(stderr, "load failed: %s\n", failure.what());
        *status = 1;
        co_return;
    }
    const double loadMs = clock.nsecsElapsed() / 1e6;
    watchdog->stop();
    std::printf("{\"load_ms\": %.1f, \"longest_ui_tick_gap_ms\": %.1f, \"live\": %lld, \"movies\": %lld, "
                "\"series\": %lld, \"categories\": %lld}\n",
                loadMs, *longestGapMs, static_cast<long long>(snapshot->liveChannels.size()),
                static_cast<long long>(snapshot->movies.size()),
                static_cast<long long>(snapshot->series.size()),
                static_cast<long long>(snapshot->liveCategories.size() + snapshot->movieCategories.size() +
                                       snapshot->seriesCategories.size()));
    // Not part of the load, but it happens on the UI thread when a snapshot is replaced.
    clock.restart();
    snapshot.reset();
    std::printf("{\"release_ms\": %.1f}\n", clock.nsecsElapsed() / 1e6);
}

int load(const QString& dir, bool chunked) {
    std::map<std::string, std::string> answers;
    for (const char* name : {"player_api", "get_live_categories", "get_live_streams", "get_vod_categories",
                             "get_vod_streams", "get_series_categories", "get_series"}) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(file.fileName()));
            return 1;
        }
        answers[name] = file.readAll().toStdString();
    }
    httplib::Server server;
    server.Get(
        "/player_api.php", [&answers, chunked](const httplib::Request& request, httplib::Response& response) {
            const std::string action =
                request.has_param("action") ? request.get_param_value("action") : "player_api";
            const auto found = answers.find(action);
            if (found == answers.end()) {
                response.status = 404;
                return;
            }
            const std::string* body = &found->second;
            // With a parameter in the content type the server sends the body as it is:
            // cpp-httplib would otherwise brotli-compress 25 MB at its slowest setting.
            const char* type = "application/json; charset=UTF-8";
            if (!chunked) {
                response.set_content(*body, type);
                return;
            }
            // Like PHP behind nginx: no Content-Length, the body in pieces.
            response.set_chunked_content_provider(type, [body](size_t offset, httplib::DataSink& sink) {
                const size_t piece = std::min<size_t>(64 * 1024, body->size() - offset);
                sink.write(body->data() + offset, piece);
                if (offset + piece >= body->size())
                    sink.done();
                return true;
            });
        });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });

    int status = 0;
    {
        IptvClientService service;
        IptvProfile profile;
        profile.type = PlaylistProfileType::xtream;
        profile.serverUrl = QStringLiteral("127.0.0.1:%1").arg(port);
        profile.username = QStringLiteral("kivo_user");
        profile.password = QStringLiteral("S3cretPass");

        double longestGapMs = 0;
        double cpuInLongestGapMs = 0;
        double longestCpuBetweenTicksMs = 0;
        QElapsedTimer sinceTick;
        QTimer watchdog;
        watchdog.setTimerType(Qt::PreciseTimer);
        watchdog.setInterval(10);
        // A gap between ticks is either work on the UI thread or the thread waiting for a
        // core (2 cores shared with the workers, the server and the rest of the machine);
        // the thread's own CPU time between ticks tells the two apart.
        double cpuAtTick = threadCpuMs();
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6;
            const double cpu = threadCpuMs();
            if (gap > longestGapMs) {
                longestGapMs = gap;
                cpuInLongestGapMs = cpu - cpuAtTick;
            }
            longestCpuBetweenTicksMs = std::max(longestCpuBetweenTicksMs, cpu - cpuAtTick);
            cpuAtTick = cpu;
            sinceTick.restart();
        });
        sinceTick.start();
        watchdog.start();
        if (qEnvironmentVariableIsSet("KIVO_BENCH_IDLE")) {
            // The same watch with nothing loading: what the machine itself costs.
            QEventLoop idle;
            QTimer::singleShot(3000, &idle, &QEventLoop::quit);
            idle.exec();
            std::printf(
                "{\"idle_longest_ui_tick_gap_ms\": %.1f, \"idle_longest_ui_cpu_between_ticks_ms\": %.1f}\n",
                longestGapMs, longestCpuBetweenTicksMs);
            longestGapMs = cpuInLongestGapMs = longestCpuBetweenTicksMs = 0;
        }
        QCoro::waitFor(loadOnce(&service, profile, &longestGapMs, &watchdog, &status));
        std::printf("{\"ui_cpu_in_longest_gap_ms\": %.1f, \"longest_ui_cpu_between_ticks_ms\": %.1f}\n",
                    cpuInLongestGapMs, longestCpuBetweenTicksMs);
    }
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.stop();
    serving.join();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_xtream_load DIR [--chunked]\n");
        return 2;
    }
    return load(args[0], args.contains(QStringLiteral("--chunked")));
}
