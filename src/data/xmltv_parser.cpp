#include "data/xmltv_parser.h"

#include "data/control_characters.h"
#include "data/text_limits.h"
#include "data/utf8_repair.h"
#include "net/byte_size.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>
#include <expat.h>
#include <unordered_map>
#include <zlib.h>

namespace kivo {

namespace {

constexpr qsizetype inflateChunkBytes = 256 * 1024;
// A prologue (declaration, document type, root tag) is a few hundred bytes; past this
// much without a root element the document is read in one lane.
constexpr qsizetype maxPrologueBytes = 4 << 20;

XmltvError elementTooLarge() {
    return XmltvError(QStringLiteral("The guide is not valid XML: a single element exceeds %1 bytes")
                          .arg(XmltvParser::maxTokenBytes));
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

// One XML parser and the programmes it has read, in the order it read them. A lane's
// blocks run one after another on the parser's pool; `order` puts the programmes of all
// lanes back into document order.
struct XmltvParser::Lane {
    struct Open {
        int depth = 0;
        qint64 startMs = 0;
        qint64 stopMs = 0;
        std::string channel;
        int titleDepth = -1; // depth of the title being read, -1 when none
        bool seenTitle = false;
        std::string title;
        int categoryDepth = -1; // depth of the category being read, -1 when none
        std::string category;
        EpgGenre genre = EpgGenre::None;
    };
    struct Parsed {
        quint64 order; // block number in the high half, count within the lane in the low
        QString channel;
        EpgProgramItem programme;
    };

    Lane(qint64 windowStart, qint64 windowEnd, const Options& options, std::atomic<qint64>& guideProgrammes)
        : parser(XML_ParserCreate("UTF-8")), windowStartMs(windowStart), windowEndMs(windowEnd),
          depthLimit(options.elementDepthLimit), channelLimit(options.channelProgrammeLimit),
          guideLimit(options.programmeLimit), guideProgrammes(guideProgrammes) {
        if (!parser)
            throw XmltvError(QStringLiteral("Could not start reading the guide"));
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Lane::onStart, &Lane::onEnd);
        // The text handler is set only while a title or a category is being read (readTitles).
    }
    ~Lane() { XML_ParserFree(parser); }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // Throws XmltvError when the bytes are not XML.
    void parse(const char* data, qsizetype size, bool final) {
        bytesSinceToken += size;
        const XML_Status status = XML_Parse(parser, data, int(size), final ? 1 : 0);
        if (callbackFailure)
            std::rethrow_exception(callbackFailure);
        if (status != XML_STATUS_OK) {
            const QString reason = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)));
            if (!readAllSoFar)
                throw XmltvError(QStringLiteral("The guide is not valid XML: %1").arg(reason));
            throw XmltvError(QStringLiteral("The guide is not valid XML: %1 (line %2, column %3)")
                                 .arg(reason)
                                 .arg(XML_GetCurrentLineNumber(parser))
                                 .arg(XML_GetCurrentColumnNumber(parser)));
        }
        if (bytesSinceToken > maxTokenBytes)
            throw elementTooLarge();
    }

    // Repairs and parses the next bytes of this lane's part of the document. Each lane
    // repairs its own bytes: a block that was not cut between elements always goes on
    // in the same lane, so a character cut by a block's end is completed there.
    void read(const char* data, qsizetype size) {
        utf8.feed(data, size,
                  [this](const char* repaired, qsizetype length) { parse(repaired, length, false); });
    }
    // The end of this lane's part: `closing` (the root's end tag for all but the lane with
    // the document's own end), then the end of its input.
    void end(std::string_view closing) {
        if (utf8.endsCut())
            parse("\xEF\xBF\xBD", 3, false);
        if (!closing.empty())
            parse(closing.data(), qsizetype(closing.size()), false);
        parse(nullptr, 0, true);
    }

    // Waits for the block this lane is on, then rethrows its failure if it had one.
    void wait() {
        running.waitForFinished();
        if (failure)
            std::rethrow_exception(failure);
    }

    // Exceptions must not cross expat's C frames: they stop the parser and are
    // rethrown once it has returned.
    template <typename F> static void guarded(void* user, F f) {
        auto* lane = static_cast<Lane*>(user);
        try {
            lane->bytesSinceToken = 0;
            f(lane);
        } catch (...) {
            lane->callbackFailure = std::current_exception();
            XML_StopParser(lane->parser, XML_FALSE);
        }
    }
    static void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
        guarded(user, [&](Lane* lane) { lane->startElement(name, attributes); });
    }
    static void XMLCALL onEnd(void* user, const XML_Char*) {
        guarded(user, [&](Lane* lane) { lane->endElement(); });
    }
    static void XMLCALL onText(void* user, const XML_Char* text, int length) {
        guarded(user, [&](Lane* lane) { lane->characters(text, length); });
    }

    void startElement(const char* name, const char** attributes);
    void endElement();
    // Most of a guide's text is descriptions and credits that are never kept; without a
    // handler expat does not hand them over at all.
    void readTitles(int change) {
        const bool wasReading = titlesOpen > 0;
        titlesOpen += change;
        if (wasReading != (titlesOpen > 0))
            XML_SetCharacterDataHandler(parser, titlesOpen > 0 ? &Lane::onText : nullptr);
    }
    void characters(const char* text, int length);
    QDateTime localTime(qint64 utcMs);

    XML_Parser parser;
    Utf8Repair utf8;
    std::exception_ptr callbackFailure;
    const qint64 windowStartMs;
    const qint64 windowEndMs;
    const int depthLimit;
    const qint64 channelLimit;
    const qint64 guideLimit;
    // Programmes in the window so far, in all lanes: whether the guide is past its limit
    // does not depend on how the document was shared out.
    std::atomic<qint64>& guideProgrammes;
    qint64 bytesSinceToken = 0;
    int depth = 0;
    int titlesOpen = 0; // open programmes reading their title
    std::vector<Open> open;
    std::vector<Parsed> programmes;
    // Programmes kept per channel in this lane. Each lane keeps its channels' first
    // programmes up to the limit, which includes the first ones of the whole document
    // that the merge keeps.
    std::unordered_map<std::string, qint64> keptPerChannel;
    std::string lastChannel;
    QString lastChannelText;
    qint64* lastChannelKept = nullptr;
    quint64 block = 0;
    quint32 count = 0;
    QHash<qint64, QDateTime> localTimes;

    bool started = false; // has been given a block (and, unless first, the prologue)
    // Whether this lane has read every byte of the document so far; only then are the
    // line and column its parser reports the document's.
    bool readAllSoFar = true;
    std::string reading; // the block the lane's thread is on
    QFuture<void> running;
    std::exception_ptr failure;
};

