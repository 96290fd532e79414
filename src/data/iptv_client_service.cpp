/*
 * Sets up the catalogue client and sends each load to the loader for its profile type. The limits
 * given at construction are kept and also shape the HTTP client's defaults. A loader's exception
 * passes through the co_await to whoever awaits loadProfileCatalog().
 */
#include "data/iptv_client_service.h"

namespace kivo {

IptvClientService::IptvClientService(QObject* parent) : IptvClientService(CatalogClientLimits{}, parent) {}

// _http is built from _limits, so _limits must stay declared before it in the class. A deadline or
// size cap left unset falls back to HttpOptions' own default.
IptvClientService::IptvClientService(CatalogClientLimits limits, QObject* parent)
    : QObject(parent), _limits(std::move(limits)),
      _http(HttpOptions{.connectTimeout = _limits.connectTimeout,
                        .receiveTimeout = _limits.receiveTimeout,
                        .deadline = _limits.account.deadline.value_or(HttpOptions{}.deadline),
                        .maxBytes = _limits.account.maxBytes.value_or(HttpOptions{}.maxBytes),
                        .headers = {{"User-Agent", userAgent}}},
            this) {}

// Static, because it must be callable when the client is already gone; the QPointer turns null on
// deletion.
void IptvClientService::_ensureAlive(const QPointer<IptvClientService>& self) {
    if (!self)
        throw TransferError(QCoreApplication::translate("kivo::IptvClientService",
                                                        "The catalogue client was closed during the load"));
}

QCoro::Task<CatalogSnapshot> IptvClientService::loadProfileCatalog(IptvProfile profile, GuideFetch guide) {
    switch (profile.type) {
    case PlaylistProfileType::demo:
        // Needs no network, and `guide` has no effect here.
        co_return buildDemoCatalog(_clock->wallTime());
    case PlaylistProfileType::m3u: {
        QCoro::Task<CatalogSnapshot> loading = _loadM3uCatalog(std::move(profile), guide);
        CatalogSnapshot snapshot = co_await std::move(loading);
        co_return snapshot;
    }
    case PlaylistProfileType::xtream: {
        QCoro::Task<CatalogSnapshot> loading = _loadXtreamCatalog(std::move(profile), guide);
        CatalogSnapshot snapshot = co_await std::move(loading);
        co_return snapshot;
    }
    case PlaylistProfileType::portal: {
        QCoro::Task<CatalogSnapshot> loading = _loadPortalCatalog(std::move(profile), guide);
        CatalogSnapshot snapshot = co_await std::move(loading);
        co_return snapshot;
    }
    }
    // A type that no case handles gives an empty catalogue, not an error.
    co_return CatalogSnapshot{};
}

} // namespace kivo
