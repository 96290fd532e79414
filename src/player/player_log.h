#pragma once

#include <QLoggingCategory>

namespace kivo {

// The log of the player facade, the media engine and the player screen. Information and warnings show by
// default, debug lines only when turned on: QT_LOGGING_RULES="kivo.player.debug=true". Defined here, inline,
// so that every library built from this folder shares the one category without a source file of its own.
inline Q_LOGGING_CATEGORY(lcPlayer, "kivo.player", QtInfoMsg)

} // namespace kivo
