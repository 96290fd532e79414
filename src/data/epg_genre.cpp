/*
 * Sorts the category texts of a programme into one of a few families by looking for known word
 * beginnings. epgGenreOf() runs each category through epgGenreOfCategory(), which tries the
 * families' stems in table order with matches(), and folds the results together with
 * withCategory(). The table is built once and never changes.
 */
#include "data/epg_genre.h"

#include <array>

namespace kivo {

namespace {

struct Family {
    EpgGenre genre;
    // Lower-case word beginnings; a category matches when one of its words begins so.
    std::initializer_list<const char16_t*> stems;
};

const std::array<Family, 4>& families() {
    // The order of the rows settles a text that fits several: "Sports film" is Film, since that
    // row comes before Sport.
    static const std::array<Family, 4> table{{
        {EpgGenre::Children,
         {u"child", u"kid", u"youth", u"cartoon", u"animation", u"kinder", u"jugend", u"enfant", u"jeunesse",
          u"infantil", u"çocuk", u"cocuk", u"дет", u"мульт", u"أطفال", u"اطفال", u"كرتون", u"کودک",
          u"کارتون"}},
        {EpgGenre::Film,
         {u"movie", u"film", u"cinema", u"spielfilm", u"kino", u"película", u"pelicula", u"фильм", u"кино",
          u"فيلم", u"فیلم", u"سينما", u"سینما"}},
        {EpgGenre::Sport,
         {u"sport", u"football", u"soccer", u"deporte", u"spor", u"futbol", u"спорт", u"футбол", u"رياض",
          u"ورزش", u"فوتبال"}},
        {EpgGenre::News,
         {u"news", u"current affairs", u"nachrichten", u"journal", u"actualit", u"noticias", u"haber",
          u"новост", u"أخبار", u"اخبار", u"خبر"}},
    }};
    return table;
}

bool matches(const QString& folded, const char16_t* stem) {
    const QStringView needle(stem);
    // A hit inside a word does not end the search: in "transport sport" the stem "sport" is
    // rejected at 4, after "n", and accepted at 10, after the space.
    for (qsizetype at = folded.indexOf(needle); at >= 0; at = folded.indexOf(needle, at + 1)) {
        // At the start of a word: "Sportsman" is sport, "Transport" is not. Arabic writes
        // the article into the word ("الأخبار").
        if (at == 0 || !folded.at(at - 1).isLetter() || folded.mid(at - 2, 2) == u"ال")
            return true;
    }
    return false;
}

} // namespace

EpgGenre epgGenreOfCategory(QStringView category) {
    // The stems are compared as they stand, so the text must be case-folded first.
    const QString folded = category.trimmed().toString().toCaseFolded();
    if (folded.isEmpty())
        return EpgGenre::None;
    for (const Family& family : families()) {
        for (const char16_t* stem : family.stems) {
            if (matches(folded, stem))
                return family.genre;
        }
    }
    return EpgGenre::Other;
}

EpgGenre epgGenreOf(const QStringList& categories) {
    EpgGenre genre = EpgGenre::None;
    // For "Series", "Sports news", "Movie" the genre goes from None to Other to Sport, and stays
    // there.
    for (const QString& category : categories)
        genre = withCategory(genre, epgGenreOfCategory(category));
    return genre;
}

} // namespace kivo
