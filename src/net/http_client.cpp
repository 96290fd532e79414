#include "net/http_client.h"

#include "net/content_decoder.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace kivo {

namespace {

constexpr const char* failureProperty = "kivoFailure";
constexpr const char* tooLargeProperty = "kivoTooLarge";
constexpr const char* maxBytesProperty = "kivoMaxBytes";

// Deletes a reply when the coroutine that holds it ends, unless the reply already went
// with its manager (its client was deleted while the coroutine waited).
class ReplyHandle {
public:
    explicit ReplyHandle(QNetworkReply* reply) : _reply(reply) {}
    ~ReplyHandle() {
        if (_reply)
            _reply->deleteLater();
    }
    ReplyHandle(const ReplyHandle&) = delete;
    ReplyHandle& operator=(const ReplyHandle&) = delete;
    QNetworkReply* get() const { return _reply.data(); }
    explicit operator bool() const { return !_reply.isNull(); }

private:
    QPointer<QNetworkReply> _reply;
};

void failWith(QNetworkReply* reply, const QString& reason, bool tooLarge = false) {
    if (reply->property(failureProperty).isValid())
        return;
    reply->setProperty(failureProperty, reason);
    if (tooLarge)
        reply->setProperty(tooLargeProperty, true);
    // A reply that already has an error of its own is about to finish; aborting it on top
    // makes the network stack report its error twice.
    if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
        reply->abort();
}

QString tooLargeText(qint64 maxBytes) {
    return QCoreApplication::translate("kivo::net", "The answer is larger than %1")
        .arg(byteSizeText(maxBytes));
}

QString statusText(QNetworkReply* reply, int status) {
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    return QCoreApplication::translate("kivo::net", "the server answered %1 %2")
        .arg(status)
        .arg(reason)
        .trimmed();
}

// What went wrong, in the words of someone who knows no network library: the reason is
// shown in brackets after a fixed sentence. Qt's own texts are never passed on (they
// quote whole addresses, query included, and name internal classes).
QString plainFailure(QNetworkReply* reply) {
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.toInt();
    // A redirect that could not be followed (no address given, or one of another kind)
    // reaches Qt as an unknown protocol: it is the server's answer that was the trouble.
    if (status >= 300 && status < 400 && reply->error() != QNetworkReply::TooManyRedirectsError &&
        reply->error() != QNetworkReply::InsecureRedirectError)
        return QCoreApplication::translate("kivo::net", "%1 without an address it could be followed to")
            .arg(statusText(reply, status));
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QCoreApplication::translate("kivo::net", "the server refused the connection");
    case QNetworkReply::RemoteHostClosedError:
        // With a status line in, the answer had begun: its body was cut off.
        return status != 0 ? QCoreApplication::translate("kivo::net", "the server's answer was cut off")
                           : QCoreApplication::translate(
                                 "kivo::net", "the server closed the connection without an answer");
    case QNetworkReply::HostNotFoundError:
        return QCoreApplication::translate("kivo::net", "the server's name was not found");
    case QNetworkReply::TimeoutError:
        return QCoreApplication::translate("kivo::net", "the connection timed out");
    case QNetworkReply::OperationCanceledError:
        return QCoreApplication::translate("kivo::net", "the transfer was stopped");
    case QNetworkReply::SslHandshakeFailedError:
        return QCoreApplication::translate("kivo::net", "the secure connection could not be set up");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QCoreApplication::translate("kivo::net", "the network is not available");
    case QNetworkReply::TooManyRedirectsError:
        return QCoreApplication::translate("kivo::net", "too many redirects");
    case QNetworkReply::InsecureRedirectError:
        return QCoreApplication::translate("kivo::net",
                                           "the server redirected to an address that is not secure");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QCoreApplication::translate("kivo::net", "not an http or https address");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QCoreApplication::translate("kivo::net", "the proxy could not be used");
    default:
        break;
    }
    if (status != 0)
        return statusText(reply, status);
    if (reply->error() == QNetworkReply::ProtocolFailure)
        return QCoreApplication::translate("kivo::net", "the server's answer could not be understood");
    return QCoreApplication::translate("kivo::net", "the transfer failed");
}

} // namespace

void ByteBudget::take(qint64 bytes) {
    if (_left.fetch_sub(bytes, std::memory_order_relaxed) - bytes < 0)
        throw BodyTooLargeError(
            QCoreApplication::translate("kivo::net", "The answers are larger than %1 together")
                .arg(byteSizeText(_total)));
}

