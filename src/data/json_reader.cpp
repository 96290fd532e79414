// Why a scanner of our own rather than simdjson (Debian's libsimdjson-dev 3.0.1), measured
// with its On-Demand API building the same Xtream records (the commit "Measurement only: the
// Xtream list read through simdjson On-Demand" has the code and every figure;
// bench_xtream_json --reader simdjson there). On one thread it was 27-33% slower than this
// reader (vod answer, 25 MB: 62 against 49 ms) even reading the answer in place, 52-63%
// slower with the padded copy it needs of the bodies the HTTP client hands over, and 21-29%
// slower when it skipped the checks; this reader also reads large answers in two halves on
// two threads. It took 16-41 MB more memory at its peak. And it gives other results: it
// refuses a whole answer for one name in malformed UTF-8 or with a raw control character
// (both taken here, as by QJsonDocument), and takes brackets that do not match.
#include "data/json_reader.h"

#include "data/text_blocks.h"
#include "data/text_limits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>
#include <charconv>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivo {

namespace {

// Deeper nesting than this is refused rather than risking the stack on hostile input.
constexpr int maxDepth = 512;

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

// The result still points into the same buffer, so addresses taken from the original bytes stay
// comparable with the scanner's position.
QByteArrayView withoutByteOrderMark(QByteArrayView bytes) {
    return bytes.startsWith(byteOrderMark) ? bytes.sliced(byteOrderMark.size()) : bytes;
}

// Gives the shortest text that reads back as the same double, so 1.50 becomes "1.5" and 0.1 stays
// "0.1".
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
    // Both pointers lead into the scanned bytes, so a span is usable only while that buffer lives.
    const char* begin = nullptr;
    const char* end = nullptr;
    // Set at the first backslash. While it is false, the bytes can be converted in one go.
    bool escaped = false;
    // Selects UTF-8 over the cheaper Latin-1 conversion for text without escapes.
    bool nonAscii = false;
};

