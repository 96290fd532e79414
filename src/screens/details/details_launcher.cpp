/*
 * Pushes the details route with just the item's id as its argument, so what the screen shows comes
 * from the catalogue and not from the caller's copy.
 */
#include "details_launcher.h"

#include "ui/navigation.h"

namespace kivo {

QQuickItem* DetailsLauncher::openMovie(const VodMovieItem& movie) {
    return Navigation::instance()->push(RouteId::MovieDetails,
                                        {{QStringLiteral("streamId"), movie.streamId}});
}

QQuickItem* DetailsLauncher::openSeries(const SeriesItem& series) {
    return Navigation::instance()->push(RouteId::SeriesDetails,
                                        {{QStringLiteral("seriesId"), series.seriesId}});
}

} // namespace kivo
