#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

namespace kivo {

// Network pictures (posters, logos) go through one network access manager per QML
// loading thread, each with a disk cache under the user's cache folder, so a poster
// seen once loads from disk afterwards.
class ImageNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit ImageNetworkFactory(QString cacheDir);
    QNetworkAccessManager* create(QObject* parent) override;

private:
    const QString _cacheDir;
};

} // namespace kivo
