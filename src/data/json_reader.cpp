#include "data/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>
#include <charconv>
#include <cstring>
#include <vector>

namespace kivo {

namespace {

// Deeper nesting than this is refused rather than risking the stack on hostile input.
constexpr int maxDepth = 512;

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

QByteArrayView withoutByteOrderMark(QByteArrayView bytes) {
    return bytes.startsWith(byteOrderMark) ? bytes.sliced(byteOrderMark.size()) : bytes;
}

QString doubleText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

inline bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The raw text between a string's quotes, checked for well-formed escapes.
struct StringSpan {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool escaped = false;
    bool nonAscii = false;
};

// Decodes one UTF-8 sequence at p (p < end, *p >= 0x80) and returns the code point, or
// -1 for a malformed sequence; `length` is the number of bytes consumed (1 when malformed).
int decodeUtf8(const unsigned char* p, const unsigned char* end, int& length) {
    length = 1;
    const unsigned lead = p[0];
    int need = 0;
    unsigned codePoint = 0;
    unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    if (end - p <= need)
        return -1;
    for (int i = 1; i <= need; ++i) {
        const unsigned byte = p[i];
        const unsigned lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (byte < lo || byte > hi)
            return -1;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    length = need + 1;
    return static_cast<int>(codePoint);
}

class Scanner {
public:
    Scanner(QByteArrayView bytes) : _p(bytes.data()), _end(bytes.data() + bytes.size()) {}

    void skipSpace() {
        while (_p < _end && isSpace(*_p))
            ++_p;
    }
    bool atEnd() const { return _p >= _end; }
    char peek() const { return _p < _end ? *_p : '\0'; }
    bool consume(char c) {
        skipSpace();
        if (_p < _end && *_p == c) {
            ++_p;
            return true;
        }
        return false;
    }

    // At the opening quote; leaves the position after the closing quote.
    bool scanString(StringSpan& span) {
        const char* p = _p + 1;
        span = StringSpan{p, nullptr, false, false};
        for (;;) {
            // Most of a catalogue is plain ASCII text: let memchr-like scanning run
            // over it without branching on every kind of byte.
            while (p < _end) {
                const unsigned char c = static_cast<unsigned char>(*p);
                if (c == '"' || c == '\\' || c >= 0x80)
                    break;
                ++p;
            }
            if (p >= _end)
                return false;
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"')
                break;
            if (c >= 0x80) {
                span.nonAscii = true;
                ++p;
                continue;
            }
            // A backslash.
            span.escaped = true;
            if (_end - p < 2)
                return false;
            switch (p[1]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                p += 2;
                break;
            case 'u':
                if (_end - p < 6)
                    return false;
                for (int i = 2; i < 6; ++i) {
                    if (hexValue(p[i]) < 0)
                        return false;
                }
                p += 6;
                break;
            default:
                return false;
            }
        }
        span.end = p;
        _p = p + 1;
        return true;
    }

    static QString decode(const StringSpan& span) {
        const auto length = span.end - span.begin;
        if (!span.escaped)
            return span.nonAscii ? QString::fromUtf8(span.begin, length)
                                 : QString::fromLatin1(span.begin, length);
        // Every input byte yields at most one UTF-16 unit.
        QString out(length, Qt::Uninitialized);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        const auto* p = reinterpret_cast<const unsigned char*>(span.begin);
        const auto* end = reinterpret_cast<const unsigned char*>(span.end);
        while (p < end) {
            const unsigned char c = *p;
            if (c == '\\') {
                const char e = static_cast<char>(p[1]);
                switch (e) {
                case 'b':
                    *d++ = u'\b';
                    break;
                case 'f':
                    *d++ = u'\f';
                    break;
                case 'n':
                    *d++ = u'\n';
                    break;
                case 'r':
                    *d++ = u'\r';
                    break;
                case 't':
                    *d++ = u'\t';
                    break;
                case 'u': {
                    // Each \uXXXX is one UTF-16 unit, so a surrogate pair written as two
                    // escapes lands as the pair; a lone surrogate is kept as written,
                    // as QJsonDocument does.
                    int unit = 0;
                    for (int i = 2; i < 6; ++i)
                        unit = unit * 16 + hexValue(static_cast<char>(p[i]));
                    *d++ = static_cast<char16_t>(unit);
                    p += 6;
                    continue;
                }
                default:
                    *d++ = static_cast<char16_t>(e);
                    break; // " \ /
                }
                p += 2;
            } else if (c < 0x80) {
                *d++ = c;
                ++p;
            } else {
                int used = 1;
                const int codePoint = decodeUtf8(p, end, used);
                if (codePoint < 0) {
                    *d++ = u'\uFFFD';
                } else if (codePoint >= 0x10000) {
                    *d++ = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
                    *d++ = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
                } else {
                    *d++ = static_cast<char16_t>(codePoint);
                }
                p += used;
            }
        }
        out.resize(d - reinterpret_cast<char16_t*>(out.data()));
        return out;
    }

    // At a '-' or digit; leaves the position after the number.
    bool scanNumber(QByteArrayView& literal) {
        const char* p = _p;
        if (p < _end && *p == '-')
            ++p;
        if (p >= _end)
            return false;
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (p < _end && isDigit(*p))
                ++p;
        } else {
            return false;
        }
        if (p < _end && *p == '.') {
            ++p;
            if (p >= _end || !isDigit(*p))
                return false;
            while (p < _end && isDigit(*p))
                ++p;
        }
        if (p < _end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < _end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= _end || !isDigit(*p))
                return false;
            while (p < _end && isDigit(*p))
                ++p;
        }
        literal = QByteArrayView(_p, p - _p);
        _p = p;
        return true;
    }

