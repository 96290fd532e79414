// Typing into the Search page over a large catalogue: the UI-thread work of one
// keystroke (matching every channel, movie and series name and updating the three rows
// of matches), see BENCHMARKS.md:
//   bench_search DIR        (DIR made by gen_xtream.py; only the names are read)
#include "screens/search/search_controller.h"
#include "state/app_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

using namespace kivo;

namespace {

QJsonArray readArray(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    return QJsonDocument::fromJson(file.readAll()).array();
}

CatalogSnapshot namesOnly(const QString& dir) {
    CatalogSnapshot catalog;
    int id = 0;
    for (const QJsonValue& value : readArray(dir + "/get_live_streams.json"))
        catalog.liveChannels.append({.streamId = QString::number(++id), .name = value["name"].toString()});
    for (const QJsonValue& value : readArray(dir + "/get_vod_streams.json"))
        catalog.movies.append({.streamId = QString::number(++id), .name = value["name"].toString()});
    for (const QJsonValue& value : readArray(dir + "/get_series.json"))
        catalog.series.append({.seriesId = QString::number(++id), .name = value["name"].toString()});
    return catalog;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_search DIR\n");
        return 2;
    }
    AppState state;
    state.catalogState()->setCatalog(namesOnly(QString::fromLocal8Bit(argv[1])));
    const CatalogSnapshot& catalog = state.catalogState()->catalog();

    SearchController search;
    QElapsedTimer clock;
    clock.start();
    search.setState(&state);
    const double firstMs = clock.nsecsElapsed() / 1e6;

    // Words that match often, rarely and never: a never-matching query reads every name.
    const QStringList typed{"mirror", "road hd", "xqzj", "s0"};
    QList<double> keystrokes;
    for (int round = 0; round < 100; ++round) {
        for (const QString& word : typed) {
            for (int length = 1; length <= word.size(); ++length) {
                clock.restart();
                search.setText(word.left(length));
                keystrokes.append(clock.nsecsElapsed() / 1e6);
            }
            search.setText(QString());
        }
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    std::printf("{\"names\": %lld, \"index_ms\": %.1f, \"keystrokes\": %lld, \"median_ms\": %.2f, "
                "\"p99_ms\": %.2f, \"worst_ms\": %.2f}\n",
                static_cast<long long>(catalog.liveChannels.size() + catalog.movies.size() + catalog.series.size()),
                firstMs, static_cast<long long>(keystrokes.size()), keystrokes.at(keystrokes.size() / 2),
                keystrokes.at(keystrokes.size() * 99 / 100), keystrokes.last());
    return 0;
}
