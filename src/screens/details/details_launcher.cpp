/*
 * Pushes the QML screen for a movie or a series through the shared Navigation, passing only the
 * item's id as an initial value, streamId for one and seriesId for the other.
 */
#include "details_launcher.h"

#include "ui/navigation.h"

namespace kivo {

QQuickItem* DetailsLauncher::openMovie(const VodMovieItem& movie) {
    return Navigation::instance()->push(QStringLiteral("qrc:/Kivo/screens/details/MovieScreen.qml"),
                                        {{QStringLiteral("streamId"), movie.streamId}});
}

QQuickItem* DetailsLauncher::openSeries(const SeriesItem& series) {
    return Navigation::instance()->push(QStringLiteral("qrc:/Kivo/screens/details/SeriesScreen.qml"),
                                        {{QStringLiteral("seriesId"), series.seriesId}});
}

} // namespace kivo
