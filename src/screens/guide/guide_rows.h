#pragma once

#include "data/iptv_models.h"
#include "guide_navigation.h"

#include <vector>

namespace kivo {

// The grid's rows over the loaded catalogue, read in place: the channel records and the
// guide are the catalogue's own (implicitly shared, so a new catalogue never pulls them
// away underneath), and a category's rows are indices into the channel list. Nothing is
// copied per channel or per programme.
class CatalogGuideRows final : public GuideRows {
public:
    // rows: positions in channels, in order; none for every channel.
    void reset(QList<LiveChannelItem> channels, std::optional<std::vector<qsizetype>> rows, EpgGuide guide,
               GuideSpan span);

    int rowCount() const override;
    ChannelTimeline timeline(int row) const override;
    GuideSpan span() const override { return _span; }

    const LiveChannelItem& channel(int row) const;
    const QList<EpgProgramItem>* programmesOf(int row) const;
    // The row of a channel by its stream id; -1 when it is not among the rows.
    int rowOf(const QString& streamId) const;
    // The channels of the rows, in order, for the player to zap through.
    QList<LiveChannelItem> channels() const;
    const EpgGuide& guide() const { return _guide; }

private:
    qsizetype indexOf(int row) const { return _rows ? (*_rows)[size_t(row)] : row; }

    QList<LiveChannelItem> _channels;
    std::optional<std::vector<qsizetype>> _rows;
    EpgGuide _guide;
    GuideSpan _span;
};

} // namespace kivo
