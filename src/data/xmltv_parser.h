#pragma once

#include "data/iptv_models.h"
#include "data/xml_splitter.h"
#include "net/described_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// A guide that cannot be read: not well-formed XML, or gzip data that is corrupt
// or cut short.
class XmltvError : public DescribedError {
public:
    using DescribedError::DescribedError;
};

// Incremental XMLTV parser: feed it the document (plain or gzip, told apart by its
// first two bytes) in chunks of any size; it inflates, repairs malformed UTF-8
// (each bad sequence becomes U+FFFD) and parses as it goes, keeping only the
// programmes that overlap the window around `now`. Memory stays bounded by the
// block size and the kept programmes, whatever the document's size; the programmes and
// the depth of elements have limits of their own.
//
// A large guide is parsed on several cores: the document is cut into blocks between
// two children of the root (XmlSplitter), and each block goes to one of a few lanes,
// each an XML parser of its own on a thread of its own that was first given the
// document's prologue. A block that could not be cut goes to the lane of the block
// before it, which then reads on as if nothing had been cut. The lanes' programmes are
// put back into document order at the end, so the guide is the one a single parser
// would build. Documents smaller than one block are parsed on the calling thread.
//
// Not thread-safe, but it may move between threads between calls.
class XmltvParser {
public:
    static constexpr qint64 windowBeforeSecs = 21'600; // 6 hours
    static constexpr qint64 windowAfterSecs = 259'200; // 3 days
    // A single token (tag, comment) larger than this cannot be a guide's.
    static constexpr qint64 maxTokenBytes = qint64(64) << 20;
    // Longer titles are cut: nothing shows that much, and the rest is hostile.
    static constexpr size_t maxTitleBytes = 16384;
    // A category is a word or two; what is longer names no family anyway.
    static constexpr size_t maxCategoryBytes = 256;

    // Real guides nest four or five levels deep. Every open element costs the XML parser
    // memory (46 times its bytes), so a document of start tags alone must be stopped early.
    static constexpr int maxElementDepth = 256;
    // In the window, the busiest channel of the real guides we test with lists 257
    // programmes, and a generated 6 000-channel guide 440 000 in all. A channel past its
    // limit keeps its first programmes: the rest are repeats or noise, and the other
    // channels stay. A guide past its limit fails: it would only keep growing (about
    // 160 bytes a programme), and part of a guide would hide whole channels unannounced.
    static constexpr qint64 maxChannelProgrammes = 5'000;
    static constexpr qint64 maxGuideProgrammes = 2'000'000;
    // The largest guides are about a gigabyte unpacked.
    static constexpr qint64 maxUnpackedBytes = qint64(2) << 30;

    struct Options {
        qsizetype blockBytes = 1 << 20;
        int lanes = 0; // 0: one per core, at most four; 1: everything on the calling thread
        // Tests lower these.
        int elementDepthLimit = maxElementDepth;
        qint64 channelProgrammeLimit = maxChannelProgrammes;
        qint64 programmeLimit = maxGuideProgrammes;
        // The most bytes the document may take once unpacked: a gzip guide is counted
        // after unpacking, whatever its transfer said about it (a few megabytes of gzip
        // unfold into gigabytes). The callers give the guide's own cap.
        qint64 unpackedLimit = maxUnpackedBytes;
    };

    explicit XmltvParser(const QDateTime& now = QDateTime::currentDateTime());
    XmltvParser(const QDateTime& now, Options options);
    ~XmltvParser();
    XmltvParser(const XmltvParser&) = delete;
    XmltvParser& operator=(const XmltvParser&) = delete;

    // Throws XmltvError once the input is known not to be a guide (for a large
    // document, at most a few blocks later).
    void feed(const char* data, qsizetype size);
    void feed(const QByteArray& bytes) { feed(bytes.constData(), bytes.size()); }
    // The guide, each channel's programmes sorted by start. Throws XmltvError when
    // the document or the gzip stream ended early.
    EpgGuide finish();

    // UTC milliseconds since the epoch of an XMLTV time, or none when unusable.
    static std::optional<qint64> parseTimeUtcMs(QStringView text);
    static std::optional<qint64> parseTimeUtcMs(std::string_view utf8);

private:
    struct Gunzip;
    struct Lane;

    void route(const char* data, qsizetype size);
    void dispatch(const char* data, qsizetype size);
    bool sendBlock();
    void send(qsizetype size, bool startsBetweenElements);
    void parseAllInFirstLane();
    void waitForLanes();

    Options _options;
    std::atomic<qint64> _guideProgrammes{0};
    qint64 _windowStartMs;
    qint64 _windowEndMs;
    QByteArray _head; // the first bytes, until gzip or plain is decided
    bool _decided = false;
    std::unique_ptr<Gunzip> _gunzip;
    bool _sawContent = false; // anything but white space
    qint64 _unpacked = 0;     // bytes of the document, after unpacking

    std::unique_ptr<QThreadPool> _pool; // the lanes' threads; none when there is one lane
    std::vector<std::unique_ptr<Lane>> _lanes;
    std::unique_ptr<XmlSplitter> _splitter;
    std::string _pending;    // bytes not yet given to a lane
    qsizetype _scanFrom = 0; // where in _pending the splitter goes on
    bool _pendingStartsBetweenElements = false;
    bool _sequential = false; // every byte goes straight to the first lane
    std::string _prologue;
    quint32 _nextBlock = 0;
    int _lastLane = 0;
};

} // namespace kivo
