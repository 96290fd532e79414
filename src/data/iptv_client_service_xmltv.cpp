#include "data/iptv_client_service.h"
#include "data/xmltv_parser.h"

#include <QFile>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <variant>

namespace kivo {

namespace {

constexpr auto guideReceiveTimeout = std::chrono::seconds(180);
constexpr qsizetype fileChunkBytes = 256 * 1024;
constexpr qint64 readBufferBytes = 4 << 20;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// A worker step's failure comes back as a value and is rethrown on the UI thread.
template <typename T> using Outcome = std::variant<T, std::exception_ptr>;

template <typename T> T valueOf(Outcome<T> outcome) {
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    return std::get<T>(std::move(outcome));
}

Outcome<bool> feedOnWorker(std::shared_ptr<XmltvParser> parser, QByteArray chunk) {
    try {
        parser->feed(chunk);
        return true;
    } catch (...) {
        return std::current_exception();
    }
}

Outcome<EpgGuide> finishOnWorker(std::shared_ptr<XmltvParser> parser) {
    try {
        return parser->finish();
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

// Awaited values go to named locals, never awaited inside a larger expression:
// g++ 12 destroys some temporaries of such expressions twice.
QCoro::Task<EpgGuide> IptvClientService::fetchAndParseXmltv(QString address) {
    const QUrl url(address);
    const RequestOptions options{.receiveTimeout = guideReceiveTimeout};
    std::unique_ptr<QNetworkReply, DeleteLater> reply(_http.start(url, options));
    // The network may outrun the parser: past this much unread data the reply stops
    // reading from the socket, so a fast server cannot fill memory with the guide.
    reply->setReadBufferSize(readBufferBytes);
    // One parser, handed from one worker step to the next: each step sees the
    // previous one finished, so nothing is shared at the same time. The UI thread
    // only moves chunks; while a step runs, the next chunk gathers in the reply.
    auto parser = std::make_shared<XmltvParser>();
    for (;;) {
        if (reply->bytesAvailable() == 0 && !reply->isFinished()) {
            auto replyAwaiter = qCoro(reply.get()); // must outlive the wait
            co_await replyAwaiter.waitForReadyRead(-1);
        }
        if (auto failure = HttpClient::failureOf(reply.get())) {
            reply->abort();
            throw TransferError(*failure);
        }
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty()) {
            QFuture<Outcome<bool>> feeding = QtConcurrent::run(feedOnWorker, parser, chunk);
            const Outcome<bool> fed = co_await feeding;
            if (std::holds_alternative<std::exception_ptr>(fed))
                reply->abort();
            valueOf(fed);
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
    }
    if (auto failure = HttpClient::failureOf(reply.get()))
        throw TransferError(*failure);
    QFuture<Outcome<EpgGuide>> finishing = QtConcurrent::run(finishOnWorker, parser);
    Outcome<EpgGuide> finished = co_await finishing;
    co_return valueOf(std::move(finished));
}

EpgGuide IptvClientService::parseXmltvBytes(const QByteArray& bytes) {
    XmltvParser parser;
    parser.feed(bytes);
    return parser.finish();
}

EpgGuide IptvClientService::parseXmltvFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("Could not read the guide file: ") + file.errorString());
    XmltvParser parser;
    QByteArray chunk(fileChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            throw TransferError(QStringLiteral("Could not read the guide file: ") + file.errorString());
        if (read == 0)
            break;
        parser.feed(chunk.constData(), qsizetype(read));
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
