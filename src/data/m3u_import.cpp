/*
 * Answers playlist loading and parsing with empty results whatever the input, and holds the
 * pattern that splits an episode title.
 */
#include "data/iptv_client_service.h"

namespace kivo {

// Placeholder until the playlist import lands.
QCoro::Task<CatalogSnapshot> IptvClientService::_loadM3uCatalog(IptvProfile) { co_return CatalogSnapshot{}; }
QCoro::Task<CatalogSnapshot> IptvClientService::parseM3uContent(QString text, QString) { co_return parseM3uText(text); }
CatalogSnapshot IptvClientService::parseM3uText(const QString&) { return {}; }
QString IptvClientService::stableIdFor(QStringView) { return {}; }
const QRegularExpression& IptvClientService::_episodePattern() {
    // Built once, on the first call. "Show - S01E02" captures "Show", "01" and "02"; the closing
    // lookahead refuses a fourth episode digit, so "S01E1234" does not match.
    static const QRegularExpression pattern(QStringLiteral(R"(^(.*?)[\s._\-]*[Ss](\d{1,2})\s*[Ee](\d{1,3})(?!\d))"));
    return pattern;
}

} // namespace kivo
