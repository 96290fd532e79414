#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace kivo {

// The interface in the person's language: the translation of the product's texts for a
// locale, when one is shipped (kivo_LANG.qm, built from translations/kivo_LANG.ts into the
// program's resources). English needs none: the texts are written in it.
class InterfaceTranslation {
public:
    // Installs the best translation for `locale` found in `folder` ("kivo_fa_IR.qm", then
    // "kivo_fa.qm"); false, and nothing installed, when there is none.
    bool install(const QLocale& locale, const QString& folder = QStringLiteral(":/i18n"));
    ~InterfaceTranslation();

private:
    QTranslator m_translator;
    bool m_installed = false;
};

} // namespace kivo