    bool scanWord(const char* word, qsizetype length) {
        if (_end - _p < length || std::memcmp(_p, word, static_cast<size_t>(length)) != 0)
            return false;
        _p += length;
        return true;
    }

    bool skipValue(int depth) {
        skipSpace();
        if (_p >= _end)
            return false;
        switch (*_p) {
        case '"': {
            StringSpan span;
            return scanString(span);
        }
        case '{': {
            if (depth >= maxDepth)
                return false;
            ++_p;
            if (consume('}'))
                return true;
            do {
                skipSpace();
                StringSpan key;
                if (peek() != '"' || !scanString(key) || !consume(':') || !skipValue(depth + 1))
                    return false;
            } while (consume(','));
            return consume('}');
        }
        case '[': {
            if (depth >= maxDepth)
                return false;
            ++_p;
            if (consume(']'))
                return true;
            do {
                if (!skipValue(depth + 1))
                    return false;
            } while (consume(','));
            return consume(']');
        }
        case 't':
            return scanWord("true", 4);
        case 'f':
            return scanWord("false", 5);
        case 'n':
            return scanWord("null", 4);
        default: {
            QByteArrayView literal;
            return scanNumber(literal);
        }
        }
    }

    // Reads any value as a field's text (none for null).
    bool readText(JsonText& field) {
        skipSpace();
        if (_p >= _end)
            return false;
        switch (*_p) {
        case '"': {
            StringSpan span;
            if (!scanString(span))
                return false;
            field = decode(span);
            return true;
        }
        case 'n':
            field.reset();
            return scanWord("null", 4);
        case 't':
            field = QStringLiteral("true");
            return scanWord("true", 4);
        case 'f':
            field = QStringLiteral("false");
            return scanWord("false", 5);
        case '{':
        case '[': {
            const char* start = _p;
            if (!skipValue(1))
                return false;
            field = QString::fromUtf8(start, _p - start);
            return true;
        }
        default: {
            QByteArrayView literal;
            if (!scanNumber(literal))
                return false;
            field = jsonNumberText(literal);
            return true;
        }
        }
    }

