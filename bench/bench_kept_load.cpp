// The kept catalogue of the large generated account (gen_xtream.py: 30 000 channels,
// 60 000 movies, 15 000 series), see BENCHMARKS.md:
//   bench_kept_load DIR decode [--reps N]
//     In one process: the account's answers decoded from their JSON into records (as the
//     catalogue load does on its workers, here one kind after the other on one thread)
//     against the same records read back from the kept file; the file's writing too,
//     and the memory the records' texts take either way.
//   bench_kept_load DIR start [--reps N]
//     In a real window (run under Xvfb): the time from the program's start to the first
//     frame of the shell, for a profile with nothing kept (the empty shell) and for one
//     whose kept catalogue is the account's; each start is a fresh process, the provider
//     does not answer (port 9), medians of N.
#include "data/xtream_assembly.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/kept/kept_buffer.h"
#include "state/kept/kept_store.h"
#include "state/local_cache_db.h"
#include "state/preferences.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <malloc.h>

using namespace kivo;

namespace {

QElapsedTimer sinceStart;

QByteArray readFile(const QString& dir, const char* name) {
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s/%s\n", qPrintable(dir), name);
        std::exit(2);
    }
    return file.readAll();
}

struct Answers {
    QByteArray liveCategories, live, movieCategories, movies, seriesCategories, series;
};

Answers readAnswers(const QString& dir) {
    return {readFile(dir, "get_live_categories.json"),   readFile(dir, "get_live_streams.json"),
            readFile(dir, "get_vod_categories.json"),    readFile(dir, "get_vod_streams.json"),
            readFile(dir, "get_series_categories.json"), readFile(dir, "get_series.json")};
}

const IptvProfile benchProfile{.id = QStringLiteral("1734000000000"),
                               .name = QStringLiteral("Bench"),
                               .serverUrl = QStringLiteral("http://127.0.0.1:9"),
                               .username = QStringLiteral("kivo_user"),
                               .password = QStringLiteral("S3cretPass")};

CatalogSnapshot decode(const Answers& answers) {
    const auto parts = xtream::AddressParts::of(benchProfile);
    auto live = xtream::assembleLive(answers.liveCategories, answers.live, parts);
    auto movies = xtream::assembleMovies(answers.movieCategories, answers.movies, parts);
    auto series = xtream::assembleSeries(answers.seriesCategories, answers.series, parts);
    return CatalogSnapshot{.liveCategories = std::move(live.categories),
                           .movieCategories = std::move(movies.categories),
                           .seriesCategories = std::move(series.categories),
                           .liveChannels = std::move(live.items),
                           .movies = std::move(movies.items),
                           .series = std::move(series.items)};
}

// Bytes the heap hands out now (small blocks and large mapped ones): measured before and
// after building a catalogue, the memory that catalogue takes, records and texts.
double heapMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / 1e6;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

int decodeBench(const QString& dir, int reps) {
    const Answers answers = readAnswers(dir);
    QTemporaryDir folder;
    const kept::KeptStore store(folder.filePath(QStringLiteral("kept")));
    QList<double> fromJson, fromKept, writes;
    CatalogSnapshot reference;
    double jsonText = 0, keptText = 0, frameMs = 0;
    for (int rep = 0; rep < reps; ++rep) {
        QElapsedTimer clock;
        double heapBefore = heapMegabytes();
        clock.start();
        CatalogSnapshot decoded = decode(answers);
        fromJson.append(clock.nsecsElapsed() / 1e6);
        if (rep == 0) {
            jsonText = heapMegabytes() - heapBefore;
            clock.start();
            if (!store.saveCatalog(benchProfile.id, decoded, QDateTime::currentDateTime()))
                return 1;
            writes.append(clock.nsecsElapsed() / 1e6);
            reference = decoded;
        }
        if (rep == 0) {
            // The frame's share: reading the file into memory of the process's own and
            // checking its checksum.
            clock.start();
            const std::unique_ptr<kept::KeptBuffer> buffer =
                kept::KeptBuffer::read(store.pathOf(benchProfile.id, kept::Kind::catalog));
            const bool framed = buffer && kept::unframe(QByteArrayView(buffer->data(), buffer->size()),
                                                        kept::Kind::catalog, benchProfile.id)
                                              .has_value();
            frameMs = clock.nsecsElapsed() / 1e6;
            if (!framed)
                return 1;
        }
        {
            heapBefore = heapMegabytes();
            clock.start();
            const auto kept = store.loadCatalog(benchProfile.id);
            fromKept.append(clock.nsecsElapsed() / 1e6);
            const double keptHeap = heapMegabytes() - heapBefore;
            if (!kept || !(kept->catalog == reference)) {
                std::fprintf(stderr, "the kept catalogue differs from the decoded one\n");
                return 1;
            }
            if (rep == 0)
                keptText = keptHeap;
        }
        // The buffer this catalogue was read into is freed now, off the clock, as the
        // decoded catalogues are freed off the clock: the next load times only itself.
        kept::releaseUnused();
    }
    const qint64 fileBytes = QFile(store.pathOf(benchProfile.id, kept::Kind::catalog)).size();
    std::printf("{\"channels\": %lld, \"movies\": %lld, \"series\": %lld, \"reps\": %d, \"file_mb\": %.1f}\n",
                qlonglong(reference.liveChannels.size()), qlonglong(reference.movies.size()),
                qlonglong(reference.series.size()), reps, fileBytes / 1e6);
    std::printf(
        "{\"json_decode_ms\": {\"first\": %.0f, \"median\": %.0f}, \"kept_load_ms\": {\"first\": %.0f, "
        "\"median\": %.0f}, \"kept_write_ms\": %.0f, \"ratio_median\": %.1f, \"ratio_first\": %.1f}\n",
        fromJson.first(), median(fromJson), fromKept.first(), median(fromKept), writes.first(),
        median(fromJson) / median(fromKept), fromJson.first() / fromKept.first());
    std::printf("{\"heap_mb_decoded\": %.1f, \"heap_mb_kept\": %.1f, \"read_and_checksum_ms\": %.0f}\n",
                jsonText, keptText, frameMs);
    return 0;
}

