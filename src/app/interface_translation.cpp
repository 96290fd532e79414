/*
 * Keeps at most one translator registered with the application; m_installed records whether it
 * must be taken out again.
 */
#include "app/interface_translation.h"

#include <QCoreApplication>

namespace kivo {

bool InterfaceTranslation::install(const QLocale& locale, const QString& folder) {
    // The old translation goes before load(), so a failed load leaves the texts untranslated.
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
    if (!m_translator.load(locale, QStringLiteral("kivo"), QStringLiteral("_"), folder))
        return false;
    m_installed = QCoreApplication::installTranslator(&m_translator);
    return m_installed;
}

InterfaceTranslation::~InterfaceTranslation() {
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

} // namespace kivo
