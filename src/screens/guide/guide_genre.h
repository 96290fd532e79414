#pragma once

#include "data/epg_genre.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kivo {

namespace GuideGenres {
Q_NAMESPACE
QML_NAMED_ELEMENT(GuideGenre)
QML_UNCREATABLE("Genres are values")

// The colour families of the grid's tiles (capitalised: QML sees only such values).
enum class Genre {
    None, // the guide gives no category: no colour
    Film,
    Sport,
    News,
    Children,
    Other, // categories, none of the four above
};
Q_ENUM_NS(Genre)

} // namespace GuideGenres

using GuideGenre = GuideGenres::Genre;

// The same families as the guide's EpgGenre, for QML.
inline GuideGenre guideGenreFrom(EpgGenre genre) {
    return GuideGenre(int(genre));
}
// The genre of a programme from its XMLTV categories (epgGenreOf).
GuideGenre guideGenreOf(const QStringList& categories);

} // namespace kivo
