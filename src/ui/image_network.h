#pragma once

#include <QAtomicInt>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <chrono>

namespace kivo {

// How long and how large one picture request may get. A stalled picture host must not
// hold the connections to it for the whole session.
struct ImageNetworkLimits {
    // Longest silence while a picture loads.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(20);
    // Longest a picture may take altogether, however steadily its bytes come.
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    // No poster or logo is this big.
    qint64 maxBytes = qint64(16) << 20;
};

// Network pictures (posters, logos) go through one network access manager per QML
// loading thread, each with a disk cache under the user's cache folder, so a poster
// seen once loads from disk afterwards.
class ImageNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit ImageNetworkFactory(QString cacheDir, ImageNetworkLimits limits = {});
    QNetworkAccessManager* create(QObject* parent) override;

private:
    const QString _cacheDir;
    const ImageNetworkLimits _limits;
    QAtomicInt _created; // managers made so far: each gets its own cache folder
};

} // namespace kivo
