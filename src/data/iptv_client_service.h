#pragma once

#include "base/clock.h"
#include "data/iptv_models.h"
#include "net/http_client.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kivo {

// How long and how large each kind of catalogue request may get. Every request has an
// idle time-out (receiveTimeout), an overall deadline and a size cap; a local playlist or
// guide file gets the cap of its download. Tests shrink them to milliseconds and bytes.
struct CatalogClientLimits {
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(15);
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(30);
    // The account answer (player_api.php without an action): a small object.
    RequestOptions account{.deadline = std::chrono::seconds(60), .maxBytes = qint64(1) << 20};
    // The three category lists: a few hundred rows.
    RequestOptions categories{.deadline = std::chrono::minutes(2), .maxBytes = qint64(16) << 20};
    // Live streams, movies and series: the largest real ones are tens of megabytes.
    RequestOptions streams{.deadline = std::chrono::minutes(5), .maxBytes = qint64(256) << 20};
    // The three stream lists of one load together: one budget for the account, not three.
    qint64 streamsTogetherBytes = qint64(256) << 20;
    // Series details (every episode of a show) and movie details.
    RequestOptions details{.deadline = std::chrono::seconds(90), .maxBytes = qint64(32) << 20};
    // A middleware portal's film and series pages fetched at once, and what one page
    // (14 items, mostly) may take; the channel list takes `streams`.
    int portalPagesInFlight = 4;
    RequestOptions portalPage{.deadline = std::chrono::minutes(1), .maxBytes = qint64(4) << 20};
    RequestOptions playlist{.deadline = std::chrono::minutes(5), .maxBytes = qint64(256) << 20};
    // Guides are streamed through the parser and never held whole, and reach a gigabyte.
    RequestOptions guide{.receiveTimeout = std::chrono::seconds(180),
                         .deadline = std::chrono::minutes(10),
                         .maxBytes = qint64(2) << 30};
};

// A playlist file on this computer that could not be read: no server was involved, and
// what people are told says so (fileFailureMessage). The description names the file's
// failure as a transfer failure would; reason() is the reason alone.
class PlaylistFileError : public TransferError {
public:
    explicit PlaylistFileError(QString reason)
        : TransferError(
              QCoreApplication::translate("kivo::IptvClientService", "Could not read the playlist file: %1")
                  .arg(reason)),
          _reason(std::move(reason)) {}
    const QString& reason() const { return _reason; }
    // "Could not read the playlist file. Check that it is still there and try again.\n(" +
    // the reason + ")"
    QString fileFailureMessage() const;

private:
    QString _reason;
};

// Where a playlist comes from: a web address, a local file (a path or a file: address)
// or an address of a kind that is never fetched (ftp:, smb:, data:, ...).
struct PlaylistSource {
    enum Kind { Web, LocalFile, Unsupported } kind;
    QString address; // the web address, or the file's path
};

namespace portal {
struct Session;
class PageQueue;
} // namespace portal

// Whether a catalogue load fetches the profile's own guide (its epgUrl) as well, or
// leaves it to the caller: the player fetches the guide once the lists show, and a
// guide fetched inside the load as well would be downloaded twice, with the channels
// waiting for the first.
enum class GuideFetch { withCatalogue, byCaller };

// The application's one catalogue client: loads any profile's catalogue by its
// type (Xtream Codes server, M3U playlist, built-in demo) and fetches XMLTV guides,
// series details and provider subtitles on demand.
//
// Coroutines take their arguments by value: a caller's temporaries may be gone
// after the first suspension. Deleting the client while a load runs is safe: a load
// that was waiting for a worker ends with a TransferError when it wakes, and one that
// was waiting for the network never wakes.
//
// Its members are implemented by part: iptv_client_service.cpp (construction, dispatch),
// iptv_client_service_xtream.cpp, iptv_client_service_m3u.cpp,
// iptv_client_service_xmltv.cpp, and demo_catalog.cpp.
class IptvClientService : public QObject {
    Q_OBJECT
public:
    // Where a catalogue load stands, told as it moves on (loadStage): the add-account
    // screen shows which list it waits for.
    enum class LoadStage { account, channels, movies, series, playlist };

    // Sent on every catalogue, guide and playlist request. It names VLC because IPTV
    // providers commonly refuse or throttle clients that do not look like a media player.
    static constexpr const char* userAgent = "KivoPlayer/1.0 (VLC/3.0.20 LibVLC/3.0.20)";

    explicit IptvClientService(QObject* parent = nullptr);
    explicit IptvClientService(CatalogClientLimits limits, QObject* parent = nullptr);

    HttpClient& http() { return _http; }
    const CatalogClientLimits& limits() const { return _limits; }
    // The present moment of what is made here (the demo guide, the programmes a fetched
    // guide keeps); the system's by default.
    void setClock(const Clock& clock) { _clock = &clock; }

    QCoro::Task<CatalogSnapshot> loadProfileCatalog(IptvProfile profile,
                                                    GuideFetch guide = GuideFetch::withCatalogue);

    // --- Xtream Codes ---------------------------------------------------------------
    QCoro::Task<CatalogSnapshot> _loadXtreamCatalog(IptvProfile profile,
                                                    GuideFetch guide = GuideFetch::withCatalogue);
    // GETs an address and hands back the body as it arrived (joined and decoded later, on
    // a worker thread), or none on any failure but one: an answer over its size cap is
    // no "missing list" but a catalogue that cannot be loaded, and throws
    // BodyTooLargeError.
    QCoro::Task<std::optional<HttpPieces>> _getOrNull(QString address, RequestOptions options);
    QCoro::Task<SeriesItem> fetchXtreamSeriesDetails(IptvProfile profile, SeriesItem series);
    QCoro::Task<QList<SubtitleSource>> fetchXtreamVodSubtitles(IptvProfile profile, QString streamId);
    // b + "/player_api.php?username=" + u + "&password=" + p, credentials trimmed and encoded.
    static QString xtreamApiAddress(const IptvProfile& profile);
    // The server's own guide: b + "/xmltv.php?username=" + u + "&password=" + p.
    static QString xtreamGuideAddress(const IptvProfile& profile);

