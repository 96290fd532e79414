#include "guide_genre.h"

#include <array>

namespace kivo {

namespace {

struct Family {
    GuideGenre genre;
    // Lower-case word beginnings; a category matches when one of its words begins so.
    std::initializer_list<const char16_t*> stems;
};

// Children before film, so that "Kids movie" is for children; sport before news, so
// that "Sports news" is sport.
const std::array<Family, 4>& families() {
    static const std::array<Family, 4> table{{
        {GuideGenre::Children,
         {u"child", u"kid", u"youth", u"cartoon", u"animation", u"kinder", u"jugend", u"enfant", u"jeunesse",
          u"infantil", u"çocuk", u"cocuk", u"дет", u"мульт", u"أطفال", u"اطفال", u"كرتون", u"کودک",
          u"کارتون"}},
        {GuideGenre::Film,
         {u"movie", u"film", u"cinema", u"spielfilm", u"kino", u"película", u"pelicula", u"фильм", u"кино",
          u"فيلم", u"فیلم", u"سينما", u"سینما"}},
        {GuideGenre::Sport,
         {u"sport", u"football", u"soccer", u"deporte", u"spor", u"futbol", u"спорт", u"футбол", u"رياض",
          u"ورزش", u"فوتبال"}},
        {GuideGenre::News,
         {u"news", u"current affairs", u"nachrichten", u"journal", u"actualit", u"noticias", u"haber",
          u"новост", u"أخبار", u"اخبار", u"خبر"}},
    }};
    return table;
}

bool matches(const QString& folded, const char16_t* stem) {
    const QStringView needle(stem);
    for (qsizetype at = folded.indexOf(needle); at >= 0; at = folded.indexOf(needle, at + 1)) {
        // At the start of a word: "Sportsman" is sport, "Transport" is not. Arabic writes
        // the article into the word ("الأخبار").
        if (at == 0 || !folded.at(at - 1).isLetter() || folded.mid(at - 2, 2) == u"ال")
            return true;
    }
    return false;
}

} // namespace

GuideGenre guideGenreOf(const QStringList& categories) {
    bool any = false;
    for (const QString& category : categories) {
        const QString folded = category.trimmed().toCaseFolded();
        if (folded.isEmpty())
            continue;
        any = true;
        for (const Family& family : families()) {
            for (const char16_t* stem : family.stems) {
                if (matches(folded, stem))
                    return family.genre;
            }
        }
    }
    return any ? GuideGenre::Other : GuideGenre::None;
}

} // namespace kivo
