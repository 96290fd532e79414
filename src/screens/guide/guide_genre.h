#pragma once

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

// The genre of a programme from its XMLTV categories, in the guide's order: the first
// category that names one of the four families decides; categories that name none give
// "other". Guides write categories in their own language and wording ("Movie",
// "Spielfilm", "فیلم", "Детям", "Children's / Youth programmes"), so each family is
// recognised by the words it is written with in the languages of the guides we see.
GuideGenre guideGenreOf(const QStringList& categories);

} // namespace kivo