// A field's string longer than any kept text is cut (text_limits.h): at the start of a
// character, never inside an escape.
void boundSpan(StringSpan& span) {
    if (span.end - span.begin <= maxTextBytes)
        return;
    const char* p = span.begin;
    if (!span.escaped) {
        p += boundedUtf8(std::string_view(span.begin, size_t(span.end - span.begin))).size();
    } else {
        const char* const limit = span.begin + maxTextBytes;
        while (p < limit) {
            const char* next = p + (*p != '\\' ? 1 : p[1] == 'u' ? 6 : 2);
            if (next > limit)
                break;
            p = next;
        }
        while (p > span.begin && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
            --p;
    }
    span.end = p;
}

class Scanner {
public:
    // With `texts`, the values read as text are made in its blocks.
    explicit Scanner(QByteArrayView bytes, TextBlocks* texts = nullptr)
        : _p(bytes.data()), _end(bytes.data() + bytes.size()), _texts(texts) {}

    void skipSpace() {
        while (_p < _end && isSpace(*_p))
            ++_p;
    }
    bool atEnd() const { return _p >= _end; }
    // Gives a zero byte at the end, so callers can compare with an expected character without
    // testing for the end first.
    char peek() const { return _p < _end ? *_p : '\0'; }
    // Blanks before the character are skipped even when it turns out not to match; the position
    // then rests on the next significant byte.
    bool consume(char c) {
        skipSpace();
        if (_p < _end && *_p == c) {
            ++_p;
            return true;
        }
        return false;
    }

    // The first byte from p on that ends a run of plain text: a quote, a backslash, or
    // (until one was seen) a byte of a non-ASCII character; _end when there is none. A
    // catalogue is mostly such runs (names, addresses), so they are scanned 16 bytes at
    // a time where the machine can.
    const char* plainRunEnd(const char* p, bool nonAsciiSeen) const {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        // Loads only while 16 bytes are left, so no read goes past the end of the input.
        while (_end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
            // The comparisons leave 0xFF or 0 in each byte, and movemask below gathers just the
            // top bits. Mixing in the raw bytes therefore marks each byte from 0x80 on as a stop
            // too.
            if (!nonAsciiSeen)
                stops = _mm_or_si128(stops, bytes); // the high bit
            // Bit n of the mask belongs to byte n, so the lowest set bit is the first stop: for
            // abc"... the mask has bit 3 as its lowest, and the result is p + 3.
            if (const int mask = _mm_movemask_epi8(stops))
                return p + __builtin_ctz(static_cast<unsigned>(mask));
            p += 16;
        }
#endif
        // Handles the last bytes, fewer than 16, or the whole run where SSE2 is not available.
        while (p < _end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || (c >= 0x80 && !nonAsciiSeen))
                break;
            ++p;
        }
        return p;
    }

    // At the opening quote; leaves the position after the closing quote.
    bool scanString(StringSpan& span) {
        // Works on a local copy: the scanner's position moves only when the whole string is well
        // formed.
        const char* p = _p + 1;
        span = StringSpan{p, nullptr, false, false};
        for (;;) {
            p = plainRunEnd(p, span.nonAscii);
            if (p >= _end)
                return false;
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"')
                break;
            if (c >= 0x80) {
                // From here on plainRunEnd no longer stops at such bytes, so text in a non-Latin
                // script costs one extra stop per string and not one per character.
                span.nonAscii = true;
                ++p;
                continue;
            }
            // A backslash.
            span.escaped = true;
            // A backslash needs at least one more byte, which the switch below reads.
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
                // The escape takes six bytes in all: the backslash, the u and four hex digits.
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

    // Expects a span that scanString has accepted. Without escapes the bytes are converted
    // directly; otherwise a string with one unit per byte is allocated and then cut to what was
    // written.
    static QString decode(const StringSpan& span) {
        const auto length = span.end - span.begin;
        if (!span.escaped)
            return span.nonAscii ? QString::fromUtf8(span.begin, length)
                                 : QString::fromLatin1(span.begin, length);
        // Every input byte yields at most one UTF-16 unit.
        QString out(length, Qt::Uninitialized);
        char16_t* begin = reinterpret_cast<char16_t*>(out.data());
        out.resize(decodeEscaped(span, begin) - begin);
        return out;
    }

    // The same text as decode(), in the blocks.
    static QString decode(const StringSpan& span, TextBlocks& texts) {
        const auto length = span.end - span.begin;
        if (!span.escaped)
            return span.nonAscii ? texts.fromUtf8(span.begin, length) : texts.fromLatin1(span.begin, length);
        // The reservation is for the largest possible size; commit is given the true end once the
        // text has been written.
        return texts.commit(decodeEscaped(span, texts.reserve(length)));
    }

    // Writes the text of a string with escapes from `d` on (room for a unit per byte)
    // and returns the end of what it wrote.
    static char16_t* decodeEscaped(const StringSpan& span, char16_t* d) {
        // Does no bounds or hex checks of its own for escapes. It relies on scanString, which has
        // made sure that each backslash is followed by a complete, known escape.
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
                // A negative code point stands for a malformed sequence and becomes one
                // replacement character. Code points from 0x10000 on need two units: for U+1F600
                // the remainder is 0xF600, its upper part 0x3D gives 0xD83D and its lower part
                // 0x200 gives 0xDE00.
                int used = 1;
                const int codePoint = decodeUtf8Sequence(p, end, used);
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
        return d;
    }

    // At a '-' or digit; leaves the position after the number.
    bool scanNumber(QByteArrayView& literal) {
        const char* p = _p;
        if (p < _end && *p == '-')
            ++p;
        if (p >= _end)
            return false;
        // A leading zero ends the integer part. For 012 only the 0 is taken, and the caller then
        // fails because a digit follows where a comma or bracket is due.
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
            // At least one digit must follow the point, so "1." is refused; the exponent below has
            // the same rule.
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
        // The literal is a view of the input, not a copy, and is set only after the whole number
        // has passed.
        literal = QByteArrayView(_p, p - _p);
        _p = p;
        return true;
    }

    bool scanWord(const char* word, qsizetype length) {
        // The length is compared first so that memcmp does not read past the end. What follows the
        // word is left to the caller, which expects a comma or a closing bracket.
        if (_end - _p < length || std::memcmp(_p, word, static_cast<size_t>(length)) != 0)
            return false;
        _p += length;
        return true;
    }

    // Moves past one value of any type and checks its syntax without decoding. The depth is the
    // number of containers already open around the value; an array or object is refused once it
    // reaches maxDepth, which bounds the recursion.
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
            // The empty object is handled apart because the loop below demands a key. For the same
            // reason a trailing comma, as in {"a":1,}, is an error.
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
        // Whatever starts with none of the characters above must be a number; scanNumber refuses
        // anything else.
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
            boundSpan(span);
            field = _texts ? decode(span, *_texts) : decode(span);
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
            const std::string_view text = boundedUtf8(std::string_view(start, size_t(_p - start)));
            field = QString::fromUtf8(text.data(), qsizetype(text.size()));
            return true;
        }
        default: {
            QByteArrayView literal;
            if (!scanNumber(literal))
                return false;
            field = _texts && isPlainInteger(literal) ? _texts->fromLatin1(literal.data(), literal.size())
                                                      : jsonNumberText(literal);
            return true;
        }
        }
    }

    const char* position() const {
        return _p;
    }

