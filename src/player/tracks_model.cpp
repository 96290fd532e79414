#include "player/tracks_model.h"

namespace kivo {

void TracksModel::setTracks(const QList<TrackInfo>& tracks) {
    if (tracks.size() != _tracks.size()) {
        beginResetModel();
        _tracks = tracks;
        endResetModel();
        return;
    }
    for (qsizetype row = 0; row < tracks.size(); ++row) {
        if (_tracks.at(row) == tracks.at(row))
            continue;
        _tracks[row] = tracks.at(row);
        emit dataChanged(index(int(row)), index(int(row)));
    }
}

int TracksModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_tracks.size());
}

QVariant TracksModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TrackInfo& track = _tracks.at(index.row());
    switch (role) {
    case IdRole:
        return track.id();
    case Qt::DisplayRole:
    case TitleRole:
        return track.title();
    case LanguageRole:
        return track.language();
    case CodecRole:
        return track.codec();
    case SelectedRole:
        return track.selected();
    case KindRole:
        return QVariant::fromValue(track.kind());
    default:
        return {};
    }
}

QHash<int, QByteArray> TracksModel::roleNames() const {
    return {{IdRole, "id"},           {TitleRole, "title"},       {LanguageRole, "language"},
            {CodecRole, "codec"},     {SelectedRole, "selected"}, {KindRole, "kind"}};
}

} // namespace kivo
