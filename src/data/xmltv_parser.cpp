#include "data/xmltv_parser.h"

#include <algorithm>
#include <cstring>
#include <expat.h>
#include <zlib.h>

namespace kivo {

namespace {

constexpr qsizetype inflateChunkBytes = 256 * 1024;

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d) {
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool isXmlSpaceByte(char c) {
    // The bytes of a leading byte-order mark count as nothing, like white space.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\xEF' || c == '\xBB' || c == '\xBF';
}

} // namespace

struct XmltvParser::Gunzip {
    z_stream stream{};
    bool ended = false;        // the current member is complete
    bool ignoringRest = false; // bytes after the last member that are not another member
    QByteArray out{inflateChunkBytes, Qt::Uninitialized};

    Gunzip() {
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
            throw XmltvError(QStringLiteral("Could not start unpacking the guide"));
    }
    ~Gunzip() { inflateEnd(&stream); }
};

XmltvParser::XmltvParser(const QDateTime& now) {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    _windowStartMs = nowMs - windowBeforeSecs * 1000;
    _windowEndMs = nowMs + windowAfterSecs * 1000;
}

XmltvParser::~XmltvParser() = default;

void XmltvParser::feed(const char* data, qsizetype size) {
    if (size <= 0)
        return;
    if (!_decided) {
        _head.append(data, size);
        if (_head.size() < 3)
            return;
        _decided = true;
        if (static_cast<unsigned char>(_head[0]) == 0x1f && static_cast<unsigned char>(_head[1]) == 0x8b)
            _gunzip = std::make_unique<Gunzip>();
        const QByteArray head = std::move(_head);
        _head.clear();
        route(head.constData(), head.size());
        return;
    }
    route(data, size);
}

void XmltvParser::route(const char* data, qsizetype size) {
    if (!_gunzip) {
        repairAndParse(data, size);
        return;
    }
    Gunzip& z = *_gunzip;
    if (z.ignoringRest)
        return;
    z.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.stream.avail_in = static_cast<uInt>(size);
    while (z.stream.avail_in > 0) {
        if (z.ended) {
            // Concatenated gzip members form one document; anything else after the
            // end is ignored, as gzip itself does.
            if (z.stream.avail_in >= 2 && z.stream.next_in[0] == 0x1f && z.stream.next_in[1] == 0x8b) {
                inflateReset(&z.stream);
                z.ended = false;
            } else {
                z.ignoringRest = true;
                return;
            }
        }
        z.stream.next_out = reinterpret_cast<Bytef*>(z.out.data());
        z.stream.avail_out = static_cast<uInt>(z.out.size());
        const int status = inflate(&z.stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            throw XmltvError(QStringLiteral("The guide's gzip data is corrupt"));
        const qsizetype produced = z.out.size() - qsizetype(z.stream.avail_out);
        if (produced > 0)
            repairAndParse(z.out.constData(), produced);
        if (status == Z_STREAM_END)
            z.ended = true;
        else if (status == Z_BUF_ERROR && produced == 0)
            break;
    }
}

void XmltvParser::repairAndParse(const char* data, qsizetype size) {
    const char* p = data;
    size_t n = size_t(size);
    if (!_utf8Tail.empty()) {
        _joined.assign(_utf8Tail);
        _joined.append(data, n);
        _utf8Tail.clear();
        p = _joined.data();
        n = _joined.size();
    }
    bool repairing = false;
    size_t flushed = 0;
    size_t i = 0;
    size_t end = n;
    while (i < n) {
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c == 0xE0)
            length = 3, low = 0xA0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            length = 3;
        else if (c == 0xED)
            length = 3, high = 0x9F;
        else if (c == 0xF0)
            length = 4, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            length = 4;
        else if (c == 0xF4)
            length = 4, high = 0x8F;
        size_t valid = 1; // bytes of the sequence seen to be right so far
        bool ok = length > 0;
        while (ok && valid < length && i + valid < n) {
            const auto b = static_cast<unsigned char>(p[i + valid]);
            if (b < (valid == 1 ? low : 0x80) || b > (valid == 1 ? high : 0xBF)) {
                ok = false;
                break;
            }
            ++valid;
        }
        if (ok && i + length > n) {
            // Cut by the chunk's end: completed by the next chunk.
            _utf8Tail.assign(p + i, n - i);
            end = i;
            break;
        }
        if (ok) {
            i += length;
            continue;
        }
        // The malformed part becomes one replacement character.
        if (!repairing) {
            _repaired.clear();
            repairing = true;
        }
        _repaired.append(p + flushed, i - flushed);
        _repaired.append("\xEF\xBF\xBD");
        i += valid;
        flushed = i;
    }
    if (!repairing) {
        parse(p, qsizetype(end), false);
        return;
    }
    _repaired.append(p + flushed, end - flushed);
    parse(_repaired.data(), qsizetype(_repaired.size()), false);
}

struct XmltvParser::Expat {
    XML_Parser parser;
    std::exception_ptr failure;

