/*
 * Classifies through epgGenreOf, then casts by number, so both enums must number their families
 * alike.
 */
#include "guide_genre.h"

namespace kivo {

GuideGenre guideGenreOf(const QStringList& categories) {
    return guideGenreFrom(epgGenreOf(categories));
}

} // namespace kivo
