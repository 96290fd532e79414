#pragma once

#include "data/iptv_models.h"
#include "state/catalog_state.h"
#include "state/models/row_list_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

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
        IsNowRole, // start <= now < stop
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

signals:
    void catalogChanged();
    void epgChannelIdChanged();

private:
    void refresh();

    QPointer<CatalogState> _catalog;
    QString _epgChannelId;
    QList<EpgProgramItem> _rows;
    QDateTime _now;
};

} // namespace kivo