    explicit Expat(XmltvParser* owner) : parser(XML_ParserCreate("UTF-8")) {
        if (!parser)
            throw XmltvError(QStringLiteral("Could not start reading the guide"));
        XML_SetUserData(parser, owner);
        XML_SetElementHandler(parser, &Expat::onStart, &Expat::onEnd);
        XML_SetCharacterDataHandler(parser, &Expat::onText);
    }
    ~Expat() { XML_ParserFree(parser); }

    // Exceptions must not cross expat's C frames: they stop the parser and are
    // rethrown once it has returned.
    template <typename F> static void guarded(void* user, F f) {
        auto* owner = static_cast<XmltvParser*>(user);
        try {
            owner->_bytesSinceToken = 0;
            f(owner);
        } catch (...) {
            owner->_expat->failure = std::current_exception();
            XML_StopParser(owner->_expat->parser, XML_FALSE);
        }
    }
    static void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
        guarded(user, [&](XmltvParser* owner) { owner->startElement(name, attributes); });
    }
    static void XMLCALL onEnd(void* user, const XML_Char*) {
        guarded(user, [&](XmltvParser* owner) { owner->endElement(); });
    }
    static void XMLCALL onText(void* user, const XML_Char* text, int length) {
        guarded(user, [&](XmltvParser* owner) { owner->characters(text, length); });
    }
};

void XmltvParser::parse(const char* data, qsizetype size, bool final) {
    if (!_sawContent) {
        for (qsizetype i = 0; i < size; ++i) {
            if (!isXmlSpaceByte(data[i])) {
                _sawContent = true;
                break;
            }
        }
        if (!_sawContent)
            return; // nothing to parse yet; a blank document is an empty guide
    }
    if (!_expat)
        _expat = std::make_unique<Expat>(this);
    _bytesSinceToken += size;
    const XML_Status status = XML_Parse(_expat->parser, data, int(size), final ? 1 : 0);
    if (_expat->failure)
        std::rethrow_exception(_expat->failure);
    if (status != XML_STATUS_OK) {
        throw XmltvError(QStringLiteral("The guide is not valid XML: %1 (line %2, column %3)")
                             .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(_expat->parser))))
                             .arg(XML_GetCurrentLineNumber(_expat->parser))
                             .arg(XML_GetCurrentColumnNumber(_expat->parser)));
    }
    if (_bytesSinceToken > maxTokenBytes)
        throw XmltvError(QStringLiteral("The guide is not valid XML: a single element exceeds %1 bytes")
                             .arg(maxTokenBytes));
}

void XmltvParser::startElement(const char* name, const char** attributes) {
    ++_depth;
    if (std::strcmp(name, "programme") == 0) {
        std::string_view channel, start, stop;
        for (const char** a = attributes; a[0]; a += 2) {
            if (std::strcmp(a[0], "channel") == 0)
                channel = a[1];
            else if (std::strcmp(a[0], "start") == 0)
                start = a[1];
            else if (std::strcmp(a[0], "stop") == 0)
                stop = a[1];
        }
        if (channel.empty())
            return;
        const std::optional<qint64> startMs = parseTimeUtcMs(start);
        if (!startMs)
            return;
        const std::optional<qint64> stopMs = parseTimeUtcMs(stop);
        if (!stopMs || *stopMs < _windowStartMs || *startMs > _windowEndMs)
            return;
        Open open;
        open.depth = _depth;
        open.startMs = *startMs;
        open.stopMs = *stopMs;
        open.channel.assign(channel);
        _open.push_back(std::move(open));
    } else if (!_open.empty() && std::strcmp(name, "title") == 0) {
        Open& open = _open.back();
        if (!open.seenTitle && _depth == open.depth + 1) {
            open.seenTitle = true;
            open.titleDepth = _depth;
        }
    }
}

void XmltvParser::characters(const char* text, int length) {
    for (Open& open : _open) {
        if (open.titleDepth >= 0 && open.title.size() < maxTitleBytes)
            open.title.append(text, std::min(size_t(length), maxTitleBytes - open.title.size()));
    }
}

void XmltvParser::endElement() {
    if (!_open.empty()) {
        Open& open = _open.back();
        if (open.titleDepth == _depth) {
            open.titleDepth = -1;
        } else if (open.depth == _depth) {
            if (!_lastList || open.channel != _lastChannel) {
                _lastChannel = open.channel;
                _lastList = &_guide.programmesFor(QString::fromStdString(open.channel));
            }
            QString title =
                open.seenTitle ? QString::fromStdString(open.title).trimmed() : QStringLiteral("Program");
            _lastList->append(
                EpgProgramItem{std::move(title), localTime(open.startMs), localTime(open.stopMs)});
            _open.pop_back();
        }
    }
    --_depth;
}