XmltvParser::XmltvParser(const QDateTime& now) : XmltvParser(now, Options{}) {}

XmltvParser::XmltvParser(const QDateTime& now, Options options) : _options(options) {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    _windowStartMs = nowMs - windowBeforeSecs * 1000;
    _windowEndMs = nowMs + windowAfterSecs * 1000;
    const int lanes = _options.lanes > 0 ? _options.lanes : std::clamp(QThread::idealThreadCount(), 1, 4);
    for (int i = 0; i < lanes; ++i)
        _lanes.push_back(std::make_unique<Lane>(_windowStartMs, _windowEndMs, _options, _guideProgrammes));
    _lanes.front()->started = true; // it reads the document from its first byte
    _sequential = lanes == 1;
    if (!_sequential) {
        _pool = std::make_unique<QThreadPool>();
        _pool->setMaxThreadCount(lanes);
        _splitter = std::make_unique<XmlSplitter>();
    }
}

XmltvParser::~XmltvParser() {
    for (auto& lane : _lanes)
        lane->running.waitForFinished();
}

void XmltvParser::feed(const char* data, qsizetype size) {
    if (size <= 0)
        return;
    if (!_decided) {
        if (_head.size() + size < 3) {
            _head.append(data, size);
            return;
        }
        // Only the few bytes before this call are copied, never a whole document given at once.
        const qsizetype fromHead = _head.size();
        _head.append(data, std::min<qsizetype>(size, 3));
        _decided = true;
        if (static_cast<unsigned char>(_head[0]) == 0x1f && static_cast<unsigned char>(_head[1]) == 0x8b)
            _gunzip = std::make_unique<Gunzip>();
        const QByteArray head = std::move(_head);
        _head.clear();
        if (fromHead > 0)
            route(head.constData(), fromHead);
    }
    route(data, size);
}

void XmltvParser::route(const char* data, qsizetype size) {
    if (!_gunzip) {
        dispatch(data, size);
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
            dispatch(z.out.constData(), produced);
        if (status == Z_STREAM_END)
            z.ended = true;
        else if (status == Z_BUF_ERROR && produced == 0)
            break;
    }
}