bool HttpResponse::declaresJson() const {
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    return type == "application/json" || type.endsWith("+json") || type == "text/json";
}

QByteArray HttpPieces::joined(const QList<QByteArray>& pieces) {
    if (pieces.size() == 1)
        return pieces.first();
    qsizetype total = 0;
    for (const QByteArray& piece : pieces)
        total += piece.size();
    QByteArray out;
    out.reserve(total);
    for (const QByteArray& piece : pieces)
        out.append(piece);
    return out;
}

void HttpPieces::decode(const std::function<void(QByteArrayView)>& consume) const {
    ContentDecoder decoder(contentEncoding, maxBytes, sentAsIs() ? nullptr : budget);
    for (const QByteArray& piece : pieces)
        decoder.feed(piece, consume);
    decoder.finish();
}

bool HttpPieces::sentAsIs() const {
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    return encoding.isEmpty() || encoding == "identity";
}

QByteArray HttpPieces::body() const {
    if (sentAsIs())
        return joined(pieces);
    QByteArray out;
    decode([&out](QByteArrayView slice) { out.append(slice); });
    return out;
}

HttpClient::HttpClient(HttpOptions options, QObject* parent) : QObject(parent), _options(std::move(options)) {
    _manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkReply* HttpClient::start(const QUrl& url, RequestOptions options) {
    // Refused before any request: the network stack would otherwise read local files
    // (file:, qrc:) or guess at what was meant.
    if (const std::optional<QString> problem = addressProblem(url))
        throw TransferError(*problem);
    QNetworkRequest request(url);
    for (const auto& [name, value] : _options.headers)
        request.setRawHeader(name, value);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);
    // Asking for compression ourselves keeps the network stack from unfolding it: the
    // body arrives as sent and is decoded under the cap (ContentDecoder).
    request.setRawHeader("Accept-Encoding", ContentDecoder::acceptedEncodings());
    QNetworkReply* reply = _manager.get(request);

    const qint64 maxBytes = std::max<qint64>(options.maxBytes.value_or(_options.maxBytes), 0);
    reply->setProperty(maxBytesProperty, maxBytes);

    // Connecting may take up to the connect time-out; after that, each silence
    // between bytes may last up to the receive time-out.
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connectTimer->callOnTimeout(reply, [reply] {
        failWith(reply, QCoreApplication::translate("kivo::net", "Connection timed out"));
    });
    connectTimer->start(_options.connectTimeout);

    const auto receiveTimeout = options.receiveTimeout.value_or(_options.receiveTimeout);
    auto* receiveTimer = new QTimer(reply);
    receiveTimer->setSingleShot(true);
    receiveTimer->setInterval(receiveTimeout);
    receiveTimer->callOnTimeout(reply, [reply] {
        failWith(reply,
                 QCoreApplication::translate("kivo::net", "Timed out waiting for the server's answer"));
    });
    auto connected = [connectTimer, receiveTimer] {
        connectTimer->stop();
        receiveTimer->start();
    };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, connected);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, connected);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, connected);

    // However steadily the bytes come, the whole transfer ends by its deadline.
    const auto deadline = options.deadline.value_or(_options.deadline);
    auto* deadlineTimer = new QTimer(reply);
    deadlineTimer->setSingleShot(true);
    deadlineTimer->callOnTimeout(reply, [reply, deadline] {
        failWith(reply,
                 QCoreApplication::translate("kivo::net", "The server did not finish its answer within %1")
                     .arg(durationText(deadline)));
    });
    deadlineTimer->start(deadline);

    // A declared length over the cap fails at once, before any byte of the body. The
    // bytes themselves are counted by whoever reads them (getPieces, ContentDecoder):
    // downloadProgress is emitted at most every 100 ms and may come only at the end.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > maxBytes)
            failWith(reply, tooLargeText(maxBytes), true);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [connectTimer, receiveTimer, deadlineTimer] {
        connectTimer->stop();
        receiveTimer->stop();
        deadlineTimer->stop();
    });
    return reply;
}

