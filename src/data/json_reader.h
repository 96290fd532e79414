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
    enum class Result { list, notList, malformed, stopped };
    // Fields in the order of the wanted keys; the callback may move them out.
    using Fields = std::span<JsonText>;

    explicit JsonListReader(QList<QByteArray> keys);

    // Items the callback collected must be dropped unless the result is `list`: a
    // document that breaks off midway is no list at all.
    //
    // With `stopAt` (a place in `bytes`), the reading stops when an element of the list
    // starts exactly there, and the result is `stopped`: readFrom() on another reader
    // may have read the rest meanwhile. When an element starts past it instead, or the
    // list ends first, it was no element's start, and the reading goes on to the end.
    Result read(QByteArrayView bytes, const std::function<void(Fields)>& onObject,
                const char* stopAt = nullptr);
    // Reads the rest of a list from the start of one of its elements: the elements, the
    // closing bracket and the end of the document.
    Result readFrom(QByteArrayView bytes, const char* from, const std::function<void(Fields)>& onObject);
    // A place from `from` on where an element of a list of objects seems to start (a
    // "{" after "}" and ","), within a little way; null when there is none. Only read()
    // can tell whether it is one: the same bytes may be inside a text or a nested list.
    static const char* likelyElementStart(QByteArrayView bytes, qsizetype from);

    // Where the fields' texts are made: the callback makes the texts it puts together
    // (a stream's address) here too.
    TextBlocks& texts() { return _texts; }

private:
    QList<QByteArray> _keys;
    TextBlocks _texts;
};

} // namespace kivo
