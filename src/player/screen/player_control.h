#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// The controls of the player's bottom bar, by name in C++ and in QML alike
// (PlayerControl.PlayPause). Only the enum is used; nothing makes an object of it.
class PlayerControl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PlayerControl only names the bottom bar's controls.")

public:
    // Fixed numbers: the bar lists the shown ones left to right in this order, but
    // for the favourite, which sits with the round buttons.
    enum Control {
        Replay = 0,
        PlayPause = 1,
        Forward = 2,
        Audio = 3,
        Subtitles = 4,
        NextEpisode = 5,
        Favorite = 6,
    };
    Q_ENUM(Control)
};

} // namespace kivo