private:
    // A literal that scanNumber() took whose text is already the one jsonNumberText()
    // gives: an integer that fits 64 bits, written without a sign on 0.
    static bool isPlainInteger(QByteArrayView literal) {
        for (const char c : literal) {
            if (c == '.' || c == 'e' || c == 'E')
                return false;
        }
        // The general conversion parses -0 to the integer zero and prints "0", so copying the
        // literal here would give a different text.
        if (literal == "-0")
            return false;
        // The value itself is not used; the parse only tells whether the integer fits 64 bits.
        qint64 value = 0;
        const auto [ptr, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
        return error == std::errc() && ptr == literal.data() + literal.size();
    }

    const char* _p;
    const char* _end;
    // Null when the scanner is used without blocks. Not owned, so the blocks must outlive the
    // scanner.
    TextBlocks* _texts;
};

[[gnu::noinline]] bool escapedKeyEquals(const StringSpan& key, const QByteArray& wanted) {
    return Scanner::decode(key) == QString::fromUtf8(wanted);
}

// Inline: a catalogue's objects have a dozen keys each, looked for among a few wanted
// ones, and most differ in length.
inline bool keyEquals(const StringSpan& key, const QByteArray& wanted) {
    if (key.escaped)
        return escapedKeyEquals(key, wanted);
    // Unequal lengths settle most comparisons before any byte is looked at. Without escapes, equal
    // UTF-8 bytes mean equal keys.
    return key.end - key.begin == wanted.size() &&
           std::memcmp(key.begin, wanted.constData(), static_cast<size_t>(wanted.size())) == 0;
}

} // namespace

// Gives the text form of a decoded value, with nullopt for null and undefined. Arrays and objects
// become compact JSON, so a field of an unexpected type still has a text.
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
        // Printing integers through a double would round ids above 2^53, so they take the 64-bit
        // path.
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

// Expects a literal that scanNumber accepted. Integers within 64 bits are printed normally,
// fractions and exponents as the shortest double, so 1.0 becomes "1". A literal that fits neither,
// such as 12345678901234567890 or 1e400, is returned as written.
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
    // The increment takes the first digit; a zero followed by another digit is not valid JSON.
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
    // The whole range must be used up: 1.2.3 stops at the second point and is refused.
    return p == end;
}

