#pragma once

#include "data/channel_archive.h"
#include "data/epg_genre.h"
#include "net/described_error.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

namespace kivo {

// How a profile's catalogue is loaded. The names are the stored forms. A portal is a
// middleware portal (MAG set-top box portal) that knows the account by a device's MAC.
enum class PlaylistProfileType { xtream, m3u, demo, portal };
// Which list a category or a favourite belongs to. The names are the stored forms.
enum class StreamContentKind { live, movie, series };

QString playlistProfileTypeName(PlaylistProfileType type);
std::optional<PlaylistProfileType> playlistProfileTypeFromName(const QString& name);
QString streamContentKindName(StreamContentKind kind);

// One saved account or playlist.
struct IptvProfile {
    QString id;
    QString name = QStringLiteral("IPTV");
    PlaylistProfileType type = PlaylistProfileType::xtream;
    QString serverUrl;
    QString username;
    QString password;
    QString m3uUrl;
    QString epgUrl;
    // The device's MAC address a portal knows the account by (`portal` profiles; the
    // portal's address is serverUrl). Profiles stored before portals existed have none.
    QString macAddress;
    // What the provider's server told of itself, for its archive addresses: its clock
    // (ProviderClock's text) and the archive address form that last worked
    // (xtreamArchiveFormName). Stored only when known.
    QString serverClock;
    QString archiveForm;

    // Keys in the stored order: id, name, type, serverUrl, username, password, m3uUrl, epgUrl,
    // macAddress, then serverClock and archiveForm when known.
    // (QJsonObject sorts its keys; toJsonText keeps the stored order.)
    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    static IptvProfile fromJson(const QJsonObject& map);
    // Server address with blanks and one trailing "/" removed and "http://" added when no scheme.
    QString normalizedBaseUrl() const;

    bool operator==(const IptvProfile&) const = default;
};

struct StreamCategory {
    QString categoryId;
    QString categoryName;
    StreamContentKind kind = StreamContentKind::live;
    bool operator==(const StreamCategory&) const = default;
};

struct LiveChannelItem {
    QString streamId;
    QString name;
    QString logoUrl;
    QString categoryId;
    QString categoryName;
    QString streamUrl;
    QString epgChannelId;
    ChannelArchive archive;
    bool operator==(const LiveChannelItem&) const = default;
};

struct VodMovieItem {
    QString streamId;
    QString name;
    QString posterUrl;
    QString categoryId;
    QString categoryName;
    QString streamUrl;
    QString rating;
    QString year;
    QString plot;
    bool operator==(const VodMovieItem&) const = default;
};

// An external subtitle file offered by the provider: exactly the keys "url", "title" and "lang".
struct SubtitleSource {
    QString url;
    QString title;
    QString lang = QStringLiteral("und");
    QVariantMap toMap() const;
    bool operator==(const SubtitleSource&) const = default;
};

struct SeriesEpisodeItem {
    QString id;
    qint64 season = 0;
    qint64 episodeNum = 0;
    QString title;
    QString streamUrl;
    QString duration;
    QList<SubtitleSource> subtitleSources;
    bool operator==(const SeriesEpisodeItem&) const = default;
};

struct SeriesSeason {
    qint64 season = 0;
    QList<SeriesEpisodeItem> episodes;
    bool operator==(const SeriesSeason&) const = default;
};

// Season number -> episodes, iterated in insertion order. Storing a season that is
// already present replaces its list in place.
class SeasonMap {
public:
    void insert(qint64 season, QList<SeriesEpisodeItem> episodes);
    const QList<SeriesEpisodeItem>* find(qint64 season) const;
    const QList<SeriesSeason>& seasons() const { return _seasons; }
    bool isEmpty() const { return _seasons.isEmpty(); }
    qsizetype size() const { return _seasons.size(); }
    bool operator==(const SeasonMap&) const = default;

private:
    QList<SeriesSeason> _seasons;
};

struct SeriesItem {
    QString seriesId;
    QString name;
    QString coverUrl;
    QString categoryId;
    QString categoryName;
    QString rating;
    QString releaseDate;
    QString plot;
    SeasonMap seasons;
    bool operator==(const SeriesItem&) const = default;
};

struct EpgProgramItem {
    QString title;
    QDateTime start; // local time
    QDateTime stop;  // local time
    EpgGenre genre = EpgGenre::None;
    bool operator==(const EpgProgramItem&) const = default;
};

// Guide channel id -> programmes sorted by start; channel ids keep the order in
// which they were first added.
class EpgGuide {
public:
    QList<EpgProgramItem>& programmesFor(const QString& channelId); // creates on first use
    const QList<EpgProgramItem>* find(const QString& channelId) const;
    const QStringList& channelIds() const { return _order; }
    qsizetype channelCount() const { return _order.size(); }
    qsizetype programmeCount() const;
    bool isEmpty() const { return _order.isEmpty(); }
    void sortEachByStart();
    bool operator==(const EpgGuide& other) const { return _order == other._order && _lists == other._lists; }

private:
    QStringList _order;
    QHash<QString, QList<EpgProgramItem>> _lists;
};

// The whole catalogue of one profile. Copies are cheap (the lists are shared).
struct CatalogSnapshot {
    QList<StreamCategory> liveCategories;
    QList<StreamCategory> movieCategories;
    QList<StreamCategory> seriesCategories;
    QList<LiveChannelItem> liveChannels;
    QList<VodMovieItem> movies;
    QList<SeriesItem> series;
    EpgGuide guide;
    // Entries of the source left out because their address is not one the engine may play
    // (an ftp: or file: entry of a web playlist): told in the load summary.
    qint64 droppedEntries = 0;
    // The Xtream server's clock as its account answer told it (ProviderClock's text), or empty.
    QString serverClock;

    CatalogSnapshot withGuide(EpgGuide newGuide) const;
    bool operator==(const CatalogSnapshot&) const = default;
};

// A provider refused the account or returned nothing usable. The message is a
// complete sentence shown to the user unchanged.
class IptvLoginException : public DescribedError {
public:
    using DescribedError::DescribedError;
    const QString& message() const { return description(); }
};

// One favourite or watch-history row as read back from the database.
struct WatchHistoryEntry {
    QString itemKey;
    QString title;
    QString posterUrl;
    QString streamUrl;
    bool isLive = false;
    qint64 positionSec = 0;
    bool operator==(const WatchHistoryEntry&) const = default;
};

} // namespace kivo

// Records of only implicitly shared Qt members move by plain memory copy: lists of tens of
// thousands of them then grow by reallocation instead of element-wise moves.
Q_DECLARE_TYPEINFO(kivo::StreamCategory, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kivo::LiveChannelItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kivo::VodMovieItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kivo::SeriesItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kivo::SeriesEpisodeItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kivo::SubtitleSource, Q_RELOCATABLE_TYPE);
