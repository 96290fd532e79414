#pragma once

#include "net/byte_size.h"
#include "net/described_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace kivo {

// A transfer that failed: no connection, a time-out, an error status or a body
// over its size cap. The description never contains the request's query or user
// info (where Xtream servers carry the account's credentials).
class TransferError : public DescribedError {
public:
    using DescribedError::DescribedError;
};

// A body that grew past its request's size cap (counted after decompression). Unlike
// other transfer failures it never means "no answer": the answer exists and is too big.
class BodyTooLargeError : public TransferError {
public:
    using TransferError::TransferError;
};

// A server that answered with an error status (4xx, 5xx): some protocols mean something
// by the status (a portal's 401 asks for a new token), and their clients tell it apart.
class HttpStatusError : public TransferError {
public:
    HttpStatusError(QString description, int status)
        : TransferError(std::move(description)), _status(status) {}
    int status() const { return _status; }

private:
    int _status;
};

// The limits and headers of one client. Every request has an idle time-out, an
// overall deadline and a size cap: a request that names none of its own gets these.
struct HttpOptions {
    std::chrono::milliseconds connectTimeout{15000};
    // Longest silence allowed once the request is sent.
    std::chrono::milliseconds receiveTimeout{30000};
    // Longest a whole request may take, however steadily its bytes arrive.
    std::chrono::milliseconds deadline{60000};
    // Largest body a request may bring, after decompression. Suits small answers
    // (documents, account answers); requests for more ask for it.
    qint64 maxBytes = qint64(4) << 20;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Bytes that several requests may bring together (an account's three stream lists):
// each has its own cap, and all of them this one. What counts is what they hold in
// memory: the bytes as they arrive and, for a compressed answer, its decoded bytes too.
// The lists are decoded side by side on worker threads, hence the atomic.
class ByteBudget {
public:
    explicit ByteBudget(qint64 bytes) : _total(bytes), _left(bytes) {}
    // Throws BodyTooLargeError once the requests together pass the budget.
    void take(qint64 bytes);
    qint64 total() const { return _total; }

private:
    const qint64 _total;
    std::atomic<qint64> _left;
};

// One request's own limits; what it leaves empty comes from the client's HttpOptions.
struct RequestOptions {
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> deadline;
    std::optional<qint64> maxBytes;
    // Shared with other requests, when there is one.
    std::shared_ptr<ByteBudget> budget;
    // Sent on top of the client's own headers; one of the same name replaces the client's.
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct HttpResponse {
    int status = 0;
    QByteArray contentType;
    QUrl url; // where the answer came from, after any redirects
    QByteArray body;
    bool declaresJson() const;
};

// A body as it arrived, in pieces of at most HttpClient::pieceBytes and still in the
// server's Content-Encoding. Joining or decoding a large body is work for a worker thread
// (a copy into fresh memory, an inflate), not for the UI thread that received it.
struct HttpPieces {
    int status = 0;
    QByteArray contentType;
    QUrl url; // where the answer came from, after any redirects
    QByteArray contentEncoding;
    QList<QByteArray> pieces;
    qint64 size = 0;                    // of the pieces, as sent
    qint64 maxBytes = 0;                // the request's cap, which the decoded body must keep too
    std::shared_ptr<ByteBudget> budget; // the request's shared budget, which the decoded body counts against

    // The decoded body, piece by piece or in one array. Throw BodyTooLargeError past
    // maxBytes and TransferError for an encoding that does not decode.
    void decode(const std::function<void(QByteArrayView)>& consume) const;
    QByteArray body() const;
    // Sent as it is (no content encoding): the pieces are the body.
    bool sentAsIs() const;
    // All pieces in one array (one allocation; a single piece is shared, not copied).
    static QByteArray joined(const QList<QByteArray>& pieces);
};

// One HTTP client per service: its own connection pool, headers and limits.
class HttpClient : public QObject {
    Q_OBJECT
public:
    // Most a reply buffers before the reader takes the bytes: the size of a piece.
    static constexpr qint64 pieceBytes = 512 * 1024;

    explicit HttpClient(HttpOptions options, QObject* parent = nullptr);

    // GETs the whole body, decoded. Throws TransferError on any failure, including
    // statuses outside 200..299, a time-out, the deadline, and BodyTooLargeError past the
    // cap. The body is joined and decoded on the calling thread: for small answers.
    QCoro::Task<HttpResponse> get(QUrl url, RequestOptions options = {});
    // The same, leaving the body in pieces for a worker to join or stream through a parser.
    QCoro::Task<HttpPieces> getPieces(QUrl url, RequestOptions options = {});

    // Starts a GET with this client's headers and limits, for callers that consume the
    // body as it arrives. The bytes come as sent: decode them with a ContentDecoder for
    // contentEncodingOf(reply) and maxBytesOf(reply). The reply is a child of this
    // client's manager and dies with the client; the caller deletes it otherwise. After it
    // finishes, failureOf() tells whether it failed and why, and throwFailure() throws
    // that as the matching TransferError. An address other than http or https throws
    // TransferError at once, before any request.
    QNetworkReply* start(const QUrl& url, RequestOptions options = {});
    // The reason, in plain words ("the server answered 404 Not Found", "too many
    // redirects"), never the network library's own text nor the address.
    static std::optional<QString> failureOf(QNetworkReply* reply);
    // Why the client will not fetch an address ("not an http or https address"), or none.
    static std::optional<QString> addressProblem(const QUrl& url);
    static void throwFailure(QNetworkReply* reply);
    // Throws TransferError when fewer bytes (as sent) arrived than the answer declared.
    static void throwIfCutOff(QNetworkReply* reply, qint64 receivedBytes);
    static QByteArray contentEncodingOf(QNetworkReply* reply);
    // Stops a transfer that is still under way. A reply that already has an error of its
    // own is about to finish: aborting it on top makes Qt report a second error, with a
    // warning about its own internals on the terminal.
    static void stop(QNetworkReply* reply);
    static qint64 maxBytesOf(QNetworkReply* reply);

    // Ends every transfer still under way with an error, so that whoever waits on one
    // goes on (a tool that exits does not leave waiting work behind).
    void abortAll();

    QNetworkAccessManager& manager() { return _manager; }
    const HttpOptions& options() const { return _options; }

private:
    HttpOptions _options;
    QNetworkAccessManager _manager;
};

// "300 ms", "2 min": a limit as people read it (byteSizeText for sizes).
QString durationText(std::chrono::milliseconds duration);

} // namespace kivo
