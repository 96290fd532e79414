// Xtream catalogue benchmarks (see BENCHMARKS.md):
//   bench_xtream_json decode FILE [--check] [--kind movies|live|series]
//       [--reader shipped|simdjson|simdjson-plain] [--padded]
//       decode and assemble a get_vod_streams answer into movie records, as the
//       catalogue load does on its worker thread; --check also builds the same records
//       through QJsonDocument and compares them (movies only). --kind reads a
//       get_live_streams or get_series answer into its records instead.
//       Run under `taskset -c 0` to read a large answer on one thread.
//       Measurement only: --reader simdjson reads the list through simdjson's On-Demand
//       API with every value checked and decoded as the shipped reader does;
//       simdjson-plain takes simdjson's own texts and skips what it does not read
//       unchecked (the fastest use of it, not the same results). --padded reads from a
//       heap copy with room after the bytes, so simdjson needs no copy of its own.
//   bench_xtream_json same DIR...
//       Measurement only: every file in the folders (the fuzz seeds), and 300 000 random
//       edits of them, read by the shipped reader and by --reader simdjson; counts where
//       the results differ and why.
#include "data/json_reader.h"
#include "data/xtream_assembly.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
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

int decode(const QString& path, bool check, const QString& kind, const QString& readerName, bool padded) {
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
    // With --padded the answer is in memory with room after it, as simdjson reads it in
    // place; otherwise simdjson copies it into a padded buffer of its own.
    QByteArray heapCopy;
    if (padded) {
        heapCopy.reserve(bytes.size() + 64);
        heapCopy.append(bytes);
    }
    const QByteArray& input = padded ? heapCopy : bytes;
    const double readMs = clock.nsecsElapsed() / 1e6;
    measuredCopy = !padded;
    measuredReader = readerName == QLatin1String("simdjson")         ? MeasuredReader::simdjsonChecked
                     : readerName == QLatin1String("simdjson-plain") ? MeasuredReader::simdjsonPlain
                                                                     : MeasuredReader::shipped;
    clock.restart();
    qsizetype items = 0;
    bool isList = false;
    QList<VodMovieItem> movies;
    if (kind == QLatin1String("live")) {
        const auto answer = xtream::assembleLive(std::nullopt, input, benchParts);
        items = answer.items.size();
        isList = answer.isList;
    } else if (kind == QLatin1String("series")) {
        const auto answer = xtream::assembleSeries(std::nullopt, input, benchParts);
        items = answer.items.size();
        isList = answer.isList;
    } else {
        auto answer = xtream::assembleMovies(std::nullopt, input, benchParts);
        items = answer.items.size();
        isList = answer.isList;
        movies = std::move(answer.items);
    }
    const double decodeMs = clock.nsecsElapsed() / 1e6;
    std::printf("{\"lib\": \"%s\", \"read_ms\": %.1f, \"decode_ms\": %.1f, \"items\": %lld, "
                "\"list\": %s}\n",
                measuredReader == MeasuredReader::shipped ? "kivo JsonListReader" : qPrintable(readerName),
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

// Counts of the comparison of the two readers (bench_xtream_json same).
struct Differences {
    long same = 0;
    long malformedUtf8 = 0;
    long controlCharacter = 0;
    long other = 0;
};

bool hasRawControlCharacterInText(const QByteArray& bytes) {
    bool inText = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inText && c == '\\')
            ++i;
        else if (c == '"')
            inText = !inText;
        else if (inText && static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

void compareReaders(const QByteArray& bytes, const QString& name, Differences& counts, bool show) {
    using Rows = QList<QList<JsonText>>;
    const QList<QByteArray> keys{"stream_id", "name", "category_id", "rating", "added", "a", "b"};
    Rows shippedRows;
    Rows simdRows;
    JsonListReader shipped(keys);
    JsonListReader simd(keys);
    const auto shippedResult = shipped.read(
        bytes, [&](JsonListReader::Fields f) { shippedRows.append(QList<JsonText>(f.begin(), f.end())); });
    const auto simdResult = simd.readWithSimdjson(
        bytes, [&](JsonListReader::Fields f) { simdRows.append(QList<JsonText>(f.begin(), f.end())); }, true,
        true);
    using Result = JsonListReader::Result;
    if (shippedResult == simdResult && (shippedResult != Result::list || shippedRows == simdRows)) {
        ++counts.same;
        return;
    }
    const bool refused = shippedResult == Result::list && simdResult == Result::malformed;
    if (refused && QString::fromUtf8(bytes).toUtf8() != bytes) {
        ++counts.malformedUtf8;
        return;
    }
    if (refused && hasRawControlCharacterInText(bytes)) {
        ++counts.controlCharacter;
        return;
    }
    ++counts.other;
    if (show)
        std::printf("differs: %s: shipped %d, simdjson %d: %s\n", qPrintable(name), int(shippedResult),
                    int(simdResult), bytes.left(300).toPercentEncoding(" {}[],:\"").constData());
}

void printDifferences(const char* what, const Differences& counts) {
    std::printf("{\"inputs\": \"%s\", \"same\": %ld, \"refused_for_malformed_utf8\": %ld, "
                "\"refused_for_a_raw_control_character\": %ld, \"other_differences\": %ld}\n",
                what, counts.same, counts.malformedUtf8, counts.controlCharacter, counts.other);
}

int same(const QStringList& folders) {
    QList<QByteArray> inputs;
    Differences files;
    for (const QString& folder : folders) {
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            // An xtream seed: a mode byte, then the category answer and a NUL before the list.
            QByteArray streams = bytes.mid(1);
            if (const qsizetype nul = streams.indexOf('\0'); nul >= 0)
                streams = streams.mid(nul + 1);
            for (const QByteArray& input : {bytes, streams}) {
                compareReaders(input, info.filePath(), files, true);
                inputs.append(input);
            }
        }
    }
    printDifferences("files", files);
    if (inputs.isEmpty())
        return 1;
    Differences edits;
    QRandomGenerator random(28);
    const char* const pieces[] = {"{", "}",   "[",    "]",   ",", ":",    "\"",   "\\",      "\\u", "0",
                                  "-", "1e9", "null", "tru", " ", "\xff", "\xc3", "\\ud800", "01",  "1."};
    for (int n = 0; n < 300000; ++n) {
        QByteArray edited = inputs[random.bounded(int(inputs.size()))];
        for (int k = 1 + random.bounded(4); k > 0; --k) {
            const int at = edited.isEmpty() ? 0 : random.bounded(int(edited.size()));
            switch (random.bounded(3)) {
            case 0:
                edited.insert(at, pieces[random.bounded(int(std::size(pieces)))]);
                break;
            case 1:
                if (!edited.isEmpty())
                    edited.remove(at, 1 + random.bounded(3));
                break;
            default:
                if (!edited.isEmpty())
                    edited[at] = char(random.bounded(256));
                break;
            }
        }
        compareReaders(edited, QStringLiteral("edit %1").arg(n), edits, edits.other < 5);
    }
    printDifferences("random edits", edits);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto option = [&args](const char* name, const char* otherwise) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString::fromLatin1(otherwise);
    };
    if (args.size() >= 2 && args[0] == QLatin1String("same"))
        return same(args.mid(1));
    if (args.size() >= 2 && args[0] == QLatin1String("decode"))
        return decode(args[1], args.contains(QStringLiteral("--check")), option("--kind", "movies"),
                      option("--reader", "shipped"), args.contains(QStringLiteral("--padded")));
    std::fprintf(stderr, "usage: bench_xtream_json decode FILE [--check] [--kind movies|live|series] "
                         "[--reader shipped|simdjson|simdjson-plain] [--padded]\n"
                         "       bench_xtream_json same DIR...\n");
    return 2;
}
