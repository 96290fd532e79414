#pragma once

#include "net/described_error.h"

#include "data/iptv_models.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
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
// chunk size and the kept programmes, whatever the document's size.
// Not thread-safe, but it may move between threads between calls.
class XmltvParser {
public:
    static constexpr qint64 windowBeforeSecs = 21'600; // 6 hours
    static constexpr qint64 windowAfterSecs = 259'200; // 3 days
    // A single token (tag, comment) larger than this cannot be a guide's.
    static constexpr qint64 maxTokenBytes = qint64(64) << 20;
    // Longer titles are cut: nothing shows that much, and the rest is hostile.
    static constexpr size_t maxTitleBytes = 16384;

    explicit XmltvParser(const QDateTime& now = QDateTime::currentDateTime());
    ~XmltvParser();
    XmltvParser(const XmltvParser&) = delete;
    XmltvParser& operator=(const XmltvParser&) = delete;

    // Throws XmltvError as soon as the input cannot be a guide.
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
    struct Expat;
    struct Open {
        int depth = 0;
        qint64 startMs = 0;
        qint64 stopMs = 0;
        std::string channel;
        int titleDepth = -1; // depth of the title being read, -1 when none
        bool seenTitle = false;
        std::string title;
    };

    void route(const char* data, qsizetype size);
    void repairAndParse(const char* data, qsizetype size);
    void parse(const char* data, qsizetype size, bool final);
    void startElement(const char* name, const char** attributes);
    void endElement();
    void characters(const char* text, int length);
    QDateTime localTime(qint64 utcMs);

    qint64 _windowStartMs;
    qint64 _windowEndMs;
    QByteArray _head; // the first bytes, until gzip or plain is decided
    bool _decided = false;
    std::unique_ptr<Gunzip> _gunzip;
    std::unique_ptr<Expat> _expat;
    std::string _utf8Tail; // an incomplete UTF-8 sequence at the end of the last chunk
    std::string _joined;
    std::string _repaired;
    bool _sawContent = false; // anything but white space
    qint64 _bytesSinceToken = 0;
    int _depth = 0;
    std::vector<Open> _open;
    EpgGuide _guide;
    std::string _lastChannel;
    QList<EpgProgramItem>* _lastList = nullptr;
    QHash<qint64, QDateTime> _localTimes;
};

} // namespace kivo
