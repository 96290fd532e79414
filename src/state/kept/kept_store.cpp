#include "state/kept/kept_store.h"

#include <QFile>
#include <QStandardPaths>
#include <QUrl>

namespace kivo::kept {

namespace {

// The file's bytes through a read-only mapping: a kept catalogue is tens of
// megabytes, and a copy of it in fresh memory would cost as much as decoding it.
template <typename Decoded, typename Decode>
std::optional<Decoded> readFile(const QString& path, Refusal* refusal, Decode decode) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (refusal)
            *refusal = Refusal::missing;
        return std::nullopt;
    }
    Refusal why = Refusal::none;
    std::optional<Decoded> decoded;
    const qint64 size = file.size();
    if (const uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
        decoded = decode(QByteArrayView(reinterpret_cast<const char*>(mapped), size), &why);
        file.unmap(const_cast<uchar*>(mapped));
    } else {
        const QByteArray bytes = file.readAll();
        decoded = decode(QByteArrayView(bytes), &why);
    }
    file.close();
    if (!decoded)
        QFile::remove(path);
    if (refusal)
        *refusal = why;
    return decoded;
}

} // namespace

KeptStore::KeptStore()
    : KeptStore(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/kept")) {}

KeptStore::KeptStore(QString folder) : _folder(std::move(folder)) {}

QString KeptStore::pathOf(const QString& profileId, Kind kind) const {
    // Ids are the profile's own text: encoded, so that no id reaches outside the folder.
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(profileId));
    return _folder + QLatin1Char('/') + name +
           (kind == Kind::catalog ? QStringLiteral(".catalog") : QStringLiteral(".guide"));
}

bool KeptStore::saveCatalog(const QString& profileId, const CatalogSnapshot& catalog,
                            const QDateTime& savedAt) const {
    return writeFile(pathOf(profileId, Kind::catalog), encodeCatalog(profileId, catalog, savedAt));
}

bool KeptStore::saveGuide(const QString& profileId, const EpgGuide& guide, const QDateTime& savedAt) const {
    return writeFile(pathOf(profileId, Kind::guide), encodeGuide(profileId, guide, savedAt));
}

std::optional<KeptCatalog> KeptStore::loadCatalog(const QString& profileId, Refusal* refusal) const {
    return readFile<KeptCatalog>(
        pathOf(profileId, Kind::catalog), refusal,
        [&profileId](QByteArrayView bytes, Refusal* why) { return decodeCatalog(bytes, profileId, why); });
}

std::optional<KeptGuide> KeptStore::loadGuide(const QString& profileId, Refusal* refusal) const {
    return readFile<KeptGuide>(
        pathOf(profileId, Kind::guide), refusal,
        [&profileId](QByteArrayView bytes, Refusal* why) { return decodeGuide(bytes, profileId, why); });
}

void KeptStore::remove(const QString& profileId) const {
    QFile::remove(pathOf(profileId, Kind::catalog));
    QFile::remove(pathOf(profileId, Kind::guide));
}

} // namespace kivo::kept