    const char* position() const { return _p; }

private:
    const char* _p;
    const char* _end;
};

bool keyEquals(const StringSpan& key, const QByteArray& wanted) {
    if (!key.escaped)
        return key.end - key.begin == wanted.size() &&
               std::memcmp(key.begin, wanted.constData(), static_cast<size_t>(wanted.size())) == 0;
    return Scanner::decode(key) == QString::fromUtf8(wanted);
}

} // namespace

JsonText jsonText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // QJsonValue keeps integers that fit 64 bits exact; the variant tells them apart.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return doubleText(number.toDouble());
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

QString jsonNumberText(QByteArrayView literal) {
    const char* begin = literal.data();
    const char* end = begin + literal.size();
    const bool integer = literal.indexOf('.') < 0 && literal.indexOf('e') < 0 && literal.indexOf('E') < 0;
    if (integer) {
        qint64 value = 0;
        const auto [ptr, error] = std::from_chars(begin, end, value);
        if (error == std::errc() && ptr == end)
            return QString::number(value);
        // An id past 64 bits keeps its digits: as a double it would become "1e+29", and
        // an address built from that finds nothing.
        return QString::fromLatin1(begin, literal.size());
    }
    double value = 0;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error == std::errc() && ptr == end)
        return doubleText(value);
    return QString::fromLatin1(begin, literal.size()); // out of range: keep what was written
}

namespace {

// A whole JSON number literal: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(const char* p, const char* end) {
    if (p < end && *p == '-')
        ++p;
    if (p == end || !isDigit(*p))
        return false;
    if (*p++ == '0' && p < end && isDigit(*p))
        return false;
    while (p < end && isDigit(*p))
        ++p;
    if (p < end && *p == '.') {
        if (++p == end || !isDigit(*p))
            return false;
        while (p < end && isDigit(*p))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        if (++p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p < end && isDigit(*p))
            ++p;
    }
    return p == end;
}

// The bytes with every integer literal that does not fit 64 bits written as a string
// ("123..." in quotes), so that QJsonDocument keeps its digits instead of rounding it to a
// double; none when there is no such literal. Fields are read as text either way. A
// number beyond the range of a double is quoted too: QJsonDocument would refuse the whole
// document for it, where the list reader keeps what was written (jsonNumberText).
std::optional<QByteArray> quoteOversizedIntegers(QByteArrayView bytes) {
    std::optional<QByteArray> out;
    qsizetype copiedUpTo = 0;
    bool inString = false;
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && !isDigit(c))
            continue;
        qsizetype j = i + (c == '-' ? 1 : 0);
        while (j < size && isDigit(data[j]))
            ++j;
        const bool fraction = j < size && (data[j] == '.' || data[j] == 'e' || data[j] == 'E');
        const qsizetype digits = j - i - (c == '-' ? 1 : 0);
        const qsizetype digitsEnd = j;
        // Skip the rest of the literal (fraction and exponent included).
        while (j < size && (isDigit(data[j]) || data[j] == '.' || data[j] == 'e' || data[j] == 'E' ||
                            data[j] == '+' || data[j] == '-'))
            ++j;
        qsizetype quoteEnd = -1;
        if (!fraction && digits >= 19) {
            qint64 value = 0;
            const auto [ptr, error] = std::from_chars(data + i, data + digitsEnd, value);
            if (error != std::errc() || ptr != data + digitsEnd)
                quoteEnd = digitsEnd;
        } else if (fraction && isJsonNumber(data + i, data + j)) {
            double value = 0;
            const auto [ptr, error] = std::from_chars(data + i, data + j, value);
            if (error == std::errc::result_out_of_range)
                quoteEnd = j;
        }
        if (quoteEnd >= 0) {
            if (!out) {
                out.emplace();
                out->reserve(size + 16);
            }
            out->append(data + copiedUpTo, i - copiedUpTo);
            out->append('"');
            out->append(data + i, quoteEnd - i);
            out->append('"');
            copiedUpTo = quoteEnd;
        }
        i = j - 1;
    }
    if (out)
        out->append(data + copiedUpTo, size - copiedUpTo);
    return out;
}

} // namespace

