// In-process parse timings of the playlist and guide parsers, to tell the parse
// itself from process start-up and first-touch memory in the whole-process
// comparisons of compare_wall.py.
//
//   kivo-parse-bench m3u FILE [RUNS]     parse the playlist file RUNS times (default 5)
//   kivo-parse-bench xmltv FILE [RUNS]   parse the guide file (plain or gzip) RUNS times
//
// Prints one JSON line per run: {"kind", "run", "ms", "items"}.
#include "data/iptv_client_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using kivo::IptvClientService;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || (args[1] != QLatin1String("m3u") && args[1] != QLatin1String("xmltv"))) {
        std::fprintf(stderr, "usage: kivo-parse-bench m3u|xmltv FILE [RUNS]\n");
        return 2;
    }
    const bool playlist = args[1] == QLatin1String("m3u");
    const int runs = args.size() > 3 ? args[3].toInt() : 5;
    for (int run = 1; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        qsizetype items = 0;
        if (playlist) {
            const kivo::CatalogSnapshot snapshot = IptvClientService::parseM3uFile(args[2]);
            items = snapshot.liveChannels.size() + snapshot.movies.size();
            for (const auto& series : snapshot.series) {
                for (const auto& season : series.seasons.seasons())
                    items += season.episodes.size();
            }
        } else {
            items = IptvClientService::parseXmltvFile(args[2]).programmeCount();
        }
        std::printf("{\"kind\": \"%s\", \"run\": %d, \"ms\": %lld, \"items\": %lld}\n", playlist ? "m3u" : "xmltv",
                    run, static_cast<long long>(timer.elapsed()), static_cast<long long>(items));
    }
    return 0;
}
