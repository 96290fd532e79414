#include "ui/image_network.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kivo {
namespace {

class ImageNetworkAccessManager : public QNetworkAccessManager {
public:
    ImageNetworkAccessManager(ImageNetworkLimits limits, QObject* parent)
        : QNetworkAccessManager(parent), _limits(limits) {
        setTransferTimeout(static_cast<int>(_limits.idleTimeout.count()));
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override {
        QNetworkRequest request(original);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("KivoPlayer/1.0"));
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);

        // The idle time-out alone lets a host that trickles a byte now and then keep a
        // picture (and a connection to it) loading for ever.
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        deadline->callOnTimeout(reply, [reply] { reply->abort(); });
        deadline->start(_limits.deadline);
        QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);

        // The picture is read whole once it has arrived, so what waits unread is what
        // arrived; a declared length over the cap ends the request before the body.
        const qint64 maxBytes = _limits.maxBytes;
        auto overCap = [reply, maxBytes] {
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if ((reply->bytesAvailable() > maxBytes ||
                 (declared.isValid() && declared.toLongLong() > maxBytes)) &&
                !reply->isFinished() && reply->error() == QNetworkReply::NoError)
                reply->abort();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, overCap);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, overCap);
        return reply;
    }

private:
    const ImageNetworkLimits _limits;
};

// Picture hosts seldom say how long a poster stays good, and without that every picture
// counts as stale at once and is fetched again. A poster at an address rarely changes:
// one without a stated lifetime is kept for a month (the cache's size bound still
// evicts the least recently used first).
class PictureDiskCache : public QNetworkDiskCache {
public:
    using QNetworkDiskCache::QNetworkDiskCache;
    static constexpr qint64 keptSeconds = 30LL * 24 * 3600;

    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override {
        QNetworkCacheMetaData kept(metaData);
        if (!kept.expirationDate().isValid())
            kept.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(keptSeconds));
        return QNetworkDiskCache::prepare(kept);
    }
};

} // namespace

ImageNetworkFactory::ImageNetworkFactory(QString cacheDir, ImageNetworkLimits limits)
    : _cacheDir(std::move(cacheDir)), _limits(limits) {}

QNetworkAccessManager* ImageNetworkFactory::create(QObject* parent) {
    // The engine asks once per loading thread; a disk cache folder must not be shared
    // between two managers, so each gets its own.
    const int index = _created.fetchAndAddRelaxed(1);
    auto* manager = new ImageNetworkAccessManager(_limits, parent);
    auto* cache = new PictureDiskCache(manager);
    cache->setCacheDirectory(QDir(_cacheDir).filePath(QStringLiteral("images-%1").arg(index)));
    cache->setMaximumCacheSize(200LL * 1024 * 1024);
    manager->setCache(cache);
    return manager;
}

} // namespace kivo
