#pragma once

#include "player/track_info.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// The audio or the subtitle tracks of the open item as rows, for views that list them.
// The player facade owns one of each and puts every track report in.
class TracksModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The player facade owns the track lists.")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        LanguageRole,
        CodecRole,
        SelectedRole,
        KindRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    const QList<TrackInfo>& tracks() const { return _tracks; }
    // As many rows as before: only the rows that differ change; otherwise the model resets.
    void setTracks(const QList<TrackInfo>& tracks);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<TrackInfo> _tracks;
};

} // namespace kivo
