#pragma once

#include "data/iptv_models.h"
#include "data/item_keys.h"
#include "ui/screen_controller.h"

#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

namespace kivo {

class AppState;
class PlayRequest;

// A movie's details screen: the movie of the active catalogue with this stream id, its
// clean title and line of facts, and the buttons: "Resume …" when it was watched past
// ten seconds, "Play" or "Start over", and the favourite toggle. Positions and the
// favourite mark follow the state's notifications, so the screen shown again after the
// player closes offers to resume where it stopped.
class MovieController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString streamId READ streamId WRITE setStreamId NOTIFY streamIdChanged)
    Q_PROPERTY(bool found READ found NOTIFY movieChanged)
    Q_PROPERTY(QString title READ title NOTIFY movieChanged)
    Q_PROPERTY(QString meta READ meta NOTIFY movieChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY movieChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY movieChanged)
    Q_PROPERTY(bool canResume READ canResume NOTIFY positionChanged)
    Q_PROPERTY(QString resumeText READ resumeText NOTIFY positionChanged)
    Q_PROPERTY(QString playText READ playText NOTIFY positionChanged)
    Q_PROPERTY(QString playIcon READ playIcon NOTIFY positionChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY favoriteChanged)
    Q_PROPERTY(QString favoriteText READ favoriteText NOTIFY favoriteChanged)
public:
    explicit MovieController(QObject* parent = nullptr);

    QString streamId() const { return _streamId; }
    void setStreamId(const QString& streamId);

    bool found() const { return _movie.has_value(); }
    const std::optional<VodMovieItem>& movie() const { return _movie; }
    ItemKey itemKey() const { return ItemKey::movie(_streamId); }
    QString key() const { return itemKey().text(); }
    QString title() const;
    QString meta() const;
    QString plot() const { return _movie ? _movie->plot : QString(); }
    QString posterUrl() const { return _movie ? _movie->posterUrl : QString(); }
    std::chrono::seconds position() const { return _position; }
    bool canResume() const;
    QString resumeText() const;
    QString playText() const;
    QString playIcon() const;
    bool isFavorite() const { return _favorite; }
    QString favoriteText() const;

    // The facts line of a movie: tag, year, rating, category.
    static QString metaOf(const VodMovieItem& movie);

    // Opens the player at the saved position (fromResume) or from the start. False
    // when there is no movie to play.
    Q_INVOKABLE bool play(bool fromResume);
    // The same, handing back the request: the player screen owns it, or, without a
    // window, the caller. Null when there is no movie to play.
    PlayRequest* launch(bool fromResume);
    Q_INVOKABLE void toggleFavorite();

signals:
    void streamIdChanged();
    void movieChanged();
    void positionChanged();
    void favoriteChanged();

protected:
    void followState() override;

private:
    void _findMovie();
    void _readUserData();

    QString _streamId;
    std::optional<VodMovieItem> _movie;
    std::chrono::seconds _position{0};
    bool _favorite = false;
};

} // namespace kivo
