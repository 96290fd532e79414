#include "data/iptv_client_service.h"

namespace kivo {

// Placeholder until the guide import lands.
QCoro::Task<EpgGuide> IptvClientService::fetchAndParseXmltv(QString) { co_return EpgGuide{}; }
EpgGuide IptvClientService::parseXmltvBytes(const QByteArray&) { return {}; }
std::optional<QDateTime> IptvClientService::parseXmltvDate(QStringView) { return std::nullopt; }

} // namespace kivo