// One start of the player's own path (database, preferences, kept catalogue, the QML
// shell) in this process; prints the milliseconds to the shell's first frame, or with
// `rows` to its first frame with the kept channels in the models.
int firstFrame(int argc, char** argv, bool withRows) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kivo Player"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kivo"));
    std::setlocale(LC_NUMERIC, "C");
    AppState state;
    AppScope::install(&state);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QTimer::singleShot(0, &state, &AppState::start);
    engine.load(QUrl(QStringLiteral("qrc:/Kivo/App/Main.qml")));
    auto* window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return 1;
    int rows = -1;
    double readyMs = 0;
    QObject::connect(&state, &AppState::readyChanged, &app,
                     [&readyMs] { readyMs = sinceStart.nsecsElapsed() / 1e6; });
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&state, &rows, &readyMs, withRows] {
        if (state.rootScreen() != AppState::RootScreen::Shell || rows >= 0 ||
            (withRows && state.catalogState()->liveChannelCount() == 0))
            return;
        rows = state.catalogState()->liveChannelCount();
        std::printf("%.1f %d %.1f\n", sinceStart.nsecsElapsed() / 1e6, rows, readyMs);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(3); });
    const int code = app.exec();
    AppScope::install(nullptr);
    return code;
}

void prepareHome(const QString& home, const CatalogSnapshot* kept) {
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    LocalCacheDb db;
    db.init();
    db.saveProfile(benchProfile);
    Preferences().setText(Preferences::activeProfileKey, benchProfile.id);
    if (kept)
        kept::KeptStore().saveCatalog(benchProfile.id, *kept, QDateTime::currentDateTime());
}

int startBench(int argc, char** argv, const QString& dir, int reps) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kivo Player"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kivo"));
    qputenv("KIVO_REMOTE_CONFIG_URL", "http://127.0.0.1:9/kivo-player/config.json");
    QTemporaryDir emptyHome, keptHome;
    const CatalogSnapshot catalogue = decode(readAnswers(dir));
    prepareHome(emptyHome.path(), nullptr);
    prepareHome(keptHome.path(), &catalogue);
    QList<double> empty, kept, emptyReady, keptReady;
    int keptRows = 0;
    for (int rep = 0; rep < 2 * reps + 2; ++rep) {
        const bool withKept = rep % 2 == 1;
        const QString home = withKept ? keptHome.path() : emptyHome.path();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--first-frame"), withKept ? QStringLiteral("rows") : QStringLiteral("shell")});
        if (!child.waitForFinished(90000) || child.exitCode() != 0) {
            std::fprintf(stderr, "a start failed: %s\n", child.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (rep < 2)
            continue; // the first pair warms the page cache and the QML disk cache
        (withKept ? kept : empty).append(fields.value(0).toDouble());
        (withKept ? keptReady : emptyReady).append(fields.value(2).toDouble());
        if (withKept)
            keptRows = fields.value(1).toInt();
    }
    std::printf("{\"reps\": %d, \"empty_shell_ms\": %.0f, \"kept_shell_ms\": %.0f, \"kept_rows\": %d, "
                "\"ratio\": %.2f, \"empty_ready_ms\": %.0f, \"kept_ready_ms\": %.0f}\n",
                reps, median(empty), median(kept), keptRows, median(kept) / median(empty), median(emptyReady),
                median(keptReady));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    sinceStart.start();
    if (argc == 3 && qstrcmp(argv[1], "--first-frame") == 0)
        return firstFrame(argc, argv, qstrcmp(argv[2], "rows") == 0);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_kept_load DIR decode|start [--reps N]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QByteArray mode = argv[2];
    const int reps = argc >= 5 && qstrcmp(argv[3], "--reps") == 0 ? std::max(1, atoi(argv[4])) : 5;
    if (mode == "start")
        return startBench(argc, argv, dir, reps);
    QCoreApplication app(argc, argv);
    return decodeBench(dir, reps);
}
