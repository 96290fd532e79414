#include "data/iptv_client_service.h"

namespace kivo {

IptvClientService::IptvClientService(QObject* parent)
    : QObject(parent), _http(HttpOptions{.connectTimeout = std::chrono::seconds(15),
                                         .receiveTimeout = std::chrono::seconds(30),
                                         .headers = {{"User-Agent", userAgent}}},
                             this) {}

QCoro::Task<CatalogSnapshot> IptvClientService::loadProfileCatalog(IptvProfile profile) {
    switch (profile.type) {
    case PlaylistProfileType::demo: co_return buildDemoCatalog();
    case PlaylistProfileType::m3u: co_return co_await _loadM3uCatalog(profile);
    case PlaylistProfileType::xtream: co_return co_await _loadXtreamCatalog(profile);
    }
    co_return CatalogSnapshot{};
}

} // namespace kivo
