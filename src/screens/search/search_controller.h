#pragma once

#include "data/iptv_models.h"
#include "name_index.h"
#include "state/app_state.h"
#include "state/models/source_rows_model.h"
#include "ui/screen_controller.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kivo {

// The Search page's rules: the channels, movies and series of the active catalogue whose
// names hold the query (at least two characters once trimmed, any case, anywhere in the
// name), the first 30 of each kind in catalogue order, and what OK on a match does.
// Matches follow every keystroke and a catalogue that changes under them.
class SearchController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY resultsChanged)
    Q_PROPERTY(bool noResults READ noResults NOTIFY resultsChanged)
    Q_PROPERTY(kivo::SourceRowsModel* channels READ channels CONSTANT)
    Q_PROPERTY(kivo::SourceRowsModel* movies READ movies CONSTANT)
    Q_PROPERTY(kivo::SourceRowsModel* series READ series CONSTANT)
public:
    static constexpr int minimumQueryLength = 2;
    static constexpr int matchLimit = 30;

    explicit SearchController(QObject* parent = nullptr);
    ~SearchController() override;

    QString text() const { return _text; }
    void setText(const QString& text);

    // The query as matched: trimmed, in lower case.
    QString query() const;
    bool searching() const { return query().size() >= minimumQueryLength; }
    bool noResults() const;
    SourceRowsModel* channels() const { return _channels; }
    SourceRowsModel* movies() const { return _movies; }
    SourceRowsModel* series() const { return _series; }

    // OK on a channel match: the player opens with the matches to zap through.
    Q_INVOKABLE bool playChannel(int row);
    Q_INVOKABLE bool openMovie(int row);
    Q_INVOKABLE bool openSeries(int row);

signals:
    void textChanged();
    void resultsChanged();

protected:
    void followState() override;

private:
    void _catalogChanged();
    void _match();

    QString _text;
    SourceRowsModel* _channels; // children
    SourceRowsModel* _movies;
    SourceRowsModel* _series;
    // The names of each kind, made once per list, and the lists they were made from.
    QList<LiveChannelItem> _channelsNamed;
    QList<VodMovieItem> _moviesNamed;
    QList<SeriesItem> _seriesNamed;
    NameIndex _channelNames;
    NameIndex _movieNames;
    NameIndex _seriesNames;
};

} // namespace kivo