// The bytes with every integer literal that does not fit 64 bits written as a string
// ("123..." in quotes), so that QJsonDocument keeps its digits instead of rounding it to a
// double; none when there is no such literal. Fields are read as text either way. A
// number beyond the range of a double is quoted too: QJsonDocument would refuse the whole
// document for it, where the list reader keeps what was written (jsonNumberText).
std::optional<QByteArray> quoteOversizedIntegers(QByteArrayView bytes) {
    std::optional<QByteArray> out;
    // Input before this offset is already in the output. Unchanged stretches are thus copied in
    // one piece, and input without oversized numbers is not copied at all.
    qsizetype copiedUpTo = 0;
    bool inString = false;
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string. Digits inside
            // strings are never examined.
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
        // Counts digits without the sign, which the length test below depends on.
        const qsizetype digits = j - i - (c == '-' ? 1 : 0);
        const qsizetype digitsEnd = j;
        // Skip the rest of the literal (fraction and exponent included).
        while (j < size && (isDigit(data[j]) || data[j] == '.' || data[j] == 'e' || data[j] == 'E' ||
                            data[j] == '+' || data[j] == '-'))
            ++j;
        qsizetype quoteEnd = -1;
        // The largest 64-bit value, 9223372036854775807, has 19 digits, so shorter integers always
        // fit and need no parse. At 19 digits the parse decides: 9223372036854775808 no longer
        // fits and is quoted.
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
            // Copies what lies between the last quoted number and this one. For [1e400,7] this
            // adds the bracket, then "1e400" in quotes, and the rest ,7] is added after the loop.
            out->append(data + copiedUpTo, i - copiedUpTo);
            out->append('"');
            out->append(data + i, quoteEnd - i);
            out->append('"');
            copiedUpTo = quoteEnd;
        }
        // The loop's own increment then lands on the first byte after the literal.
        i = j - 1;
    }
    if (out)
        out->append(data + copiedUpTo, size - copiedUpTo);
    return out;
}

} // namespace

// Decodes a whole document whose root is an object or an array; a document that cannot be parsed
// gives Undefined, which differs from JSON null.
QJsonValue decodeJson(QByteArrayView bytes) {
    bytes = withoutByteOrderMark(bytes);
    const std::optional<QByteArray> quoted = quoteOversizedIntegers(bytes);
    // The view now leads into the local copy, which therefore has to live until parsing is done.
    if (quoted)
        bytes = *quoted;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error == QJsonParseError::IllegalUTF8String) {
        // A name in a legacy encoding should not cost the whole answer.
        document = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8(), &error);
    }
    // This covers both attempts, as the second parse overwrites the error of the first.
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue(QJsonValue::Undefined);
}

// Finds a key of the root object whose value is an object, and returns that object's keys in
// document order, which QJsonObject loses by sorting. For {"s":{"2":[],"10":[],"1":[]}} and the
// key s the result is 2, 10, 1. A missing key, a value of another type or malformed input gives
// nullopt; an empty object gives an empty list.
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
            // In a do-while loop, continue jumps to the condition, so the comma is still consumed
            // there.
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
                // A repeated inner key is listed once, at the place where it first appeared.
                if (!keys.contains(text))
                    keys.append(std::move(text));
            } while (scanner.consume(','));
            if (!scanner.consume('}'))
                return std::nullopt;
        }
        found = std::move(keys);
    } while (scanner.consume(','));
    // The rest of the document must be well formed as well; otherwise keys that were already found
    // are dropped.
    if (!scanner.consume('}'))
        return std::nullopt;
    scanner.skipSpace();
    if (!scanner.atEnd())
        return std::nullopt;
    return found;
}

JsonListReader::JsonListReader(QList<QByteArray> keys) : _keys(std::move(keys)) {}

