#pragma once

#include "data/iptv_models.h"
#include "state/kept/catalog_keeper.h"

#include <QObject>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

class CatalogState;
class IptvClientService;
class ProfileState;
class UserLibrary;

// Fills the catalogue part with the active profile's catalogue and guide: the one
// kept from the last load shows first, the provider's replaces it, and both are kept
// on disk for the next start (never those of a profile active for this run only).
// Its signal changed() ends each step a screen should see at once (a load's start,
// its end, a guide's start and end), after the property signals of that step.
//
// Coroutines take their arguments by value (they outlive the caller's temporaries).
class CatalogLoader : public QObject {
    Q_OBJECT
public:
    // What the loader reads from and writes to; the parts and services are siblings
    // owned by the application state.
    struct Sources {
        IptvClientService* client = nullptr;
        CatalogKeeper* keeper = nullptr;
        const ProfileState* profiles = nullptr;
        UserLibrary* library = nullptr;
    };

    explicit CatalogLoader(CatalogState* catalog);

    void use(Sources sources) { _sources = sources; }

    // Loads the active profile's catalogue from the provider while the one kept from
    // the last load (if any) shows, then reads the profile's favourites and history
    // again. A success replaces the rows that changed and is kept on disk; a failure
    // leaves a kept catalogue showing with the kept notice, and sets the error only
    // when nothing is kept. The guide is fetched after a success when forceGuide is
    // set or the guide shown is missing or older than 12 hours.
    QCoro::Task<void> load(bool forceGuide = false);
    // Fetches the active profile's guide (when it has an address); a failure keeps
    // the guide shown.
    QCoro::Task<void> loadGuide();
    // The guide's address: the profile's own, else the Xtream server's.
    std::optional<QString> guideAddress() const;

    // Opening a profile: its kept catalogue and guide are read first (a load counts as
    // running from then on), then loadAfterKept takes over the running load (or
    // endKeptRead gives it up). showKept puts what was read in place of the catalogue
    // shown (and its notice) while the profile is still the active one; true when it
    // showed something.
    void beginKeptRead();
    void endKeptRead();
    QCoro::Task<CatalogKeeper::Kept> readKept(QString profileId);
    bool showKept(const QString& profileId, CatalogKeeper::Kept kept);
    QCoro::Task<bool> readAndShowKept(QString profileId);
    QCoro::Task<void> loadAfterKept();
    // The active profile (already chosen) opens: its kept catalogue (ending with
    // changed() when it showed something), then its load.
    QCoro::Task<void> openActive();

    // A catalogue loaded for a new profile shows, with no error, notice or guide, and
    // is kept on disk.
    void showAdded(const QString& profileId, CatalogSnapshot catalog);
    // The empty snapshot, nothing kept shown.
    void clear();

    // The sentence shown for a failed catalogue load: a provider's refusal as it is,
    // anything else after the fixed "Could not reach the server" wording, with the
    // profile's user name and password removed from the description.
    static QString failureMessage(std::exception_ptr failure, const IptvProfile& profile);
    // The quiet line shown over a kept catalogue after a failed load.
    static QString keptNoticeText(std::exception_ptr failure, const QDateTime& savedAt, const QDateTime& now);

signals:
    void changed();

private:
    QCoro::Task<void> loadCounted(bool forceGuide); // the running count already holds it
    QCoro::Task<void> keepCatalog(QString profileId, CatalogSnapshot catalog);
    QCoro::Task<void> keepGuide(QString profileId, EpgGuide guide);
    bool guideIsStale() const;
    bool isActive(const QString& profileId) const;
    void setLoadsRunning(int running);

    CatalogState* _catalog; // parent
    Sources _sources;
    int _loadsRunning = 0;
    int _guideLoadsRunning = 0;
};

} // namespace kivo
