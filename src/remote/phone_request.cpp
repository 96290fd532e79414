#include "remote/phone_request.h"

#include "data/control_characters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringDecoder>

namespace kivo::phone {

namespace {

QString textOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // 12345 stays "12345", not "12345.0" or "1.2345e+04".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// A body of valid JSON that is a bare value ("text", 12, true, null) is not an object:
// it yields no details rather than a failure.
bool isBareJsonValue(const QByteArray& utf8) {
    QJsonParseError error{};
    const auto wrapped = QJsonDocument::fromJson("[" + utf8 + "]", &error);
    return error.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1;
}

} // namespace

void BodyMeter::add(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if ((byte & 0xC0) == 0x80)
            continue; // continuation byte of a character already counted
        // A four-byte sequence is one character outside the basic plane: two UTF-16 units.
        _chars += byte >= 0xF0 ? 2 : 1;
    }
}

ParsedBody parseBody(const QByteArray& body) {
    // Stateless: a sequence cut off by the end of the body is an error, not a remainder
    // kept for more bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return {.error = BodyError::Unreadable};
    if (text.size() > kMaxBodyChars)
        return {.error = BodyError::TooLong};
    const QByteArray utf8 = text.toUtf8();
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError) {
        if (isBareJsonValue(utf8))
            return {.details = QVariantMap()};
        return {.error = BodyError::Unreadable};
    }
    QVariantMap details;
    if (document.isObject()) {
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            details.insert(it.key(), textOf(it.value()));
        // The account's name is shown on the TV; the other members are addresses and
        // credentials, checked or sent on as they were typed.
        if (auto name = details.find(QStringLiteral("name")); name != details.end())
            *name = dropControlCharacters(name->toString()).trimmed();
    }
    return {.details = details};
}

QByteArray replyJson(const std::optional<QString>& message) {
    if (!message)
        return R"({"ok":true,"error":null})";
    // The array's text gives the message's JSON string with its escapes.
    QByteArray quoted = QJsonDocument(QJsonArray{*message}).toJson(QJsonDocument::Compact);
    quoted = quoted.mid(1, quoted.size() - 2);
    return R"({"ok":false,"error":)" + quoted + "}";
}

} // namespace kivo::phone