std::optional<QString> HttpClient::failureOf(QNetworkReply* reply) {
    const QVariant ownReason = reply->property(failureProperty);
    if (ownReason.isValid())
        return ownReason.toString();
    if (reply->error() != QNetworkReply::NoError)
        return plainFailure(reply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return statusText(reply, status.toInt());
    return std::nullopt;
}

std::optional<QString> HttpClient::addressProblem(const QUrl& url) {
    if (url.isEmpty())
        return QCoreApplication::translate("kivo::net", "no address was given");
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QCoreApplication::translate("kivo::net", "not an http or https address");
    if (!url.isValid() || url.host().isEmpty())
        return QCoreApplication::translate("kivo::net", "the address is not valid");
    return std::nullopt;
}

void HttpClient::throwFailure(QNetworkReply* reply) {
    const std::optional<QString> failure = failureOf(reply);
    if (!failure)
        return;
    if (reply->property(tooLargeProperty).toBool())
        throw BodyTooLargeError(*failure);
    // The server's own error status, when the failure is that and not one of ours.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!reply->property(failureProperty).isValid() && status >= 400)
        throw HttpStatusError(*failure, status);
    throw TransferError(*failure);
}

void HttpClient::throwIfCutOff(QNetworkReply* reply, qint64 receivedBytes) {
    // A reset in the middle of an answer may reach Qt as the end of the transfer: the
    // declared length is what tells a whole answer from a cut one.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && receivedBytes < declared.toLongLong())
        throw TransferError(QCoreApplication::translate("kivo::net", "the server's answer was cut off"));
}

void HttpClient::stop(QNetworkReply* reply) {
    if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
        reply->abort();
}

QByteArray HttpClient::contentEncodingOf(QNetworkReply* reply) {
    return reply->rawHeader("Content-Encoding");
}

qint64 HttpClient::maxBytesOf(QNetworkReply* reply) {
    return reply->property(maxBytesProperty).toLongLong();
}

void HttpClient::abortAll() {
    for (QNetworkReply* reply : _manager.findChildren<QNetworkReply*>()) {
        if (!reply->isFinished())
            failWith(reply, QCoreApplication::translate("kivo::net", "The transfer was stopped"));
    }
}

QCoro::Task<HttpPieces> HttpClient::getPieces(QUrl url, RequestOptions options) {
    const ReplyHandle reply(start(url, options));
    QNetworkReply* const raw = reply.get();
    // The reply's buffer is capped, which keeps each read small (the transfer waits for
    // the next read), and the body is taken in as it arrives: the UI thread never copies
    // a large body in one go.
    raw->setReadBufferSize(pieceBytes);
    auto pieces = std::make_shared<QList<QByteArray>>();
    auto received = std::make_shared<qint64>(0);
    const qint64 maxBytes = maxBytesOf(raw);
    const std::shared_ptr<ByteBudget> budget = options.budget;
    auto take = [raw, pieces, received, maxBytes, budget] {
        // Qt may hold more than the buffer size it was given (at the end of a transfer,
        // say): reading a piece at a time keeps every piece within its size.
        while (raw->bytesAvailable() > 0 && !raw->property(failureProperty).isValid()) {
            QByteArray piece = raw->read(pieceBytes);
            *received += piece.size();
            if (*received > maxBytes) {
                failWith(raw, tooLargeText(maxBytes), true);
                return;
            }
            if (budget) {
                try {
                    budget->take(piece.size());
                } catch (const BodyTooLargeError& overBudget) {
                    failWith(raw, overBudget.description(), true);
                    return;
                }
            }
            pieces->append(std::move(piece));
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    auto waiting = qCoro(raw); // must outlive the wait
    co_await waiting.waitForFinished();
    // Only a finished reply wakes this coroutine: one that went with its client never does.
    throwFailure(raw);
    take();
    throwIfCutOff(raw, *received);
    HttpPieces result;
    result.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = raw->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.contentEncoding = contentEncodingOf(raw);
    result.url = raw->url();
    result.maxBytes = maxBytesOf(raw);
    result.budget = budget;
    result.pieces = std::move(*pieces);
    for (const QByteArray& piece : result.pieces)
        result.size += piece.size();
    co_return result;
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, RequestOptions options) {
    QCoro::Task<HttpPieces> download = getPieces(std::move(url), options);
    const HttpPieces pieces = co_await std::move(download);
    HttpResponse response;
    response.status = pieces.status;
    response.contentType = pieces.contentType;
    response.url = pieces.url;
    response.body = pieces.body();
    co_return response;
}

QString durationText(std::chrono::milliseconds duration) {
    const qint64 ms = duration.count();
    if (ms < 1000)
        return QCoreApplication::translate("kivo::net", "%1 ms").arg(ms);
    if (ms < 120'000)
        return QCoreApplication::translate("kivo::net", "%1 s").arg((ms + 999) / 1000);
    return QCoreApplication::translate("kivo::net", "%1 min").arg((ms + 59'999) / 60'000);
}

} // namespace kivo
