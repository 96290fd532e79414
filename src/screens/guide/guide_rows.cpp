/*
 * Maps the grid's row numbers to channel records and their programmes, either one to one or
 * through a list of positions. reset() replaces channels, positions, guide and span together, so
 * the positions must belong to the channel list passed with them.
 */
#include "guide_rows.h"

namespace kivo {

void CatalogGuideRows::reset(QList<LiveChannelItem> channels, std::optional<std::vector<qsizetype>> rows,
                             EpgGuide guide, GuideSpan span) {
    _channels = std::move(channels);
    _rows = std::move(rows);
    _guide = std::move(guide);
    _span = span;
}

int CatalogGuideRows::rowCount() const {
    return int(_rows ? _rows->size() : size_t(_channels.size()));
}

// The caller keeps row between 0 and rowCount() - 1. With positions {4, 7}, row 1 gives channel 7.
const LiveChannelItem& CatalogGuideRows::channel(int row) const {
    return _channels.at(indexOf(row));
}

const QList<EpgProgramItem>* CatalogGuideRows::programmesOf(int row) const {
    const QString& id = channel(row).epgChannelId;
    // Null here makes the timeline one gap over the whole span.
    return id.isEmpty() ? nullptr : _guide.find(id);
}

ChannelTimeline CatalogGuideRows::timeline(int row) const {
    return {programmesOf(row), _span};
}

int CatalogGuideRows::rowOf(const QString& streamId) const {
    const int count = rowCount();
    for (int row = 0; row < count; ++row) {
        if (channel(row).streamId == streamId)
            return row;
    }
    return -1;
}

QList<LiveChannelItem> CatalogGuideRows::channels() const {
    if (!_rows)
        return _channels;
    QList<LiveChannelItem> list;
    list.reserve(qsizetype(_rows->size()));
    for (const qsizetype index : *_rows)
        list.append(_channels.at(index));
    return list;
}

} // namespace kivo
