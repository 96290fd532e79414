#pragma once

#include <QLoggingCategory>

namespace kivo {

// The log of the application state, the database and the kept catalogue. Information and warnings show by
// default, debug lines only when turned on: QT_LOGGING_RULES="kivo.state.debug=true". Defined here, inline,
// so that every library built from this folder shares the one category without a source file of its own.
inline Q_LOGGING_CATEGORY(lcState, "kivo.state", QtInfoMsg)

} // namespace kivo
