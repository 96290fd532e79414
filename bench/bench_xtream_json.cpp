// Xtream catalogue benchmarks (see BENCHMARKS.md):
//   bench_xtream_json decode FILE [--check] [--kind movies|live|series]
//       decode and assemble a get_vod_streams answer into movie records, as the
//       catalogue load does on its worker thread; --check also builds the same records
//       through QJsonDocument and compares them (movies only). --kind reads a
//       get_live_streams or get_series answer into its records instead.
//       Run under `taskset -c 0` to read a large answer on one thread.
#include "data/json_reader.h"
#include "data/xtream_assembly.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

using namespace kivo;

namespace {

const xtream::AddressParts benchParts{QStringLiteral("http://line.provider.example:8080"),
                                      QStringLiteral("kivo_user"), QStringLiteral("S3cretPass")};

// The same records built the plain way, to check the streaming reader against.
QList<VodMovieItem> moviesThroughQJsonDocument(const QByteArray& bytes) {
    QList<VodMovieItem> items;
    const QJsonValue decoded = decodeJson(bytes);
    for (const QJsonValue& value : decoded.toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject o = value.toObject();
        const JsonText id = jsonText(o.value(QLatin1StringView("stream_id")));
        if (!id || id->isEmpty())
            continue;
        VodMovieItem item;
        item.streamId = *id;
        item.categoryId =
            jsonText(o.value(QLatin1StringView("category_id"))).value_or(QStringLiteral("uncat"));
        item.name = jsonText(o.value(QLatin1StringView("name"))).value_or(QStringLiteral("Movie ") + *id);
        item.posterUrl = jsonText(o.value(QLatin1StringView("stream_icon"))).value_or(QString());
        item.rating = jsonText(o.value(QLatin1StringView("rating"))).value_or(QString());
        item.streamUrl = benchParts.movieStream(
            *id, jsonText(o.value(QLatin1StringView("container_extension"))).value_or(QStringLiteral("mp4")));
        items.append(item);
    }
    return items;
}

int decode(const QString& path, bool check, const QString& kind) {
    if (check && kind != QLatin1String("movies")) {
        std::fprintf(stderr, "--check compares movie records only\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    // The bytes stay in the page cache; the catalogue load gets them from the network.
    const uchar* mapped = file.map(0, file.size());
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size());
    const double readMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    qsizetype items = 0;
    bool isList = false;
    QList<VodMovieItem> movies;
    if (kind == QLatin1String("live")) {
        const auto answer = xtream::assembleLive(std::nullopt, bytes, benchParts);
        items = answer.items.size();
        isList = answer.isList;
    } else if (kind == QLatin1String("series")) {
        const auto answer = xtream::assembleSeries(std::nullopt, bytes, benchParts);
        items = answer.items.size();
        isList = answer.isList;
    } else {
        auto answer = xtream::assembleMovies(std::nullopt, bytes, benchParts);
        items = answer.items.size();
        isList = answer.isList;
        movies = std::move(answer.items);
    }
    const double decodeMs = clock.nsecsElapsed() / 1e6;
    std::printf("{\"lib\": \"kivo JsonListReader\", \"read_ms\": %.1f, \"decode_ms\": %.1f, \"items\": %lld, "
                "\"list\": %s}\n",
                readMs, decodeMs, static_cast<long long>(items), isList ? "true" : "false");
    if (!check) {
        // Like kivo-cli, leave without freeing the records one by one: the system takes
        // the memory back whole (and Node does not free its heap either).
        std::fflush(stdout);
        std::_Exit(isList ? 0 : 1);
    }
    clock.restart();
    const QList<VodMovieItem> reference = moviesThroughQJsonDocument(bytes);
    const double referenceMs = clock.nsecsElapsed() / 1e6;
    const bool same = reference == movies;
    std::printf("{\"lib\": \"QJsonDocument\", \"decode_ms\": %.1f, \"items\": %lld, \"same_records\": %s}\n",
                referenceMs, static_cast<long long>(reference.size()), same ? "true" : "false");
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const qsizetype kindAt = args.indexOf(QLatin1String("--kind"));
    const QString kind = kindAt >= 0 ? args.value(kindAt + 1) : QStringLiteral("movies");
    if (args.size() >= 2 && args[0] == QLatin1String("decode"))
        return decode(args[1], args.contains(QStringLiteral("--check")), kind);
    std::fprintf(stderr, "usage: bench_xtream_json decode FILE [--check] [--kind movies|live|series]\n");
    return 2;
}
