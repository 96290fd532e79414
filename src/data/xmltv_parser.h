#pragma once

#include "data/iptv_models.h"

#include <QByteArray>
#include <QDateTime>
#include <QXmlStreamReader>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

// A guide that cannot be read: not well-formed XML, or gzip data that is corrupt
// or cut short.
class XmltvError : public std::exception {
public:
    explicit XmltvError(QString description)
        : _description(std::move(description)), _utf8(_description.toUtf8()) {}
    const QString& description() const { return _description; }
    const char* what() const noexcept override { return _utf8.constData(); }

private:
    QString _description;
    QByteArray _utf8;
};

// Incremental XMLTV parser: feed it the document (plain or gzip, told apart by its
// first two bytes) in chunks of any size; it inflates and parses as it goes and
// keeps only the programmes that overlap the window around `now`. Memory stays
// bounded by the chunk size and the kept programmes, whatever the document's size.
// Not thread-safe, but it may move between threads between calls.
class XmltvParser {
public:
    static constexpr qint64 windowBeforeSecs = 21'600; // 6 hours
    static constexpr qint64 windowAfterSecs = 259'200; // 3 days
    // A single token (tag or text run) larger than this cannot be a guide's.
    static constexpr qint64 maxTokenBytes = qint64(64) << 20;
    // Longer titles are cut: nothing shows that much, and the rest is hostile.
    static constexpr qsizetype maxTitleChars = 4096;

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

private:
    struct Gunzip;
    struct Open {
        int depth = 0;
        bool keep = false;
        qint64 startMs = 0;
        qint64 stopMs = 0;
        QString channel;
        int titleDepth = -1; // depth of the title being read, -1 when none
        bool seenTitle = false;
        QString title;
    };

    void route(const char* data, qsizetype size);
    void parse(const char* data, qsizetype size);
    void drain();
    void startElement();
    void endElement();
    [[noreturn]] void fail() const;

    qint64 _windowStartMs;
    qint64 _windowEndMs;
    QByteArray _head; // the first bytes, until gzip or plain is decided
    bool _decided = false;
    std::unique_ptr<Gunzip> _gunzip;
    bool _sawContent = false; // anything but white space
    QXmlStreamReader _reader;
    qint64 _bytesSinceToken = 0;
    int _depth = 0;
    bool _rootClosed = false;
    std::vector<Open> _open;
    EpgGuide _guide;
    QString _lastChannel;
    QList<EpgProgramItem>* _lastList = nullptr;
};

} // namespace kivo
