#pragma once

#include "data/text_blocks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

namespace kivo {

// A field of a provider's JSON answer read as text: strings as they are, integers in
// decimal, other numbers in their shortest form, true and false as words, objects and
// lists as their JSON text. None when the key is absent or its value is null.
using JsonText = std::optional<QString>;

JsonText jsonText(const QJsonValue& value);

// The text of a JSON number literal, the same text jsonText gives for the decoded value.
QString jsonNumberText(QByteArrayView literal);

// Decodes a JSON document whatever content type it was served with. A leading UTF-8
// byte-order mark is ignored and malformed UTF-8 is replaced rather than rejected.
// Undefined when the bytes are not a JSON object or list.
QJsonValue decodeJson(QByteArrayView bytes);

// The keys of the object found under `key` in the top-level object, in document order
// (QJsonObject sorts its keys; providers order seasons by meaning). A key that appears
// twice keeps its first place. None when there is no such object.
std::optional<QStringList> jsonObjectKeyOrder(QByteArrayView bytes, QByteArrayView key);

// Streams a JSON document that should be a list of objects and hands only the wanted
// fields of each object element to a callback, without building the document: a
// catalogue list of a few hundred thousand rows never exists twice in memory.
// Elements that are not objects are validated and skipped.
class JsonListReader {
public:
    enum class Result { list, notList, malformed };
    // Fields in the order of the wanted keys; the callback may move them out.
    using Fields = std::span<JsonText>;

    explicit JsonListReader(QList<QByteArray> keys);

    // Items the callback collected must be dropped unless the result is `list`: a
    // document that breaks off midway is no list at all.
    Result read(QByteArrayView bytes, const std::function<void(Fields)>& onObject);

    // Where the fields' texts are made: the callback makes the texts it puts together
    // (a stream's address) here too.
    TextBlocks& texts() { return _texts; }

private:
    QList<QByteArray> _keys;
    TextBlocks _texts;
};

} // namespace kivo
