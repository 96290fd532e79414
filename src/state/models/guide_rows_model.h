#pragma once

#include "data/iptv_models.h"
#include "state/catalog_state.h"
#include "state/models/row_list_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace kivo {

// The programmes of one channel that have not ended, at most six, in guide order
// (CatalogState::guideFor). Follows the guide and the present moment row by row.
// A screen makes one for the channel it shows: `GuideRowsModel { catalog: ...;
// epgChannelId: ... }`.
class GuideRowsModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivo::CatalogState* catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    Q_PROPERTY(QString epgChannelId READ epgChannelId WRITE setEpgChannelId NOTIFY epgChannelIdChanged)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        StartRole, // local date-time
        StopRole,
        IsNowRole,   // start <= now < stop
        IsPastRole,  // ended: shown only for a channel with catch-up (pastCount)
        CatchupRole, // plays from the archive (the archive rule)
    };
    Q_ENUM(Role)

    explicit GuideRowsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    CatalogState* catalog() const { return _catalog; }
    void setCatalog(CatalogState* catalog);
    QString epgChannelId() const { return _epgChannelId; }
    void setEpgChannelId(const QString& id);
    const QList<EpgProgramItem>& programmes() const { return _rows; }
    // A channel with catch-up shows up to this many of its ended programmes that the
    // rule lets play, before the others (0: none, as for channels without).
    using ArchiveRule = std::function<bool(const EpgProgramItem&)>;
    void setArchive(int pastCount, ArchiveRule rule);
    // What the rule says may have changed (the provider's listing came).
    void archiveChanged();

signals:
    void catalogChanged();
    void epgChannelIdChanged();

private:
    void refresh();

    QPointer<CatalogState> _catalog;
    QString _epgChannelId;
    QList<EpgProgramItem> _rows;
    QDateTime _now;
    int _pastCount = 0;
    ArchiveRule _archiveRule;
};

} // namespace kivo
