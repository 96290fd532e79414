#pragma once

#include "data/iptv_models.h"
#include "state/models/row_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace kivo {

// The active profile's favourites or watch history (WatchHistoryEntry rows), in the
// order the state keeps them. Changes arrive row by row.
class WatchEntryListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The state creates the favourites and history models.")
public:
    enum Role {
        ItemKeyRole = Qt::UserRole + 1, // scoped key
        RawKeyRole,                     // "movie:7", "episode:3:1001", ...
        KindRole,                       // the raw key's word: "live", "movie", "series", "episode"
        TitleRole,
        PosterUrlRole,
        StreamUrlRole,
        IsLiveRole,
        PositionSecRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<WatchHistoryEntry>& entries() const { return _entries; }
    // The scope prefix of the entries' keys ("<profile id>::").
    const QString& prefix() const { return _prefix; }
    void setEntries(const QList<WatchHistoryEntry>& entries, const QString& prefix);

private:
    QList<WatchHistoryEntry> _entries;
    QString _prefix;
};

} // namespace kivo