QJsonValue decodeJson(QByteArrayView bytes) {
    bytes = withoutByteOrderMark(bytes);
    const std::optional<QByteArray> quoted = quoteOversizedIntegers(bytes);
    if (quoted)
        bytes = *quoted;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error == QJsonParseError::IllegalUTF8String) {
        // A name in a legacy encoding should not cost the whole answer.
        document = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8(), &error);
    }
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue(QJsonValue::Undefined);
}

std::optional<QStringList> jsonObjectKeyOrder(QByteArrayView bytes, QByteArrayView key) {
    Scanner scanner(withoutByteOrderMark(bytes));
    if (!scanner.consume('{'))
        return std::nullopt;
    const QByteArray wanted = key.toByteArray();
    std::optional<QStringList> found;
    if (scanner.consume('}'))
        return std::nullopt;
    do {
        scanner.skipSpace();
        StringSpan name;
        if (scanner.peek() != '"' || !scanner.scanString(name) || !scanner.consume(':'))
            return std::nullopt;
        scanner.skipSpace();
        if (!keyEquals(name, wanted)) {
            if (!scanner.skipValue(1))
                return std::nullopt;
            continue;
        }
        // A later duplicate of the key wins, as in QJsonDocument.
        found.reset();
        if (!scanner.consume('{')) {
            if (!scanner.skipValue(1))
                return std::nullopt;
            continue;
        }
        QStringList keys;
        if (!scanner.consume('}')) {
            do {
                scanner.skipSpace();
                StringSpan inner;
                if (scanner.peek() != '"' || !scanner.scanString(inner) || !scanner.consume(':') ||
                    !scanner.skipValue(2))
                    return std::nullopt;
                QString text = Scanner::decode(inner);
                if (!keys.contains(text))
                    keys.append(std::move(text));
            } while (scanner.consume(','));
            if (!scanner.consume('}'))
                return std::nullopt;
        }
        found = std::move(keys);
    } while (scanner.consume(','));
    if (!scanner.consume('}'))
        return std::nullopt;
    scanner.skipSpace();
    if (!scanner.atEnd())
        return std::nullopt;
    return found;
}

JsonListReader::JsonListReader(QList<QByteArray> keys) : _keys(std::move(keys)) {}

JsonListReader::Result JsonListReader::read(QByteArrayView bytes,
                                            const std::function<void(Fields)>& onObject) {
    Scanner scanner(withoutByteOrderMark(bytes));
    if (!scanner.consume('['))
        return Result::notList;
    std::vector<JsonText> fields(static_cast<size_t>(_keys.size()));
    auto readObject = [&]() -> bool {
        for (auto& field : fields)
            field.reset();
        if (!scanner.consume('{'))
            return false;
        if (!scanner.consume('}')) {
            do {
                scanner.skipSpace();
                StringSpan name;
                if (scanner.peek() != '"' || !scanner.scanString(name) || !scanner.consume(':'))
                    return false;
                qsizetype index = -1;
                for (qsizetype i = 0; i < _keys.size(); ++i) {
                    if (keyEquals(name, _keys[i])) {
                        index = i;
                        break;
                    }
                }
                const bool ok =
                    index >= 0 ? scanner.readText(fields[static_cast<size_t>(index)]) : scanner.skipValue(2);
                if (!ok)
                    return false;
            } while (scanner.consume(','));
            if (!scanner.consume('}'))
                return false;
        }
        onObject(Fields(fields));
        return true;
    };
    if (!scanner.consume(']')) {
        do {
            scanner.skipSpace();
            const bool ok = scanner.peek() == '{' ? readObject() : scanner.skipValue(1);
            if (!ok)
                return Result::malformed;
        } while (scanner.consume(','));
        if (!scanner.consume(']'))
            return Result::malformed;
    }
    scanner.skipSpace();
    return scanner.atEnd() ? Result::list : Result::malformed;
}

} // namespace kivo
