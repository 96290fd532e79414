#pragma once

#include "data/iptv_models.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace kivo {

// Opens a movie's or a series' details screen over the current route; Back pops it.
// The screen finds its item in the active catalogue by id.
class DetailsLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The pushed screen; null without a window.
    static QQuickItem* openMovie(const VodMovieItem& movie);
    static QQuickItem* openSeries(const SeriesItem& series);
};

} // namespace kivo
