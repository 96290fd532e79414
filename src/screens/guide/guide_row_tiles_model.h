#pragma once

#include "guide_timeline.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace kivo {

class GuideController;

// The tiles of one channel row of the grid inside the controller's tile window: a few
// dozen at most, whatever the guide's size. The view makes one per row it shows; a row
// delegate that is reused for another channel or a window that moves changes the rows in
// place (the delegates stay, their bindings follow), so a step through the grid makes no
// new items but the ones that come into sight.
class GuideRowTilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivo::GuideController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
public:
    enum Role {
        StartMsRole = Qt::UserRole + 1,
        StopMsRole,
        TitleRole, // "No information" for a gap
        IsGapRole,
        GenreRole, // GuideGenre
        IsPastRole,
        IsNowRole,
    };
    Q_ENUM(Role)

    explicit GuideRowTilesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    GuideController* controller() const { return _controller; }
    void setController(GuideController* controller);
    int row() const { return _row; }
    void setRow(int row);

signals:
    void controllerChanged();
    void rowChanged();

private:
    void refresh();
    void nowMoved();

    QPointer<GuideController> _controller;
    int _row = -1;
    std::vector<GuideSlot> _slots;
};

} // namespace kivo
