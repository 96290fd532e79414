#pragma once

#include "data/iptv_models.h"
#include "player/screen/play_item.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace kivo {

class AppState;
class PlayRequest;

// Opens the player over the current route: a channel with its neighbours to zap through,
// a movie (its provider subtitles looked up meanwhile), episodes to continue with, or a
// watch-history entry where it stopped. Back pops the player again.
class PlayLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The provider's subtitle lookup never holds a film back longer than this.
    static constexpr std::chrono::milliseconds subtitleLookupLimit{8000};

    using QObject::QObject;

    static PlayRequest* playChannel(const QList<LiveChannelItem>& channels, qsizetype index);
    static PlayRequest* playMovie(AppState& app, const VodMovieItem& movie,
                                  std::chrono::milliseconds from = {});
    static PlayRequest* playEpisodes(const QList<PlayItem>& episodes, qsizetype index,
                                     std::chrono::milliseconds start);
    static PlayRequest* resumeEntry(AppState& app, const WatchHistoryEntry& entry);
    // An address or a local file given on the command line, outside any account: it keeps
    // no history and cannot be a favourite.
    static PlayRequest* playAddress(const QString& address, std::chrono::milliseconds start = {});

    // By raw item key, looked up in the active catalogue of the state the caller hands in
    // (the player sits below the application that owns it). False when the key names
    // nothing playable.
    static bool playKey(AppState& app, const QString& rawKey);

private:
    // Pushes the player screen with the request; the route owns the request from then on.
    static PlayRequest* _push(PlayRequest* request);
};

} // namespace kivo
