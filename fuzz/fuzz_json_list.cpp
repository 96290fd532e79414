// The streaming JSON list reader and the document helpers around it: any bytes give a
// result, and a document that the reader takes for a list is one whole list to Qt's
// own parser too, with the same object elements. Read in two parts from a place that
// looks like an element's start, it gives the same result and fields as read whole.
#include "data/json_reader.h"
#include "fuzz_input.h"

#include <QJsonArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivo;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> keys{"stream_id", "name", "category_id", "rating", "added"};
    using Rows = QList<QList<JsonText>>;
    const auto collect = [](Rows& into) {
        return [&into](JsonListReader::Fields fields) {
            into.append(QList<JsonText>(fields.begin(), fields.end()));
        };
    };
    JsonListReader reader(keys);
    Rows rows;
    const JsonListReader::Result result = reader.read(bytes, collect(rows));
    const qsizetype objects = rows.size();
    if (const char* place = JsonListReader::likelyElementStart(bytes, bytes.size() / 2)) {
        JsonListReader first(keys);
        JsonListReader later(keys);
        Rows firstRows;
        Rows laterRows;
        JsonListReader::Result twoParts = first.read(bytes, collect(firstRows), place);
        if (twoParts == JsonListReader::Result::stopped) {
            twoParts = later.readFrom(bytes, place, collect(laterRows));
            firstRows += laterRows;
        }
        if (twoParts != result || (result == JsonListReader::Result::list && firstRows != rows))
            fuzz::finding();
    }
    const QJsonValue decoded = decodeJson(bytes);
    if (result == JsonListReader::Result::list) {
        if (!decoded.isArray())
            fuzz::finding();
        qsizetype decodedObjects = 0;
        for (const QJsonValue& element : decoded.toArray())
            decodedObjects += element.isObject() ? 1 : 0;
        if (decodedObjects != objects)
            fuzz::finding();
    }
    (void)jsonText(decoded);
    (void)jsonObjectKeyOrder(bytes, "episodes");
    (void)jsonNumberText(bytes.first(std::min<qsizetype>(bytes.size(), 64)));
    return 0;
}
