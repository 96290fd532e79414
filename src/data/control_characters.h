#pragma once

#include <QString>

namespace kivo {

// Texts from outside (a provider's names, titles, descriptions and categories, what a
// phone sends) lose the characters that are no text of their own: NUL and the other C0
// controls but tab and line feed, DEL and the C1 controls, and the bidirectional
// embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069), with which a
// name can reverse or hide what is drawn after it. Marks that shape real text stay: the
// zero-width non-joiner and joiner of Persian and Arabic, and the left-to-right and
// right-to-left marks. A text that has none of them comes back as it is, uncopied.
QString dropControlCharacters(QString text);

// Whether dropControlCharacters() drops this UTF-16 unit.
constexpr bool isDroppedControl(char16_t unit) {
    return (unit < 0x20 && unit != u'\t' && unit != u'\n') || (unit >= 0x7F && unit <= 0x9F) ||
           (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

} // namespace kivo
