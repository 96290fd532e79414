#include "state/kept/catalog_keeper.h"

#include "state/database_writer.h"

#include <QtConcurrent>

namespace kivo {

namespace {

CatalogKeeper::Kept readKept(kept::KeptStore store, QString profileId, QDateTime now) {
    CatalogKeeper::Kept kept{.catalog = store.loadCatalog(profileId), .guide = store.loadGuide(profileId)};
    // A guide whose last programme has ended shows nothing; the next fetch replaces it.
    if (kept.guide && !(kept.guide->windowEnd.isValid() && kept.guide->windowEnd > now))
        kept.guide.reset();
    return kept;
}

} // namespace

CatalogKeeper::CatalogKeeper(QObject* parent) : QObject(parent) {
    _thread.setMaxThreadCount(1);
    // The thread stays for the whole run: a read at a profile switch must not wait
    // for a new one to start.
    _thread.setExpiryTimeout(-1);
}

CatalogKeeper::~CatalogKeeper() {
    _thread.waitForDone();
}

QCoro::Task<CatalogKeeper::Kept> CatalogKeeper::read(QString profileId, QDateTime now) {
    whenDone reading(QtConcurrent::run(&_thread, readKept, _store, std::move(profileId), std::move(now)));
    Kept kept = co_await reading;
    co_return kept;
}

QCoro::Task<bool> CatalogKeeper::keepCatalog(QString profileId, CatalogSnapshot catalog, QDateTime savedAt) {
    catalog.guide = EpgGuide{};
    whenDone saving(QtConcurrent::run(
        &_thread,
        [](kept::KeptStore store, QString id, CatalogSnapshot lists, QDateTime at) {
            return store.saveCatalog(id, lists, at);
        },
        _store, std::move(profileId), std::move(catalog), std::move(savedAt)));
    const bool saved = co_await saving;
    co_return saved;
}

QCoro::Task<bool> CatalogKeeper::keepGuide(QString profileId, EpgGuide guide, QDateTime savedAt) {
    whenDone saving(QtConcurrent::run(
        &_thread,
        [](kept::KeptStore store, QString id, EpgGuide programmes, QDateTime at) {
            return store.saveGuide(id, programmes, at);
        },
        _store, std::move(profileId), std::move(guide), std::move(savedAt)));
    const bool saved = co_await saving;
    co_return saved;
}

void CatalogKeeper::forget(const QString& profileId) {
    // Nobody waits for it: a later read on the same thread already sees it done.
    [[maybe_unused]] const QFuture<void> removing = QtConcurrent::run(
        &_thread, [](kept::KeptStore store, QString id) { store.remove(id); }, _store, profileId);
}

QCoro::Task<void> CatalogKeeper::flushed() {
    whenDone done(QtConcurrent::run(&_thread, [] {}));
    co_await done;
}

} // namespace kivo