void XmltvParser::Lane::startElement(const char* name, const char** attributes) {
    if (++depth > depthLimit)
        throw XmltvError(
            QStringLiteral("The guide nests its elements more than %1 levels deep").arg(depthLimit));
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
        // No channel id is that long: a hostile one would be copied into every programme.
        if (channel.empty() || qsizetype(channel.size()) > maxTextBytes)
            return;
        const std::optional<qint64> startMs = parseTimeUtcMs(start);
        if (!startMs)
            return;
        const std::optional<qint64> stopMs = parseTimeUtcMs(stop);
        if (!stopMs || *stopMs < windowStartMs || *startMs > windowEndMs)
            return;
        Open programme;
        programme.depth = depth;
        programme.startMs = *startMs;
        programme.stopMs = *stopMs;
        programme.channel.assign(channel);
        open.push_back(std::move(programme));
    } else if (!open.empty() && std::strcmp(name, "title") == 0) {
        Open& programme = open.back();
        if (!programme.seenTitle && depth == programme.depth + 1) {
            programme.seenTitle = true;
            programme.titleDepth = depth;
            readTitles(+1);
        }
    } else if (!open.empty() && std::strcmp(name, "category") == 0) {
        // Read until one names a family (film, sport, news, children): that one decides.
        Open& programme = open.back();
        if (depth == programme.depth + 1 &&
            withCategory(programme.genre, EpgGenre::Other) == EpgGenre::Other) {
            programme.categoryDepth = depth;
            programme.category.clear();
            readTitles(+1);
        }
    }
}

void XmltvParser::Lane::characters(const char* text, int length) {
    for (Open& programme : open) {
        if (programme.titleDepth >= 0 && programme.title.size() < maxTitleBytes)
            programme.title.append(text, std::min(size_t(length), maxTitleBytes - programme.title.size()));
        if (programme.categoryDepth >= 0 && programme.category.size() < maxCategoryBytes)
            programme.category.append(text,
                                      std::min(size_t(length), maxCategoryBytes - programme.category.size()));
    }
}

void XmltvParser::Lane::endElement() {
    if (!open.empty()) {
        Open& programme = open.back();
        if (programme.titleDepth == depth) {
            programme.titleDepth = -1;
            readTitles(-1);
        } else if (programme.categoryDepth == depth) {
            programme.categoryDepth = -1;
            readTitles(-1);
            programme.genre =
                withCategory(programme.genre, epgGenreOfCategory(QString::fromStdString(programme.category)));
        } else if (programme.depth == depth) {
            if (guideProgrammes.fetch_add(1, std::memory_order_relaxed) >= guideLimit)
                throw XmltvError(
                    QStringLiteral("The guide has more than %1 programmes around the present time")
                        .arg(guideLimit));
            if (programme.channel != lastChannel || !lastChannelKept) {
                lastChannel = programme.channel;
                lastChannelText = QString::fromStdString(programme.channel);
                lastChannelKept = &keptPerChannel[programme.channel];
            }
            if (*lastChannelKept < channelLimit) {
                ++*lastChannelKept;
                // The title as the screens show it, without control characters to hide behind.
                QString title = programme.seenTitle
                                    ? dropControlCharacters(QString::fromStdString(programme.title)).trimmed()
                                    : QStringLiteral("Program");
                programmes.push_back(Parsed{
                    (block << 32) | count++,
                    lastChannelText,
                    EpgProgramItem{std::move(title), localTime(programme.startMs),
                                   localTime(programme.stopMs), programme.genre},
                });
            }
            open.pop_back();
        }
    }
    --depth;
}

QDateTime XmltvParser::Lane::localTime(qint64 utcMs) {
    // Guides repeat the same few thousand instants (one programme's stop is the next
    // one's start, channels share a grid), and each conversion to local time asks
    // the C library, which re-reads the time-zone file when TZ is unset.
    auto it = localTimes.constFind(utcMs);
    if (it == localTimes.constEnd())
        it = localTimes.insert(utcMs, QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime));
    return *it;
}

void XmltvParser::dispatch(const char* data, qsizetype size) {
    _unpacked += size;
    if (_unpacked > _options.unpackedLimit)
        throw XmltvError(QStringLiteral("The guide is larger than %1 once unpacked")
                             .arg(byteSizeText(_options.unpackedLimit)));
    if (!_sawContent) {
        // White space and a byte-order mark before the document are dropped, however
        // the bytes arrive: servers written in PHP often send a blank line before the XML
        // declaration, which XML itself refuses. A blank document is an empty guide.
        while (size > 0 && isXmlSpaceByte(*data)) {
            ++data;
            --size;
        }
        if (size == 0)
            return;
        _sawContent = true;
    }
    // A block at a time, so that what is left after each cut (and moved to the front)
    // stays small however much came in one call.
    while (size > 0) {
        if (_sequential) { // from the start, or since the prologue was found not to be one
            _lanes.front()->read(data, size);
            return;
        }
        const qsizetype piece = std::min(size, _options.blockBytes);
        _pending.append(data, size_t(piece));
        data += piece;
        size -= piece;
        while (qsizetype(_pending.size()) >= _options.blockBytes && sendBlock()) {
        }
        if (qsizetype(_pending.size()) > maxTokenBytes + _options.blockBytes)
            throw elementTooLarge();
    }
}

