#pragma once

#include "data/archive_reach.h"
#include "data/catchup_address.h"
#include "data/iptv_models.h"
#include "data/provider_clock.h"
#include "data/xtream_archive.h"
#include "net/described_error.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

class CatalogState;
class DatabaseWriter;
class HttpClient;
class ProfileState;

// What the player is given for a past programme: it plays as a film of the programme's
// own length, from `programme.start` (its 0) to `programme.stop`.
struct CatchupAddress {
    QString address;
    ArchiveProgramme programme;
    // Where in the programme the address's answer begins (0, or a seek's point), and how far
    // into the answer to skip on opening to reach the wanted second.
    qint64 offsetSeconds = 0;
    qint64 skipSeconds = 0;
    // A seek inside the programme asks catchupPlayRequest for a new address at the point;
    // otherwise the player seeks in the answer.
    bool seeksByAddress = true;
};

// The archive will not give the programme; the text says why and is shown as it is:
// "This programme is no longer in the archive." or "The provider refused the archive."
class CatchupRefused : public DescribedError {
public:
    using DescribedError::DescribedError;
};

// Past programmes of the active account: which ones the archive holds (the marks), and
// their addresses. It keeps what the provider tells of itself with the profile (its clock
// from the catalogue load, the archive form that worked) and each channel's listing for
// the session.
class CatchupService : public QObject {
    Q_OBJECT
public:
    // `database` may be null (tools and tests that store nothing).
    CatchupService(ProfileState* profiles, CatalogState* catalog, DatabaseWriter* database, HttpClient& http,
                   QObject* parent = nullptr);

    // The clock archive addresses are written in: the one the last load told, else the
    // one kept with the profile, else UTC.
    ProviderClock clock() const;
    void setPadding(ArchivePadding padding) { _padding = padding; }
    ArchivePadding padding() const { return _padding; }
    // Now, for the marks and the rules (the catalogue's clock, which tests set).
    QDateTime now() const;

    // Whether the programme plays from the archive now (the provider's listing, when
    // asked for before, has the last word).
    bool isPlayable(const LiveChannelItem& channel, const ArchiveProgramme& programme) const;
    // The programme with what the provider's listing says of it, when it was fetched.
    ArchiveProgramme withListing(const LiveChannelItem& channel, ArchiveProgramme programme) const;

    // The provider's own listing of an Xtream channel, fetched once per session (empty for
    // other accounts and on a failure).
    QCoro::Task<QList<xtream::ArchiveListing>> archiveListings(LiveChannelItem channel);
    const QList<xtream::ArchiveListing>* cachedListings(const QString& streamId) const;

    // The address of a past programme (or the one on now: from its start) from
    // `offsetSeconds` into it. Xtream's forms are asked in turn, the one that worked last
    // first; the one that answers is remembered for the account. Throws CatchupRefused,
    // or TransferError when the provider cannot be reached.
    QCoro::Task<CatchupAddress> catchupPlayRequest(LiveChannelItem channel, ArchiveProgramme programme,
                                                   qint64 offsetSeconds = 0);

private:
    void takeClockOfLoad();
    // Changes the active profile and stores it (never a profile active for this run only).
    template <typename Change> void changeActiveProfile(Change change);

    QPointer<ProfileState> _profiles;
    QPointer<CatalogState> _catalog;
    QPointer<DatabaseWriter> _database;
    HttpClient& _http;
    ArchivePadding _padding;
    QString _listingsProfile; // whose listings are cached
    QHash<QString, QList<xtream::ArchiveListing>> _listings;
};

} // namespace kivo
