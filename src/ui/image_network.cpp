#include "ui/image_network.h"

#include <QAtomicInt>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkRequest>

namespace kivo {
namespace {

class ImageNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override {
        QNetworkRequest request(original);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("KivoPlayer/1.0"));
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

} // namespace

ImageNetworkFactory::ImageNetworkFactory(QString cacheDir) : _cacheDir(std::move(cacheDir)) {}

QNetworkAccessManager* ImageNetworkFactory::create(QObject* parent) {
    // The engine asks once per loading thread; a disk cache folder must not be shared
    // between two managers, so each gets its own.
    static QAtomicInt created;
    const int index = created.fetchAndAddRelaxed(1);
    auto* manager = new ImageNetworkAccessManager(parent);
    auto* cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(QDir(_cacheDir).filePath(QStringLiteral("images-%1").arg(index)));
    cache->setMaximumCacheSize(200LL * 1024 * 1024);
    manager->setCache(cache);
    return manager;
}

} // namespace kivo