    // --- Middleware portals (iptv_client_service_portal.cpp) ------------------------
    QCoro::Task<CatalogSnapshot> _loadPortalCatalog(IptvProfile profile,
                                                    GuideFetch guide = GuideFetch::withCatalogue);
    // The address to play for an item's streamUrl: a portal's item gets its address from
    // the portal's create_link, asked right now (its links expire); any other address comes
    // back as it is. Throws TransferError, or IptvLoginException when the portal refuses.
    QCoro::Task<QString> playableAddress(IptvProfile profile, QString streamUrl);
    // The portal's own guide for the catalogue's channels (get_epg_info), filed under their
    // epgChannelId; empty on any failure.
    QCoro::Task<EpgGuide> fetchPortalGuide(IptvProfile profile, QList<LiveChannelItem> channels);
    // Hours of programmes the portal's guide is asked for.
    static constexpr int portalGuideHours = 24;

    // --- M3U playlists --------------------------------------------------------------
    // Playlists larger than this are refused (the default of CatalogClientLimits); real
    // ones stay well below 100 MB.
    static constexpr qint64 maxPlaylistBytes = qint64(256) << 20;
    // What a playlist link that gives something else than a playlist is refused with.
    static QString notAPlaylistMessage() {
        return QCoreApplication::translate("kivo::IptvClientService",
                                           "This address did not return a playlist.");
    }
    QCoro::Task<CatalogSnapshot> _loadM3uCatalog(IptvProfile profile,
                                                 GuideFetch guide = GuideFetch::withCatalogue);
    static PlaylistSource playlistSource(const QString& m3uUrl);
    QCoro::Task<CatalogSnapshot> parseM3uContent(QString text, QString epgUrl);
    static CatalogSnapshot parseM3uText(const QString& text);
    // The parser itself, over the playlist's UTF-8 bytes (a leading byte-order mark is dropped).
    static CatalogSnapshot parseM3uBytes(const QByteArray& utf8);
    // The parser over a download as it arrived: decoded and fed piece by piece.
    static CatalogSnapshot parseM3uPieces(const HttpPieces& pieces);
    // Reads the file in chunks straight into the parser. Throws TransferError when it
    // cannot be read, is not a regular file or is larger than maxBytes.
    static CatalogSnapshot parseM3uFile(const QString& path, qint64 maxBytes = maxPlaylistBytes);
    static QString stableIdFor(QStringView text);
    static const QRegularExpression& _episodePattern();

    // --- XMLTV guides ---------------------------------------------------------------
    static constexpr qint64 maxGuideBytes = qint64(2) << 30;
    // The body is streamed through the parser on a worker thread as it arrives; it is
    // never held whole. Throws TransferError or XmltvError.
    QCoro::Task<EpgGuide> fetchAndParseXmltv(QString address);
    static EpgGuide parseXmltvBytes(const QByteArray& bytes);
    // Reads the file in chunks through the same parser (blocking: call it on a worker
    // thread). Throws TransferError when it cannot be read, is not a regular file or is
    // larger than maxBytes, XmltvError when it is not a guide.
    static EpgGuide parseXmltvFile(const QString& path, qint64 maxBytes = maxGuideBytes);
    static std::optional<QDateTime> parseXmltvDate(QStringView text);

    // --- Demo -----------------------------------------------------------------------
    // Its guide shows programmes on around `now`.
    static CatalogSnapshot buildDemoCatalog(const QDateTime& now);

signals:
    // A load of the profile with this id reached a stage.
    void loadStage(const QString& profileId, kivo::IptvClientService::LoadStage stage);

private:
    // Every coroutine that waits for a worker holds a QPointer to the client and calls
    // this when it wakes: the client (its HTTP client, its replies) may be gone by then.
    static void _ensureAlive(const QPointer<IptvClientService>& self);
    // The guide of epgUrl, or an empty guide when there is none or it fails.
    QCoro::Task<EpgGuide> _guideOrEmpty(QString epgUrl);

    // --- Middleware portals ---
    using PortalSession = std::shared_ptr<portal::Session>;
    // The session of the profile's portal: the one already open, or a handshake with the
    // first of its API addresses that answers one.
    QCoro::Task<PortalSession> _portalSession(IptvProfile profile);
    QCoro::Task<void> _portalHandshake(PortalSession session);
    // One call with the session's token; a portal that refuses the token (401, or
    // "Authorization failed.") gets a new handshake and the call once more.
    QCoro::Task<HttpPieces> _portalGet(PortalSession session, QString query, RequestOptions options);
    // The same, none on failure (but over its cap, BodyTooLargeError).
    QCoro::Task<std::optional<QByteArray>> _portalGetOrNull(PortalSession session, QString query,
                                                            RequestOptions options);
    QCoro::Task<void> _portalPageFetcher(PortalSession session, std::shared_ptr<portal::PageQueue> pages,
                                         RequestOptions options);

    CatalogClientLimits _limits;
    const Clock* _clock = &Clock::system();
    HttpClient _http;
    // Open portal sessions by portal root and MAC: create_link right before playing uses
    // the token of the load.
    QHash<QString, PortalSession> _portalSessions;
};

} // namespace kivo
