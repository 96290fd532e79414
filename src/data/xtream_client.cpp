#include "data/iptv_client_service.h"
#include "net/secrets.h"

namespace kivo {

QString IptvClientService::xtreamApiAddress(const IptvProfile& profile) {
    return profile.normalizedBaseUrl() + QStringLiteral("/player_api.php?username=") +
           encodeUriComponent(profile.username.trimmed()) + QStringLiteral("&password=") +
           encodeUriComponent(profile.password.trimmed());
}

QString IptvClientService::xtreamGuideAddress(const IptvProfile& profile) {
    return profile.normalizedBaseUrl() + QStringLiteral("/xmltv.php?username=") +
           encodeUriComponent(profile.username.trimmed()) + QStringLiteral("&password=") +
           encodeUriComponent(profile.password.trimmed());
}

// Placeholder until the Xtream client lands.
QCoro::Task<CatalogSnapshot> IptvClientService::_loadXtreamCatalog(IptvProfile) { co_return CatalogSnapshot{}; }
QList<StreamCategory> IptvClientService::_parseCategories(const QJsonValue&, StreamContentKind, QHash<QString, QString>&) { return {}; }
QCoro::Task<SeriesItem> IptvClientService::fetchXtreamSeriesDetails(IptvProfile, SeriesItem series) { co_return series; }
QCoro::Task<QList<SubtitleSource>> IptvClientService::fetchXtreamVodSubtitles(IptvProfile, QString) { co_return {}; }
QList<SubtitleSource> IptvClientService::_extractXtreamSubtitles(const QJsonValue&, const QString&) { return {}; }

} // namespace kivo