// Gives the lanes the next block of _pending: up to the last cut in about a block's
// worth of bytes, or, when there is none, as far as the splitter got.
bool XmltvParser::sendBlock() {
    std::string_view window(_pending);
    XmlSplitter::Scan scan =
        _splitter->scan(window.substr(0, size_t(std::max(_options.blockBytes, _scanFrom))), _scanFrom);
    if (scan.lastCut < 0 && scan.scannedTo == _scanFrom) // a token longer than the window
        scan = _splitter->scan(window, _scanFrom);
    _scanFrom = scan.scannedTo;
    if (scan.prologueEnd >= 0)
        _prologue.assign(_pending, 0, size_t(scan.prologueEnd));
    if (!_splitter->rootSeen()) {
        // Whatever this is, it is not a guide's prologue: read it all in one lane,
        // whose parser will say what is wrong with it.
        if (qsizetype(_pending.size()) > maxPrologueBytes)
            parseAllInFirstLane();
        return false;
    }
    const qsizetype end = scan.lastCut > 0 ? scan.lastCut : scan.scannedTo;
    if (end <= 0)
        return false;
    const bool startsBetweenElements = _pendingStartsBetweenElements;
    _pendingStartsBetweenElements = end == scan.lastCut;
    send(end, startsBetweenElements);
    _scanFrom -= end;
    return true;
}

// Hands the first `size` bytes of _pending to a lane.
void XmltvParser::send(qsizetype size, bool startsBetweenElements) {
    // A block that starts inside an element continues the previous block's lane.
    const int index = startsBetweenElements ? (_lastLane + 1) % int(_lanes.size()) : _lastLane;
    const bool continuesTheLane = index == _lastLane;
    _lastLane = index;
    Lane& lane = *_lanes[size_t(index)];
    std::string block = _pending.substr(0, size_t(size));
    _pending.erase(0, size_t(size));
    lane.wait(); // one block at a time per lane keeps memory at a few blocks
    lane.readAllSoFar = lane.readAllSoFar && continuesTheLane;
    lane.reading = std::move(block);
    const std::string* prologue = lane.started ? nullptr : &_prologue;
    lane.started = true;
    const quint32 number = _nextBlock++;
    lane.running = QtConcurrent::run(_pool.get(), [&lane, prologue, number] {
        try {
            lane.block = number;
            if (prologue)
                lane.read(prologue->data(), qsizetype(prologue->size()));
            lane.read(lane.reading.data(), qsizetype(lane.reading.size()));
        } catch (...) {
            lane.failure = std::current_exception();
        }
    });
}

void XmltvParser::parseAllInFirstLane() {
    _sequential = true;
    const std::string pending = std::move(_pending);
    _pending = {};
    _lanes.front()->read(pending.data(), qsizetype(pending.size()));
}

void XmltvParser::waitForLanes() {
    std::exception_ptr failure;
    for (auto& lane : _lanes) {
        try {
            lane->wait();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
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
    if (!_sequential && _nextBlock == 0) {
        parseAllInFirstLane(); // smaller than a block
    } else if (!_sequential) { // the rest goes to the lanes, which then close their part
        if (!_pending.empty())
            send(qsizetype(_pending.size()), _pendingStartsBetweenElements);
        waitForLanes();
        // The document's own end is in the lane that read the last block; the others
        // close the root they were given with the prologue.
        const std::string rootEnd = "</" + _splitter->rootName() + ">";
        for (size_t i = 0; i < _lanes.size(); ++i) {
            if (_lanes[i]->started && int(i) != _lastLane)
                _lanes[i]->end(rootEnd);
        }
    }
    _lanes[size_t(_lastLane)]->end({});

    // Back into document order: each lane's programmes are in order already.
    EpgGuide guide;
    std::vector<size_t> next(_lanes.size(), 0);
    QList<EpgProgramItem>* list = nullptr;
    QString listChannel;
    for (;;) {
        Lane* earliest = nullptr;
        size_t earliestIndex = 0;
        for (size_t i = 0; i < _lanes.size(); ++i) {
            const auto& programmes = _lanes[i]->programmes;
            if (next[i] < programmes.size() &&
                (!earliest || programmes[next[i]].order < earliest->programmes[next[earliestIndex]].order)) {
                earliest = _lanes[i].get();
                earliestIndex = i;
            }
        }
        if (!earliest)
            break;
        Lane::Parsed& parsed = earliest->programmes[next[earliestIndex]++];
        if (!list || parsed.channel != listChannel) {
            listChannel = parsed.channel;
            list = &guide.programmesFor(listChannel);
        }
        if (list->size() < _options.channelProgrammeLimit)
            list->append(std::move(parsed.programme));
    }
    for (auto& lane : _lanes)
        lane->programmes = {};
    guide.sortEachByStart();
    return guide;
}

} // namespace kivo