QDateTime XmltvParser::localTime(qint64 utcMs) {
    // Guides repeat the same few thousand instants (one programme's stop is the next
    // one's start, channels share a grid), and each conversion to local time asks
    // the C library, which re-reads the time-zone file when TZ is unset.
    auto it = _localTimes.constFind(utcMs);
    if (it == _localTimes.constEnd())
        it = _localTimes.insert(utcMs, QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime));
    return *it;
}

EpgGuide XmltvParser::finish() {
    if (!_decided) {
        _decided = true;
        const QByteArray head = std::move(_head);
        _head.clear();
        route(head.constData(), head.size());
    }
    if (_gunzip && !_gunzip->ended && !_gunzip->ignoringRest)
        throw XmltvError(QStringLiteral("The guide's gzip data is cut short"));
    if (!_utf8Tail.empty()) {
        _utf8Tail.clear();
        parse("\xEF\xBF\xBD", 3, false);
    }
    if (!_sawContent)
        return {};
    parse(nullptr, 0, true);
    EpgGuide guide = std::move(_guide);
    _guide = EpgGuide{};
    _lastList = nullptr;
    guide.sortEachByStart();
    return guide;
}

namespace {

bool isSpaceUnit(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isSpaceUnit(char16_t c) {
    return QChar(c).isSpace();
}
int unitValue(char c) {
    return static_cast<unsigned char>(c);
}
int unitValue(char16_t c) {
    return c;
}

// A decimal integer as a strict integer parse reads it: an optional sign, then digits only.
template <typename View> std::optional<int> readInt(View s) {
    if (s.empty())
        return std::nullopt;
    bool negative = false;
    if (unitValue(s[0]) == '+' || unitValue(s[0]) == '-') {
        negative = unitValue(s[0]) == '-';
        s = s.substr(1);
        if (s.empty())
            return std::nullopt;
    }
    int value = 0;
    for (size_t i = 0; i < size_t(s.size()); ++i) {
        const int u = unitValue(s[i]);
        if (u < '0' || u > '9')
            return std::nullopt;
        value = value * 10 + (u - '0');
    }
    return negative ? -value : value;
}

bool isDigitUnit(int u) {
    return u >= '0' && u <= '9';
}

template <typename View> std::optional<qint64> parseTime(View text) {
    size_t from = 0;
    size_t to = size_t(text.size());
    while (from < to && isSpaceUnit(text[from]))
        ++from;
    while (to > from && isSpaceUnit(text[to - 1]))
        --to;
    size_t end = from;
    while (end < to && !isSpaceUnit(text[end]))
        ++end;
    const View d = text.substr(from, end - from);
    if (d.size() < 12)
        return std::nullopt;
    const auto year = readInt(d.substr(0, 4));
    const auto month = readInt(d.substr(4, 2));
    const auto day = readInt(d.substr(6, 2));
    const auto hour = readInt(d.substr(8, 2));
    const auto minute = readInt(d.substr(10, 2));
    const auto second = d.size() >= 14 ? readInt(d.substr(12, 2)) : std::optional<int>(0);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;

    // Out-of-range parts roll over as in calendar arithmetic (month 13 is next January).
    const qint64 months = qint64(*month) - 1;
    const qint64 years = floorDiv(months, 12);
    const qint64 days = daysFromCivil(*year + years, months - years * 12 + 1, 1) + (*day - 1);
    qint64 seconds = ((days * 24 + *hour) * 60 + *minute) * 60 + *second;

    size_t zoneStart = end;
    while (zoneStart < to && isSpaceUnit(text[zoneStart]))
        ++zoneStart;
    size_t zoneEnd = zoneStart;
    while (zoneEnd < to && !isSpaceUnit(text[zoneEnd]))
        ++zoneEnd;
    const View zone = text.substr(zoneStart, zoneEnd - zoneStart);
    // ^([+-])(\d{2}):?(\d{2})$
    const bool colon = zone.size() == 6 && unitValue(zone[3]) == ':';
    if (zone.size() == 5 || colon) {
        const int sign = unitValue(zone[0]);
        const int h1 = unitValue(zone[1]), h2 = unitValue(zone[2]);
        const int m1 = unitValue(zone[colon ? 4 : 3]), m2 = unitValue(zone[colon ? 5 : 4]);
        if ((sign == '+' || sign == '-') && isDigitUnit(h1) && isDigitUnit(h2) && isDigitUnit(m1) &&
            isDigitUnit(m2)) {
            const qint64 offset =
                (qint64((h1 - '0') * 10 + (h2 - '0')) * 60 + (m1 - '0') * 10 + (m2 - '0')) * 60;
            seconds += sign == '-' ? offset : -offset;
        }
    }
    return seconds * 1000;
}

} // namespace

std::optional<qint64> XmltvParser::parseTimeUtcMs(std::string_view utf8) {
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) // non-ASCII white space counts too
            return parseTimeUtcMs(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    return parseTime(utf8);
}

std::optional<qint64> XmltvParser::parseTimeUtcMs(QStringView text) {
    return parseTime(std::u16string_view(text.utf16(), size_t(text.size())));
}

} // namespace kivo
