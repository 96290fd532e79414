/*
 * Builds the theme object, whether QML or C++ asks for it.
 */
#include "ui/theme.h"

namespace kivo {

KivoTheme* buildKivoTheme() {
    // Each call returns a new object without a parent.
    return new KivoTheme;
}

KivoTheme* KivoTheme::create(QQmlEngine*, QJSEngine*) {
    return buildKivoTheme();
}

} // namespace kivo