namespace {

// The elements of a list from the first one on, its closing bracket and the document's
// end (see JsonListReader::read for `stopAt`).
JsonListReader::Result readElements(Scanner& scanner, const QList<QByteArray>& keys,
                                    const std::function<void(JsonListReader::Fields)>& onObject,
                                    const char* stopAt) {
    using Result = JsonListReader::Result;
    // One slot for each wanted key, in the order of the keys. The vector is reused for all
    // elements, which saves an allocation per object.
    std::vector<JsonText> fields(static_cast<size_t>(keys.size()));
    auto readObject = [&]() -> bool {
        // Cleared first so that a key missing from this object does not show the value of the
        // previous one.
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
                // An index of -1 means that the key is not wanted; its value is then skipped
                // without being decoded. If a wanted key occurs twice, the later value overwrites
                // the earlier one.
                qsizetype index = -1;
                for (qsizetype i = 0; i < keys.size(); ++i) {
                    if (keyEquals(name, keys[i])) {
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
        // Called only after the closing brace, so a half-read object is never delivered. Objects
        // delivered before a later syntax error are not taken back, so callers must look at the
        // result before keeping them.
        onObject(JsonListReader::Fields(fields));
        return true;
    };
    do {
        scanner.skipSpace();
        // Standing exactly on stopAt between two elements proves that an element starts there, and
        // the rest can be left to readFrom. Being past it means that the guess lay inside an
        // element, for instance in a string or a nested object; the whole list is then read here.
        if (stopAt && scanner.position() >= stopAt) {
            if (scanner.position() == stopAt)
                return Result::stopped;
            stopAt = nullptr; // no element starts there: read on
        }
        // Elements that are not objects are checked and skipped without a callback.
        const bool ok = scanner.peek() == '{' ? readObject() : scanner.skipValue(1);
        if (!ok)
            return Result::malformed;
    } while (scanner.consume(','));
    if (!scanner.consume(']'))
        return Result::malformed;
    scanner.skipSpace();
    return scanner.atEnd() ? Result::list : Result::malformed;
}

} // namespace

JsonListReader::Result JsonListReader::read(QByteArrayView bytes, const std::function<void(Fields)>& onObject,
                                            const char* stopAt) {
    Scanner scanner(withoutByteOrderMark(bytes), &_texts);
    if (!scanner.consume('['))
        return Result::notList;
    // An empty list needs its own branch because readElements expects at least one element.
    if (scanner.consume(']')) {
        scanner.skipSpace();
        return scanner.atEnd() ? Result::list : Result::malformed;
    }
    return readElements(scanner, _keys, onObject, stopAt);
}

// Here from must point into bytes at the start of an element, as confirmed by a read that returned
// stopped. No opening bracket is expected, but the closing one and the end of the document are
// checked as in read.
JsonListReader::Result JsonListReader::readFrom(QByteArrayView bytes, const char* from,
                                                const std::function<void(Fields)>& onObject) {
    Scanner scanner(QByteArrayView(from, bytes.data() + bytes.size() - from), &_texts);
    return readElements(scanner, _keys, onObject, nullptr);
}

// Looks from the given offset for a closing brace, a comma and an opening brace, with blanks
// allowed between them, and returns the address of the opening brace. This is only a guess, since
// nested lists and strings can contain the same pattern; read confirms or discards it through
// stopAt.
const char* JsonListReader::likelyElementStart(QByteArrayView bytes, qsizetype from) {
    // Limits the search to 262144 bytes; without a match in that window the result is null.
    constexpr qsizetype searchBytes = 256 * 1024;
    const char* p = bytes.data() + from;
    const char* end = bytes.data() + std::min(bytes.size(), from + searchBytes);
    const auto skipSpace = [end](const char* q) {
        while (q < end && isSpace(*q))
            ++q;
        return q;
    };
    for (; p < end; ++p) {
        // Jumps straight to the next closing brace. If the pattern does not follow it, the loop
        // goes on from the byte after that brace.
        p = static_cast<const char*>(std::memchr(p, '}', size_t(end - p)));
        if (!p)
            return nullptr;
        const char* q = skipSpace(p + 1);
        if (q < end && *q == ',') {
            q = skipSpace(q + 1);
            if (q < end && *q == '{')
                return q;
        }
    }
    return nullptr;
}

} // namespace kivo
