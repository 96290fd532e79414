#include "data/xmltv_parser.h"

#include <cstring>
#include <zlib.h>

namespace kivo {

namespace {

constexpr qsizetype inflateChunkBytes = 256 * 1024;

bool isAsciiDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A decimal integer as a strict integer parse reads it: an optional sign, then digits only.
std::optional<int> readInt(QStringView s) {
    if (s.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (s.front() == u'+' || s.front() == u'-') {
        negative = s.front() == u'-';
        s = s.mid(1);
        if (s.isEmpty())
            return std::nullopt;
    }
    int value = 0;
    for (const QChar c : s) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return negative ? -value : value;
}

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
        parse(data, size);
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
            parse(z.out.constData(), produced);
        if (status == Z_STREAM_END)
            z.ended = true;
        else if (status == Z_BUF_ERROR && produced == 0)
            break;
    }
}

void XmltvParser::parse(const char* data, qsizetype size) {
    if (!_sawContent) {
        for (qsizetype i = 0; i < size; ++i) {
            if (!isXmlSpaceByte(data[i])) {
                _sawContent = true;
                break;
            }
        }
    }
    _reader.addData(QByteArray(data, size));
    _bytesSinceToken += size;
    drain();
    if (_bytesSinceToken > maxTokenBytes)
        throw XmltvError(QStringLiteral("The guide is not valid XML: a single element exceeds %1 bytes")
                             .arg(maxTokenBytes));
}

void XmltvParser::drain() {
    for (;;) {
        const QXmlStreamReader::TokenType token = _reader.readNext();
        if (_reader.hasError()) {
            if (_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return; // wait for more data
            fail();
        }
        _bytesSinceToken = 0;
        switch (token) {
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            for (Open& open : _open) {
                if (open.titleDepth >= 0 && open.title.size() < maxTitleChars)
                    open.title.append(_reader.text().left(maxTitleChars - open.title.size()));
            }
            break;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return;
        default:
            break;
        }
    }
}

void XmltvParser::startElement() {
    ++_depth;
    const QStringView name = _reader.name();
    if (name == u"programme") {
        const QXmlStreamAttributes attributes = _reader.attributes();
        const QStringView channel = attributes.value(QLatin1String("channel"));
        if (channel.isEmpty())
            return;
        const std::optional<qint64> start = parseTimeUtcMs(attributes.value(QLatin1String("start")));
        if (!start)
            return;
        const std::optional<qint64> stop = parseTimeUtcMs(attributes.value(QLatin1String("stop")));
        if (!stop || *stop < _windowStartMs || *start > _windowEndMs)
            return;
        Open open;
        open.depth = _depth;
        open.startMs = *start;
        open.stopMs = *stop;
        open.channel = channel.toString();
        _open.push_back(std::move(open));
    } else if (name == u"title" && !_open.empty()) {
        Open& open = _open.back();
        if (!open.seenTitle && _depth == open.depth + 1) {
            open.seenTitle = true;
            open.titleDepth = _depth;
        }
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
                _lastList = &_guide.programmesFor(open.channel);
            }
            _lastList->append(
                EpgProgramItem{open.seenTitle ? open.title.trimmed() : QStringLiteral("Program"),
                               QDateTime::fromMSecsSinceEpoch(open.startMs, Qt::LocalTime),
                               QDateTime::fromMSecsSinceEpoch(open.stopMs, Qt::LocalTime)});
            _open.pop_back();
        }
    }
    if (--_depth == 0)
        _rootClosed = true;
}

void XmltvParser::fail() const {
    throw XmltvError(QStringLiteral("The guide is not valid XML: %1 (line %2, column %3)")
                         .arg(_reader.errorString())
                         .arg(_reader.lineNumber())
                         .arg(_reader.columnNumber()));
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
    if (!_sawContent)
        return {};
    // Once the root element has closed the document is whole; the reader itself
    // cannot know that no trailing comment is still to come.
    if (!_rootClosed)
        throw XmltvError(QStringLiteral("The guide is not valid XML: the document ends early"));
    EpgGuide guide = std::move(_guide);
    _guide = EpgGuide{};
    _lastList = nullptr;
    guide.sortEachByStart();
    return guide;
}

std::optional<qint64> XmltvParser::parseTimeUtcMs(QStringView text) {
    const QStringView trimmedText = text.trimmed();
    qsizetype end = 0;
    while (end < trimmedText.size() && !trimmedText[end].isSpace())
        ++end;
    const QStringView d = trimmedText.left(end);
    if (d.size() < 12)
        return std::nullopt;
    const auto year = readInt(d.mid(0, 4));
    const auto month = readInt(d.mid(4, 2));
    const auto day = readInt(d.mid(6, 2));
    const auto hour = readInt(d.mid(8, 2));
    const auto minute = readInt(d.mid(10, 2));
    const auto second = d.size() >= 14 ? readInt(d.mid(12, 2)) : std::optional<int>(0);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;

    // Out-of-range parts roll over as in calendar arithmetic (month 13 is next January).
    const qint64 months = qint64(*month) - 1;
    const qint64 days =
        daysFromCivil(*year + floorDiv(months, 12), months - floorDiv(months, 12) * 12 + 1, 1) + (*day - 1);
    qint64 seconds = ((days * 24 + *hour) * 60 + *minute) * 60 + *second;

    qsizetype zoneStart = end;
    while (zoneStart < trimmedText.size() && trimmedText[zoneStart].isSpace())
        ++zoneStart;
    qsizetype zoneEnd = zoneStart;
    while (zoneEnd < trimmedText.size() && !trimmedText[zoneEnd].isSpace())
        ++zoneEnd;
    const QStringView zone = trimmedText.mid(zoneStart, zoneEnd - zoneStart);
    // ^([+-])(\d{2}):?(\d{2})$
    const bool colon = zone.size() == 6 && zone[3] == u':';
    if ((zone.size() == 5 || colon) && (zone[0] == u'+' || zone[0] == u'-') && isAsciiDigit(zone[1]) &&
        isAsciiDigit(zone[2]) && isAsciiDigit(zone[colon ? 4 : 3]) && isAsciiDigit(zone[colon ? 5 : 4])) {
        const int hh = (zone[1].unicode() - '0') * 10 + (zone[2].unicode() - '0');
        const int mm = (zone[colon ? 4 : 3].unicode() - '0') * 10 + (zone[colon ? 5 : 4].unicode() - '0');
        const qint64 offset = (qint64(hh) * 60 + mm) * 60;
        seconds += zone[0] == u'-' ? offset : -offset;
    }
    return seconds * 1000;
}

} // namespace kivo
