#pragma once

#include "data/iptv_models.h"
#include "state/kept/kept_buffer.h"
#include "state/kept/kept_file.h"

#include <QByteArray>
#include <QDateTime>
#include <optional>

// A profile's catalogue and guide as kept on disk between runs, and back.
namespace kivo::kept {

struct KeptCatalog {
    CatalogSnapshot catalog; // the six lists; no guide
    QDateTime savedAt;
};

struct KeptGuide {
    EpgGuide guide;
    QDateTime savedAt;
    // When its last programme ends (invalid for a guide without programmes).
    QDateTime windowEnd;
};

// With `inPlace`, the buffer `bytes` lies in, the texts are used in place
// (kept_buffer.h); without, they are copied and `bytes` may go right after.
QByteArray encodeCatalog(const QString& profileId, const CatalogSnapshot& catalog, const QDateTime& savedAt);
std::optional<KeptCatalog> decodeCatalog(QByteArrayView bytes, const QString& profileId,
                                         Refusal* refusal = nullptr, KeptBuffer* inPlace = nullptr);

QByteArray encodeGuide(const QString& profileId, const EpgGuide& guide, const QDateTime& savedAt);
std::optional<KeptGuide> decodeGuide(QByteArrayView bytes, const QString& profileId,
                                     Refusal* refusal = nullptr, KeptBuffer* inPlace = nullptr);

} // namespace kivo::kept
