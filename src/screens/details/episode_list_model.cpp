/*
 * Backs the episode list with a flat model: each field of a row is reachable from QML by a role
 * name, and setRows swaps in a new list.
 */
#include "episode_list_model.h"

namespace kivo {

int EpisodeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant EpisodeListModel::data(const QModelIndex& index, int role) const {
    // Rejects an invalid or foreign index and a row past the end, so at() below stays within the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EpisodeRow& row = _rows.at(index.row());
    switch (role) {
    case KeyRole:
        return row.key;
    case CodeRole:
        return row.code;
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case ResumeTextRole:
        return row.resumeText;
    case DurationRole:
        return row.duration;
    default:
        return {};
    }
}

QHash<int, QByteArray> EpisodeListModel::roleNames() const {
    return {{KeyRole, "key"},
            {CodeRole, "code"},
            {TitleRole, "title"},
            {ResumeTextRole, "resumeText"},
            {DurationRole, "duration"}};
}

void EpisodeListModel::setRows(const QList<EpisodeRow>& rows) {
    // The item key serves as a row's identity here.
    replaceRows(_rows, rows, [](const EpisodeRow& row) { return row.key; });
}

} // namespace kivo
