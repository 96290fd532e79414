#include "data/iptv_client_service.h"
#include "data/xmltv_parser.h"
#include "net/content_decoder.h"
#include "net/local_file.h"

#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <variant>

namespace kivo {

namespace {

constexpr qint64 readBufferBytes = 4 << 20;

// A worker step's failure comes back as a value and is rethrown on the UI thread.
template <typename T> using Outcome = std::variant<T, std::exception_ptr>;

template <typename T> T valueOf(Outcome<T> outcome) {
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    return std::get<T>(std::move(outcome));
}

// The guide's parser and the decoder of the answer's Content-Encoding in front of it,
// handed from one worker step to the next.
struct GuideReader {
    ContentDecoder decoder;
    XmltvParser parser;

    // The cap counts the guide's bytes as the transfer decoded them and, for a guide
    // that is gzip itself, once more after the parser unpacked them.
    GuideReader(ContentDecoder contentDecoder, qint64 maxBytes, const QDateTime& now)
        : decoder(std::move(contentDecoder)), parser(now, unpackedWithin(maxBytes)) {}

    static XmltvParser::Options unpackedWithin(qint64 maxBytes) {
        XmltvParser::Options options;
        options.unpackedLimit = maxBytes;
        return options;
    }
};

Outcome<bool> feedOnWorker(std::shared_ptr<GuideReader> reader, QByteArray chunk) {
    try {
        reader->decoder.feed(
            chunk, [&reader](QByteArrayView slice) { reader->parser.feed(slice.data(), slice.size()); });
        return true;
    } catch (...) {
        return std::current_exception();
    }
}

Outcome<EpgGuide> finishOnWorker(std::shared_ptr<GuideReader> reader) {
    try {
        reader->decoder.finish();
        return reader->parser.finish();
    } catch (...) {
        return std::current_exception();
    }
}

// Deletes the reply when the coroutine ends, unless it already went with its client.
struct ReplyGuard {
    QPointer<QNetworkReply> reply;
    ~ReplyGuard() {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

// Awaited values go to named locals, never awaited inside a larger expression:
// g++ 12 destroys some temporaries of such expressions twice.
QCoro::Task<EpgGuide> IptvClientService::fetchAndParseXmltv(QString address) {
    const QPointer<IptvClientService> self(this);
    const QDateTime now = _clock->wallTime(); // the programmes kept lie around it
    const QUrl url(address);
    const ReplyGuard guard{_http.start(url, _limits.guide)};
    QNetworkReply* const reply = guard.reply.data();
    // The network may outrun the parser: past this much unread data the reply stops
    // reading from the socket, so a fast server cannot fill memory with the guide.
    reply->setReadBufferSize(readBufferBytes);
    // One reader, handed from one worker step to the next: each step sees the previous
    // one finished, so nothing is shared at the same time. The UI thread only moves
    // chunks; while a step runs, the next chunk gathers in the reply.
    std::shared_ptr<GuideReader> reader;
    qint64 received = 0;
    for (;;) {
        if (reply->bytesAvailable() == 0 && !reply->isFinished()) {
            auto replyAwaiter = qCoro(reply); // must outlive the wait
            co_await replyAwaiter.waitForReadyRead(-1);
        }
        HttpClient::throwFailure(reply);
        if (!reader) {
            // The headers are in once the first bytes (or the end) arrived.
            ContentDecoder decoder(HttpClient::contentEncodingOf(reply), HttpClient::maxBytesOf(reply));
            reader = std::make_shared<GuideReader>(std::move(decoder), HttpClient::maxBytesOf(reply), now);
        }
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (!chunk.isEmpty()) {
            QFuture<Outcome<bool>> feeding = QtConcurrent::run(feedOnWorker, reader, chunk);
            const Outcome<bool> fed = co_await feeding;
            // The client, and with it the reply, may have gone while the worker ran.
            _ensureAlive(self);
            if (std::holds_alternative<std::exception_ptr>(fed))
                HttpClient::stop(reply);
            valueOf(fed);
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
    }
    HttpClient::throwFailure(reply);
    HttpClient::throwIfCutOff(reply, received);
    QFuture<Outcome<EpgGuide>> finishing = QtConcurrent::run(finishOnWorker, reader);
    Outcome<EpgGuide> finished = co_await finishing;
    _ensureAlive(self);
    co_return valueOf(std::move(finished));
}

EpgGuide IptvClientService::parseXmltvBytes(const QByteArray& bytes) {
    XmltvParser parser;
    parser.feed(bytes);
    return parser.finish();
}

EpgGuide IptvClientService::parseXmltvFile(const QString& path, qint64 maxBytes) {
    // A small .gz file may hold gigabytes: the cap counts what it unpacks to as well.
    XmltvParser::Options options;
    options.unpackedLimit = maxBytes;
    XmltvParser parser(QDateTime::currentDateTime(), options);
    try {
        readRegularFile(path, maxBytes,
                        [&parser](const char* data, qsizetype size) { parser.feed(data, size); });
    } catch (const TransferError& failure) {
        throw TransferError(QStringLiteral("Could not read the guide file: ") + failure.description());
    }
    return parser.finish();
}

std::optional<QDateTime> IptvClientService::parseXmltvDate(QStringView text) {
    const std::optional<qint64> utcMs = XmltvParser::parseTimeUtcMs(text);
    if (!utcMs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*utcMs, Qt::LocalTime);
}

} // namespace kivo
