#pragma once

#include "data/iptv_models.h"
#include "player/screen/play_item.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace kivo {

// What a launcher asks the player screen to play: the first item, the channels to zap
// through or the episodes to continue with, where to start, and the answers still on
// their way (the provider's subtitle files of a film, a resumed episode's series list).
// The launcher fills it in C++ and hands it to the player screen's view.
class PlayRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Launchers make play requests.")
public:
    using QObject::QObject;

    PlayItem item;
    QList<LiveChannelItem> channels;
    qsizetype channelIndex = 0;
    QList<PlayItem> list;
    qsizetype index = 0;
    std::chrono::milliseconds start{0};
    std::optional<QFuture<QList<SubtitleSource>>> pendingSubtitles;
    std::optional<QFuture<QList<PlayItem>>> pendingList;
};

} // namespace kivo
