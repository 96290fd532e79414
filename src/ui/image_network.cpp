#include "ui/image_network.h"

#include <QAtomicInt>
#include <QCryptographicHash>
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
//
// Logo and poster addresses may carry the account (a token, a user name and password in
// the path), and the disk cache writes each entry's address into its file: the entries
// are kept under a hash of the address instead, so the files name no address at all.
class PictureDiskCache : public QNetworkDiskCache {
public:
    using QNetworkDiskCache::QNetworkDiskCache;
    static constexpr qint64 keptSeconds = 30LL * 24 * 3600;

    // The address an entry is kept under.
    static QUrl keyOf(const QUrl& url) {
        const QByteArray digest =
            QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
        return QUrl(QStringLiteral("https://picture.invalid/") + QString::fromLatin1(digest));
    }

    QNetworkCacheMetaData metaData(const QUrl& url) override {
        QNetworkCacheMetaData found = QNetworkDiskCache::metaData(keyOf(url));
        if (found.isValid())
            found.setUrl(url);
        return found;
    }
    void updateMetaData(const QNetworkCacheMetaData& metaData) override {
        QNetworkDiskCache::updateMetaData(keyed(metaData));
    }
    QIODevice* data(const QUrl& url) override { return QNetworkDiskCache::data(keyOf(url)); }
    bool remove(const QUrl& url) override { return QNetworkDiskCache::remove(keyOf(url)); }

    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override {
        QNetworkCacheMetaData kept = keyed(metaData);
        if (!kept.expirationDate().isValid())
            kept.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(keptSeconds));
        return QNetworkDiskCache::prepare(kept);
    }

private:
    // The entry as kept: its address hashed, and no header that repeats an address.
    static QNetworkCacheMetaData keyed(const QNetworkCacheMetaData& metaData) {
        QNetworkCacheMetaData kept(metaData);
        kept.setUrl(keyOf(metaData.url()));
        QNetworkCacheMetaData::RawHeaderList headers;
        for (const auto& header : metaData.rawHeaders()) {
            const QByteArray name = header.first.toLower();
            if (name != "location" && name != "content-location" && name != "link" && name != "set-cookie")
                headers.append(header);
        }
        kept.setRawHeaders(headers);
        return kept;
    }
};

// Caches of earlier versions, which kept pictures under their addresses.
void removeOldCaches(const QString& cacheDir) {
    QDir dir(cacheDir);
    for (const QString& old : dir.entryList({QStringLiteral("images-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(dir.filePath(old)).removeRecursively();
}

} // namespace

ImageNetworkFactory::ImageNetworkFactory(QString cacheDir, ImageNetworkLimits limits)
    : _cacheDir(std::move(cacheDir)), _limits(limits) {}

QNetworkAccessManager* ImageNetworkFactory::create(QObject* parent) {
    // The engine asks once per loading thread; a disk cache folder must not be shared
    // between two managers, so each gets its own.
    const int index = _created.fetchAndAddRelaxed(1);
    if (index == 0)
        removeOldCaches(_cacheDir);
    auto* manager = new ImageNetworkAccessManager(_limits, parent);
    auto* cache = new PictureDiskCache(manager);
    cache->setCacheDirectory(QDir(_cacheDir).filePath(QStringLiteral("pictures-%1").arg(index)));
    cache->setMaximumCacheSize(200LL * 1024 * 1024);
    manager->setCache(cache);
    return manager;
}

} // namespace kivo
