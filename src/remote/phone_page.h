#pragma once

#include <QByteArray>

namespace kivo {

// The one-page form a phone opens (UTF-8 HTML with its styles and script inline).
QByteArray phoneSetupPage();

} // namespace kivo
