#pragma once

#include <QStringList>
#include <QStringView>
#include <QtGlobal>

namespace kivo {

// The family of a programme, from its XMLTV categories: what the TV guide colours it by.
enum class EpgGenre : quint8 {
    None, // the guide gives no category
    Film,
    Sport,
    News,
    Children,
    Other, // categories, none of the four above
};

// One category's family: None when it is blank, Other when it names none of the four.
// Guides write categories in their own language and wording ("Movie", "Spielfilm",
// "فیلم", "Детям", "Children's / Youth programmes"), so each family is recognised by the
// words it is written with in the languages of the guides we see. Children before film,
// so that "Kids movie" is for children; sport before news, so that "Sports news" is sport.
EpgGenre epgGenreOfCategory(QStringView category);
// A programme's family from its categories, in the guide's order: the first category
// that names one of the four decides.
EpgGenre epgGenreOf(const QStringList& categories);
// The family after one more category: the first that names one of the four stays.
inline EpgGenre withCategory(EpgGenre genre, EpgGenre category) {
    if (genre != EpgGenre::None && genre != EpgGenre::Other)
        return genre;
    return category == EpgGenre::None ? genre : category;
}

} // namespace kivo
