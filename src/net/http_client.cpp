#include "net/http_client.h"

#include "net/secrets.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace kivo {

namespace {

constexpr const char* failureProperty = "kivoFailure";

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

void failWith(QNetworkReply* reply, const QString& reason) {
    if (reply->property(failureProperty).isValid())
        return;
    reply->setProperty(failureProperty, reason);
    if (!reply->isFinished())
        reply->abort();
}

// Qt's own error strings often quote the whole address, query included.
QString scrubbed(QString text, const QUrl& url) {
    for (const QString& form : {url.toString(), QString::fromUtf8(url.toEncoded()), url.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, redactUrl(url));
    }
    return text;
}

} // namespace

bool HttpResponse::declaresJson() const {
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    return type == "application/json" || type.endsWith("+json") || type == "text/json";
}

HttpClient::HttpClient(HttpOptions options, QObject* parent) : QObject(parent), _options(std::move(options)) {
    _manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkReply* HttpClient::start(const QUrl& url, RequestOptions options) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : _options.headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = _manager.get(request);

    // Connecting may take up to the connect time-out; after that, each silence
    // between bytes may last up to the receive time-out.
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connectTimer->callOnTimeout(reply, [reply] { failWith(reply, QStringLiteral("Connection timed out")); });
    connectTimer->start(_options.connectTimeout);

    const auto receiveTimeout = options.receiveTimeout.value_or(_options.receiveTimeout);
    auto* receiveTimer = new QTimer(reply);
    receiveTimer->setSingleShot(true);
    receiveTimer->setInterval(receiveTimeout);
    receiveTimer->callOnTimeout(reply, [reply] { failWith(reply, QStringLiteral("Timed out waiting for the server's answer")); });
    auto connected = [connectTimer, receiveTimer] {
        connectTimer->stop();
        receiveTimer->start();
    };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, connected);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, connected);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, connected);

    const qint64 maxBytes = options.maxBytes;
    if (maxBytes >= 0) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
            if (received > maxBytes || total > maxBytes)
                failWith(reply, QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes));
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [connectTimer, receiveTimer] {
        connectTimer->stop();
        receiveTimer->stop();
    });
    return reply;
}

std::optional<QString> HttpClient::failureOf(QNetworkReply* reply) {
    const QVariant ownReason = reply->property(failureProperty);
    if (ownReason.isValid())
        return ownReason.toString();
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            return QStringLiteral("HTTP %1 %2 from %3").arg(status).arg(reason, redactUrl(reply->url())).trimmed();
        }
        return scrubbed(reply->errorString(), reply->url());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return QStringLiteral("HTTP %1 %2 from %3").arg(status.toInt()).arg(reason, redactUrl(reply->url())).trimmed();
    }
    return std::nullopt;
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, RequestOptions options) {
    std::unique_ptr<QNetworkReply, DeleteLater> reply(start(url, options));
    co_await qCoro(reply.get()).waitForFinished();
    if (auto failure = failureOf(reply.get()))
        throw TransferError(*failure);
    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    response.body = reply->readAll();
    co_return response;
}

} // namespace kivo
