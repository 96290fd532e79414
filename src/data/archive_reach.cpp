#include "data/archive_reach.h"

#include <QFuture>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace kivo {

namespace {

// The status of the answer once its headers are in (a redirect is followed first), or
// none when the transfer failed without one.
QCoro::Task<std::optional<int>> answerStatus(HttpClient& http, QUrl url, std::chrono::milliseconds timeout) {
    QPointer<QNetworkReply> reply = http.start(url, RequestOptions{.deadline = timeout});
    std::optional<int> status;
    for (;;) {
        auto heard = std::make_shared<QPromise<void>>();
        heard->start();
        QFuture<void> headers = heard->future();
        const auto done = [heard] {
            if (!heard->future().isFinished())
                heard->finish();
        };
        const QMetaObject::Connection meta = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, done);
        const QMetaObject::Connection finished = QObject::connect(reply, &QNetworkReply::finished, reply, done);
        const QMetaObject::Connection gone = QObject::connect(reply, &QObject::destroyed, done);
        co_await headers;
        if (!reply)
            co_return std::nullopt;
        QObject::disconnect(meta);
        QObject::disconnect(finished);
        QObject::disconnect(gone);
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (code.isValid() && (code.toInt() < 300 || code.toInt() >= 400 || reply->isFinished())) {
            status = code.toInt();
            break;
        }
        if (reply->isFinished())
            break; // no answer at all
    }
    if (status && *status >= 200 && *status < 300) {
        HttpClient::stop(reply); // the stream itself is for the player
        reply->deleteLater();
    } else if (reply->isFinished()) {
        reply->deleteLater();
    } else {
        // A refusal is about to end with an error of its own: stopping it as well would
        // report a second one.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    co_return status;
}

} // namespace

QString ArchiveReach::shown(const char* text) {
    return QCoreApplication::translate("kivo::ArchiveReach", text);
}

QString ArchiveReach::failureText() const {
    return shown(allGone ? goneText : refusedText);
}

QCoro::Task<ArchiveReach> reachArchive(HttpClient& http, QList<ArchiveCandidate> candidates,
                                       std::chrono::milliseconds timeout) {
    ArchiveReach reach;
    reach.allGone = !candidates.isEmpty();
    for (const ArchiveCandidate& candidate : candidates) {
        const std::optional<int> status = co_await answerStatus(http, QUrl(candidate.address), timeout);
        if (!status)
            throw TransferError(QStringLiteral("the server did not answer the archive address"));
        if (*status >= 200 && *status < 300) {
            reach.answered = candidate;
            reach.allGone = false;
            co_return reach;
        }
        if (*status != 404 && *status != 410)
            reach.allGone = false;
    }
    co_return reach;
}

} // namespace kivo
