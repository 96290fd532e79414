#pragma once

// What every parser promises of the texts it hands to the screens (names, titles,
// descriptions, categories; not addresses or ids): none of them holds a control character
// that the cleaning drops (data/control_characters.h), whatever the input held, markup and
// escapes included.

#include "data/control_characters.h"
#include "data/iptv_models.h"
#include "fuzz_input.h"

#include <QString>
#include <QVariantMap>
#include <algorithm>

namespace kivo::fuzz {

inline void requireClean(const QString& text) {
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isDroppedControl(c.unicode()); }))
        finding();
}

inline void requireClean(const StreamCategory& category) {
    requireClean(category.categoryName);
}
inline void requireClean(const LiveChannelItem& channel) {
    requireClean(channel.name);
    requireClean(channel.categoryName);
}
inline void requireClean(const VodMovieItem& movie) {
    requireClean(movie.name);
    requireClean(movie.categoryName);
    requireClean(movie.plot);
}
inline void requireClean(const SeriesItem& series) {
    requireClean(series.name);
    requireClean(series.categoryName);
    requireClean(series.plot);
}
template <typename T> void requireClean(const QList<T>& list) {
    for (const T& item : list)
        requireClean(item);
}
inline void requireClean(const CatalogSnapshot& catalogue) {
    requireClean(catalogue.liveCategories);
    requireClean(catalogue.liveChannels);
    requireClean(catalogue.movieCategories);
    requireClean(catalogue.movies);
    requireClean(catalogue.seriesCategories);
    requireClean(catalogue.series);
}
inline void requireClean(const EpgGuide& guide) {
    for (const QString& channel : guide.channelIds()) {
        if (const QList<EpgProgramItem>* programmes = guide.find(channel)) {
            for (const EpgProgramItem& programme : *programmes)
                requireClean(programme.title);
        }
    }
}
// A phone's form: the account's name, which the TV shows.
inline void requireClean(const QVariantMap& details) {
    requireClean(details.value(QStringLiteral("name")).toString());
}

} // namespace kivo::fuzz
