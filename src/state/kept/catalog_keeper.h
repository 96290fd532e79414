#pragma once

#include "state/kept/kept_store.h"

#include <QObject>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

namespace kivo {

// Keeps the active profile's catalogue and guide on disk and reads them back, on a
// thread of its own: the files are tens of megabytes, and the jobs run one after the
// other in the order given, so a read sees every save given before it and two saves
// of one file never race. The destructor waits for the jobs given so far.
class CatalogKeeper : public QObject {
    Q_OBJECT
public:
    // A guide older than this is fetched again after the catalogue's load.
    static constexpr qint64 guideFreshSecs = 12 * 3600;

    struct Kept {
        std::optional<kept::KeptCatalog> catalog;
        std::optional<kept::KeptGuide> guide; // only one whose window has not passed
    };

    explicit CatalogKeeper(QObject* parent = nullptr);
    ~CatalogKeeper() override;

    const kept::KeptStore& store() const { return _store; }

    QCoro::Task<Kept> read(QString profileId, QDateTime now);
    // True once the file holds the catalogue (false when it could not be written).
    QCoro::Task<bool> keepCatalog(QString profileId, CatalogSnapshot catalog, QDateTime savedAt);
    QCoro::Task<bool> keepGuide(QString profileId, EpgGuide guide, QDateTime savedAt);
    // Removes the profile's files after the jobs given before.
    void forget(const QString& profileId);
    // Finishes once every job given so far has run.
    QCoro::Task<void> flushed();

private:
    kept::KeptStore _store;
    QThreadPool _thread;
};

} // namespace kivo
