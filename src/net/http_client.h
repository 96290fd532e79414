#pragma once

#include "net/described_error.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

class QNetworkReply;

namespace kivo {

// A transfer that failed: no connection, a time-out, an error status or a body
// over its size cap. The description never contains the request's query or user
// info (where Xtream servers carry the account's credentials).
class TransferError : public DescribedError {
public:
    using DescribedError::DescribedError;
};

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{15000};
    // Longest silence allowed once the request is sent.
    std::chrono::milliseconds receiveTimeout{30000};
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct HttpResponse {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    bool declaresJson() const;
};

struct RequestOptions {
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // Bodies larger than this fail with a TransferError (-1: no cap).
    qint64 maxBytes = -1;
};

// One HTTP client per service: its own connection pool, headers and time-outs.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpOptions options, QObject* parent = nullptr);

    // GETs the whole body. Throws TransferError on any failure, including statuses
    // outside 200..299.
    QCoro::Task<HttpResponse> get(QUrl url, RequestOptions options = {});

    // Starts a GET with this client's headers and time-outs, for callers that
    // consume the body as it arrives. The caller owns the reply; after it finishes,
    // failureOf() tells whether it failed and why.
    QNetworkReply* start(const QUrl& url, RequestOptions options = {});
    static std::optional<QString> failureOf(QNetworkReply* reply);

    QNetworkAccessManager& manager() { return _manager; }
    const HttpOptions& options() const { return _options; }

private:
    HttpOptions _options;
    QNetworkAccessManager _manager;
};

} // namespace kivo
