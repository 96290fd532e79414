/*
 * Shows watch history entries as a flat list, deriving each row's raw key and kind from its item
 * key and the current prefix when asked. setEntries() brings in entries and prefix together, and
 * the prefix decides whether the rows are reset or merged.
 */
#include "state/models/watch_entry_list_model.h"

#include "data/item_keys.h"

namespace kivo {

int WatchEntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QVariant WatchEntryListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WatchHistoryEntry& entry = _entries.at(index.row());
    const QString rawKey = itemkeys::unscoped(entry.itemKey, _prefix);
    switch (role) {
    case ItemKeyRole:
        return entry.itemKey;
    case RawKeyRole:
        return rawKey;
    case KindRole: {
        const std::optional<ItemKey> key = ItemKey::parse(rawKey);
        // A raw key that does not parse gives an empty kind; the row's other roles still work.
        return key ? key->word() : QString();
    }
    case Qt::DisplayRole:
    case TitleRole:
        return entry.title;
    case PosterUrlRole:
        return entry.posterUrl;
    case StreamUrlRole:
        return entry.streamUrl;
    case IsLiveRole:
        return entry.isLive;
    case PositionSecRole:
        return entry.positionSec;
    default:
        return {};
    }
}

QHash<int, QByteArray> WatchEntryListModel::roleNames() const {
    return {{ItemKeyRole, "itemKey"}, {RawKeyRole, "rawKey"},          {KindRole, "kind"},
            {TitleRole, "title"},     {PosterUrlRole, "posterUrl"},    {StreamUrlRole, "streamUrl"},
            {IsLiveRole, "isLive"},   {PositionSecRole, "positionSec"}};
}

void WatchEntryListModel::setEntries(const QList<WatchHistoryEntry>& entries, const QString& prefix) {
    if (prefix != _prefix) {
        // Another profile's rows: nothing in common with the shown ones.
        beginResetModel();
        // Both change inside the reset, since data() combines them: a new prefix alters raw keys
        // even where the entries are equal.
        _entries = entries;
        _prefix = prefix;
        endResetModel();
        emit countChanged();
        return;
    }
    // Under the same prefix, an entry with a new position keeps its row, or moves with its item
    // key.
    replaceRows(_entries, entries, [](const WatchHistoryEntry& entry) { return entry.itemKey; });
}

} // namespace kivo
