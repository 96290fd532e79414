#pragma once

#include "data/iptv_models.h"
#include "net/http_client.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kivo {

// The application's one catalogue client: loads any profile's catalogue by its
// type (Xtream Codes server, M3U playlist, built-in demo) and fetches XMLTV guides,
// series details and provider subtitles on demand.
//
// Coroutines take their arguments by value: a caller's temporaries may be gone
// after the first suspension.
class IptvClientService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* userAgent = "KivoPlayer/1.0 (VLC/3.0.20 LibVLC/3.0.20)";

    explicit IptvClientService(QObject* parent = nullptr);

    HttpClient& http() { return _http; }

    QCoro::Task<CatalogSnapshot> loadProfileCatalog(IptvProfile profile);

    // --- Xtream Codes ---------------------------------------------------------------
    QCoro::Task<CatalogSnapshot> _loadXtreamCatalog(IptvProfile profile);
    static QList<StreamCategory> _parseCategories(const QJsonValue& value, StreamContentKind kind,
                                                  QHash<QString, QString>& names);
    // GETs an address and hands back the raw body (decoded later, on a worker thread),
    // or none on any failure.
    QCoro::Task<std::optional<QByteArray>> _getOrNull(QString address);
    QCoro::Task<SeriesItem> fetchXtreamSeriesDetails(IptvProfile profile, SeriesItem series);
    QCoro::Task<QList<SubtitleSource>> fetchXtreamVodSubtitles(IptvProfile profile, QString streamId);
    static QList<SubtitleSource> _extractXtreamSubtitles(const QJsonValue& value, const QString& base);
    // b + "/player_api.php?username=" + u + "&password=" + p, credentials trimmed and encoded.
    static QString xtreamApiAddress(const IptvProfile& profile);
    // The server's own guide: b + "/xmltv.php?username=" + u + "&password=" + p.
    static QString xtreamGuideAddress(const IptvProfile& profile);

    // --- M3U playlists --------------------------------------------------------------
    QCoro::Task<CatalogSnapshot> _loadM3uCatalog(IptvProfile profile);
    QCoro::Task<CatalogSnapshot> parseM3uContent(QString text, QString epgUrl);
    static CatalogSnapshot parseM3uText(const QString& text);
    static QString stableIdFor(QStringView text);
    static const QRegularExpression& _episodePattern();

    // --- XMLTV guides ---------------------------------------------------------------
    QCoro::Task<EpgGuide> fetchAndParseXmltv(QString address);
    static EpgGuide parseXmltvBytes(const QByteArray& bytes);
    static std::optional<QDateTime> parseXmltvDate(QStringView text);

    // --- Demo -----------------------------------------------------------------------
    static CatalogSnapshot buildDemoCatalog();

private:
    HttpClient _http;
};

} // namespace kivo
