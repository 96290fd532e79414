#include "state/kept/kept_store.h"

#include "state/kept/kept_buffer.h"

#include <QFile>
#include <QStandardPaths>
#include <QUrl>

namespace kivo::kept {

namespace {

// The file mapped under a lease, or else read whole into memory of the process's own,
// its texts used in place by the records (kept_buffer.h): what another program does to
// the file afterwards changes nothing shown. A file that cannot be opened (or is not
// there) is missing; one that is not a regular file or is larger than any kept file can
// be is unusable, as a damaged one.
template <typename Decoded, typename Decode>
std::optional<Decoded> readFile(const QString& path, Refusal* refusal, Decode decode) {
    ReadFailure failure = ReadFailure::none;
    std::unique_ptr<KeptBuffer> buffer = KeptBuffer::read(path, &failure);
    Refusal why = Refusal::none;
    std::optional<Decoded> decoded;
    if (buffer) {
        decoded = decode(QByteArrayView(buffer->data(), buffer->size()), &why, buffer.get());
        retainWhileUsed(std::move(buffer));
    } else if (failure == ReadFailure::missing || failure == ReadFailure::unreadable) {
        if (refusal)
            *refusal = Refusal::missing;
        return std::nullopt;
    } else {
        why = Refusal::damaged;
    }
    if (!decoded)
        QFile::remove(path); // a link to a device goes, not the device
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
    // before: its buffer may be unused now.
    releaseUnused();
    return writeFile(pathOf(profileId, Kind::catalog), encodeCatalog(profileId, catalog, savedAt));
}

bool KeptStore::saveGuide(const QString& profileId, const EpgGuide& guide, const QDateTime& savedAt) const {
    return writeFile(pathOf(profileId, Kind::guide), encodeGuide(profileId, guide, savedAt));
}

std::optional<KeptCatalog> KeptStore::loadCatalog(const QString& profileId, Refusal* refusal) const {
    return readFile<KeptCatalog>(pathOf(profileId, Kind::catalog), refusal,
                                 [&profileId](QByteArrayView bytes, Refusal* why, KeptBuffer* inPlace) {
                                     return decodeCatalog(bytes, profileId, why, inPlace);
                                 });
}

std::optional<KeptGuide> KeptStore::loadGuide(const QString& profileId, Refusal* refusal) const {
    return readFile<KeptGuide>(pathOf(profileId, Kind::guide), refusal,
                               [&profileId](QByteArrayView bytes, Refusal* why, KeptBuffer* inPlace) {
                                   return decodeGuide(bytes, profileId, why, inPlace);
                               });
}

void KeptStore::remove(const QString& profileId) const {
    QFile::remove(pathOf(profileId, Kind::catalog));
    QFile::remove(pathOf(profileId, Kind::guide));
}

} // namespace kivo::kept
