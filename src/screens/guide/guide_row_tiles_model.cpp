/*
 * Holds a copy of one channel's slots and serves them to the view as list rows. A change of
 * controller, row, tile window or guide rows leads to refresh(), which fetches the slots again; a
 * clock step only announces the two roles that depend on the time. Titles and genres are not
 * copied: data() looks them up through the controller on each request, so they follow its current
 * rows.
 */
#include "guide_row_tiles_model.h"

#include "guide_controller.h"
#include "guide_genre.h"
#include "guide_text.h"
#include "state/app_state.h"

namespace kivo {

GuideRowTilesModel::GuideRowTilesModel(QObject* parent) : QAbstractListModel(parent) {}

int GuideRowTilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_slots.size());
}

QVariant GuideRowTilesModel::data(const QModelIndex& index, int role) const {
    // The QPointer turns null when the controller is destroyed; slots still held then yield empty
    // values.
    if (!index.isValid() || size_t(index.row()) >= _slots.size() || !_controller)
        return {};
    const GuideSlot& slot = _slots[size_t(index.row())];
    const qint64 now = qint64(_controller->nowMs());
    switch (role) {
    case StartMsRole:
        return double(slot.startMs);
    case StopMsRole:
        return double(slot.stopMs);
    case TitleRole: {
        if (slot.isGap())
            return guideGapTitle();
        const EpgProgramItem* programme = _controller->rows().timeline(_row).programme(slot);
        return programme ? programme->title : QString();
    }
    case IsGapRole:
        return slot.isGap();
    case GenreRole: {
        const EpgProgramItem* programme = _controller->rows().timeline(_row).programme(slot);
        // A slot without a programme takes the genre None, so no separate test for gaps is needed.
        return QVariant::fromValue(guideGenreFrom(programme ? programme->genre : EpgGenre::None));
    }
    case IsPastRole:
        // A tile that stops exactly now already counts as past.
        return slot.stopMs <= now;
    case IsNowRole:
        return slot.contains(now);
    default:
        return {};
    }
}

QHash<int, QByteArray> GuideRowTilesModel::roleNames() const {
    return {{StartMsRole, "startMs"}, {StopMsRole, "stopMs"}, {TitleRole, "title"}, {IsGapRole, "isGap"},
            {GenreRole, "genre"},     {IsPastRole, "isPast"}, {IsNowRole, "isNow"}};
}

void GuideRowTilesModel::setController(GuideController* controller) {
    if (controller == _controller)
        return;
    if (_controller)
        disconnect(_controller, nullptr, this, nullptr);
    _controller = controller;
    if (_controller) {
        connect(_controller, &GuideController::tilesChanged, this, &GuideRowTilesModel::refresh);
        connect(_controller, &GuideController::rowsChanged, this, &GuideRowTilesModel::refresh);
        connect(_controller, &GuideController::nowChanged, this, &GuideRowTilesModel::nowMoved);
    }
    // Runs before the signal so that its listeners find the new controller's tiles; with a null
    // controller the list empties.
    refresh();
    emit controllerChanged();
}

void GuideRowTilesModel::setRow(int row) {
    if (row == _row)
        return;
    _row = row;
    refresh();
    emit rowChanged();
}

void GuideRowTilesModel::refresh() {
    std::vector<GuideSlot> next;
    if (_controller)
        _controller->tilesOf(_row, next);
    // Rows change in place: the ones both lists have are told they changed, the rest
    // come or go at the end.
    const int before = int(_slots.size());
    const int after = int(next.size());
    if (after < before) {
        // Going from 5 tiles to 3 removes rows 3 to 4; from 3 to 5 inserts rows 3 to 4. The count
        // must change between the begin and end calls, as views rely on it.
        beginRemoveRows({}, after, before - 1);
        _slots.resize(size_t(after));
        endRemoveRows();
    }
    const int common = std::min(before, after);
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        // The whole list is replaced, not just its tail, so the rows in common hold new slots too
        // and need the dataChanged below.
        _slots = std::move(next);
        endInsertRows();
    } else {
        _slots = std::move(next);
    }
    // A row reused for another channel may have tiles of the same times: titles differ.
    if (common > 0)
        emit dataChanged(index(0), index(common - 1));
}

void GuideRowTilesModel::nowMoved() {
    if (!_slots.empty())
        emit dataChanged(index(0), index(int(_slots.size()) - 1), {IsPastRole, IsNowRole});
}

} // namespace kivo
