#include "state/kept/kept_store.h"

#include "state/kept/kept_mapping.h"

#include <QFile>
#include <QStandardPaths>
#include <QUrl>

namespace kivo::kept {

namespace {

// The file through a private mapping whose texts the records use in place: a kept
// catalogue is tens of megabytes, and a copy of it in fresh memory would cost as much as
// decoding it. Where the file cannot be mapped, it is read and its texts copied.
template <typename Decoded, typename Decode>
std::optional<Decoded> readFile(const QString& path, Refusal* refusal, Decode decode) {
    Refusal why = Refusal::none;
    std::optional<Decoded> decoded;
    if (std::unique_ptr<FileMapping> mapping = FileMapping::map(path)) {
        decoded = decode(QByteArrayView(mapping->data(), mapping->size()), &why, mapping.get());
        retainWhileUsed(std::move(mapping));
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (refusal)
                *refusal = Refusal::missing;
            return std::nullopt;
        }
        const QByteArray bytes = file.readAll();
        decoded = decode(QByteArrayView(bytes), &why, nullptr);
    }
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
    // A save follows a fresh load, which has replaced the catalogue read from the file
    // before: its mapping may be unused now.
    releaseUnused();
    return writeFile(pathOf(profileId, Kind::catalog), encodeCatalog(profileId, catalog, savedAt));
}

bool KeptStore::saveGuide(const QString& profileId, const EpgGuide& guide, const QDateTime& savedAt) const {
    return writeFile(pathOf(profileId, Kind::guide), encodeGuide(profileId, guide, savedAt));
}

std::optional<KeptCatalog> KeptStore::loadCatalog(const QString& profileId, Refusal* refusal) const {
    return readFile<KeptCatalog>(
        pathOf(profileId, Kind::catalog), refusal,
        [&profileId](QByteArrayView bytes, Refusal* why, FileMapping* inPlace) {
            return decodeCatalog(bytes, profileId, why, inPlace);
        });
}

std::optional<KeptGuide> KeptStore::loadGuide(const QString& profileId, Refusal* refusal) const {
    return readFile<KeptGuide>(
        pathOf(profileId, Kind::guide), refusal,
        [&profileId](QByteArrayView bytes, Refusal* why, FileMapping* inPlace) {
            return decodeGuide(bytes, profileId, why, inPlace);
        });
}

void KeptStore::remove(const QString& profileId) const {
    QFile::remove(pathOf(profileId, Kind::catalog));
    QFile::remove(pathOf(profileId, Kind::guide));
}

} // namespace kivo::kept
