#pragma once

#include "state/kept/kept_catalog.h"

#include <QString>
#include <optional>

namespace kivo::kept {

// What a kept file holds, told without building its records (for kivo-cli).
struct FileSummary {
    QDateTime savedAt;
    qsizetype bytes = 0;
};

// The kept files of every profile, one per profile and kind, in a folder of the
// per-user cache. Reading a file that is missing, cut short, damaged, of another
// format version or of another profile gives nothing, and a file that is there but
// unusable is removed. Every call does file work: run them off the interface thread.
class KeptStore {
public:
    // The per-user cache folder's "kept" folder.
    KeptStore();
    explicit KeptStore(QString folder);

    const QString& folder() const { return _folder; }
    QString pathOf(const QString& profileId, Kind kind) const;

    bool saveCatalog(const QString& profileId, const CatalogSnapshot& catalog,
                     const QDateTime& savedAt) const;
    bool saveGuide(const QString& profileId, const EpgGuide& guide, const QDateTime& savedAt) const;
    std::optional<KeptCatalog> loadCatalog(const QString& profileId, Refusal* refusal = nullptr) const;
    std::optional<KeptGuide> loadGuide(const QString& profileId, Refusal* refusal = nullptr) const;
    // Both files of the profile.
    void remove(const QString& profileId) const;

private:
    QString _folder;
};

} // namespace kivo::kept
