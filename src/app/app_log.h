#pragma once

#include <QLoggingCategory>

namespace kivo {

// The log of the entry routine and the root window. Information and warnings show by default, debug lines
// only when turned on: QT_LOGGING_RULES="kivo.app.debug=true". Defined here, inline, so that every library
// built from this folder shares the one category without a source file of its own.
inline Q_LOGGING_CATEGORY(lcApp, "kivo.app", QtInfoMsg)

} // namespace kivo
