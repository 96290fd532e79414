/*
 * Builds the programme rows of one channel from a catalogue's guide and keeps them in step with
 * it. Every change of catalogue, channel, archive rule or guide ends in refresh(), which takes the
 * present moment, puts the playable ended programmes before those of guideFor(), and merges the
 * result into the shown rows. data() judges now, past and catch-up against that stored moment, not
 * the clock, so the rows agree with each other between refreshes.
 */
#include "state/models/guide_rows_model.h"

#include "state/catalog_state.h"

namespace kivo {

GuideRowsModel::GuideRowsModel(QObject* parent) : RowListModel(parent) {}

int GuideRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant GuideRowsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EpgProgramItem& programme = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return programme.title;
    case StartRole:
        return programme.start;
    case StopRole:
        return programme.stop;
    case IsNowRole:
        // The stop is exclusive: at 21:00 a programme from 20:00 to 21:00 is past, and one
        // starting then is on.
        return programme.start <= _now && _now < programme.stop;
    case IsPastRole:
        return programme.stop <= _now;
    case CatchupRole:
        return _archiveRule && programme.start <= _now && _archiveRule(programme);
    default:
        return {};
    }
}

QHash<int, QByteArray> GuideRowsModel::roleNames() const {
    return {{TitleRole, "title"}, {StartRole, "start"},   {StopRole, "stop"},
            {IsNowRole, "isNow"}, {IsPastRole, "isPast"}, {CatchupRole, "catchup"}};
}

void GuideRowsModel::setCatalog(CatalogState* catalog) {
    if (catalog == _catalog)
        return;
    // Otherwise the old catalogue's guideChanged would go on refreshing this model.
    if (_catalog)
        disconnect(_catalog, nullptr, this, nullptr);
    _catalog = catalog;
    if (_catalog)
        connect(_catalog, &CatalogState::guideChanged, this, &GuideRowsModel::refresh);
    refresh();
    emit catalogChanged();
}

void GuideRowsModel::setEpgChannelId(const QString& id) {
    if (id == _epgChannelId)
        return;
    _epgChannelId = id;
    // Another channel: its rows have nothing in common with the shown ones.
    const bool hadRows = !_rows.isEmpty();
    // refresh() alone would match rows by start and title, and could take another channel's
    // programme for the same one.
    beginResetModel();
    _rows.clear();
    endResetModel();
    if (hadRows)
        emit countChanged();
    refresh();
    emit epgChannelIdChanged();
}

void GuideRowsModel::refresh() {
    // The moment is set before the rows change, because views may call data() during the row
    // signals below.
    const QDateTime previousNow = std::exchange(_now, _catalog ? _catalog->now() : QDateTime());
    QList<EpgProgramItem> target;
    if (_catalog && _pastCount > 0 && _archiveRule && !_epgChannelId.isEmpty()) {
        // The last ended programmes the archive holds, in guide order.
        if (const QList<EpgProgramItem>* all = _catalog->catalog().guide.find(_epgChannelId)) {
            // Walks back from the newest and prepends: with a past count of 2 and playable ended
            // programmes A, B, C, it takes C, then B, giving B, C.
            for (auto it = all->crbegin(); it != all->crend() && target.size() < _pastCount; ++it) {
                if (it->stop <= _now && _archiveRule(*it))
                    target.prepend(*it);
            }
        }
    }
    if (_catalog)
        target += _catalog->guideFor(LiveChannelItem{.epgChannelId = _epgChannelId});
    replaceRows(_rows, target, [](const EpgProgramItem& programme) {
        return QString::number(programme.start.toMSecsSinceEpoch()) + QLatin1Char(' ') + programme.title;
    });
    // The moment moved: which row is on now may have changed.
    if (previousNow != _now && !_rows.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(_rows.size()) - 1), {IsNowRole});
}

} // namespace kivo

namespace kivo {

void GuideRowsModel::setArchive(int pastCount, ArchiveRule rule) {
    _pastCount = std::max(0, pastCount);
    _archiveRule = std::move(rule);
    archiveChanged();
}

void GuideRowsModel::archiveChanged() {
    refresh();
    // Rows whose programme is unchanged get no dataChanged from refresh(), though the rule may now
    // answer differently for them.
    if (!_rows.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(_rows.size()) - 1), {CatchupRole});
}

} // namespace kivo
