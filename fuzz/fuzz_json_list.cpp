// The streaming JSON list reader and the document helpers around it: any bytes give a
// result, and a document that the reader takes for a list is one whole list to Qt's
// own parser too, with the same object elements.
#include "data/json_reader.h"
#include "fuzz_input.h"

#include <QJsonArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivo;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    JsonListReader reader({"stream_id", "name", "category_id", "rating", "added"});
    qsizetype objects = 0;
    const JsonListReader::Result result = reader.read(bytes, [&](JsonListReader::Fields fields) {
        ++objects;
        for (JsonText& field : fields)
            (void)field;
    });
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
