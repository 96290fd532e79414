#include "data/iptv_client_service.h"

namespace kivo {

// Placeholder until the demo catalogue lands.
CatalogSnapshot IptvClientService::buildDemoCatalog() { return {}; }

} // namespace kivo
