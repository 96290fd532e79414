/*
 * Turns a channel, movie, episode list, history entry or address into a PlayRequest and opens the
 * player screen on it through _push. Slower answers travel as futures inside the request: a
 * coroutine asks the client while the screen opens and settles the promise whether the call
 * succeeds or fails. History entries and raw keys are first matched against the catalogue.
 */
#include "player/screen/play_launcher.h"

#include "player/screen/play_request.h"
#include "state/app_state.h"
#include "ui/navigation.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QQuickItem>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace kivo {

namespace {

template <typename T> using SharedPromise = std::shared_ptr<QPromise<T>>;

// The first answer wins: the lookup's result or, after the limit, an empty value.
template <typename T> void settle(const SharedPromise<T>& promise, T value) {
    // The check and finish are separate steps, so the lookup and the timer must settle on the same
    // thread. A late second answer is dropped here.
    if (promise->future().isFinished())
        return;
    promise->addResult(std::move(value));
    promise->finish();
}

// QPromise can only be moved, so it is shared to let a timer and a coroutine both hold it.
template <typename T> SharedPromise<T> startedPromise() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references could dangle after the first co_await. The QPointer turns null if the client is
// destroyed before it is used.
QCoro::Task<void> lookUpSubtitles(QPointer<IptvClientService> client, IptvProfile profile, QString streamId,
                                  SharedPromise<QList<SubtitleSource>> promise) {
    // Declared outside the try, so a missing client or a failed call settles with an empty list
    // instead of leaving the future unfinished.
    QList<SubtitleSource> found;
    if (client) {
        try {
            found = co_await client->fetchXtreamVodSubtitles(std::move(profile), std::move(streamId));
        } catch (...) {
        }
    }
    settle(promise, std::move(found));
}

QCoro::Task<void> fetchEpisodeList(QPointer<IptvClientService> client, IptvProfile profile, SeriesItem series,
                                   SharedPromise<QList<PlayItem>> promise) {
    QList<PlayItem> list;
    if (client) {
        try {
            const SeriesItem fetched =
                co_await client->fetchXtreamSeriesDetails(std::move(profile), std::move(series));
            list = episodePlayList(fetched);
        } catch (...) {
        }
    }
    settle(promise, std::move(list));
}

} // namespace

PlayRequest* PlayLauncher::_push(PlayRequest* request) {
    if (!Navigation::instance()->navigator())
        return request; // no window (tools and tests): the caller owns the request
    const QVariantMap properties{{QStringLiteral("request"), QVariant::fromValue(request)}};
    // The screen exists only after the push, so ownership passes here. If nothing was opened,
    // deleteLater keeps the returned pointer valid until the event loop deletes it; callers must
    // not store it.
    if (QQuickItem* screen = Navigation::instance()->push(RouteId::Player, properties))
        request->setParent(screen);
    else
        request->deleteLater();
    return request;
}

PlayRequest* PlayLauncher::playChannel(const QList<LiveChannelItem>& channels, qsizetype index) {
    auto* request = new PlayRequest;
    // index must lie within channels, since at() has no fallback.
    request->item = PlayItem::channel(channels.at(index));
    request->channels = channels;
    request->channelIndex = index;
    return _push(request);
}

PlayRequest* PlayLauncher::playMovie(AppState& app, const VodMovieItem& movie,
                                     std::chrono::milliseconds from) {
    auto* request = new PlayRequest;
    request->item = PlayItem::movie(movie);
    request->start = from;
    // Without an active profile there is nobody to ask, and pendingSubtitles stays unset rather
    // than holding a future that never finishes.
    if (app.profileState()->active()) {
        auto promise = startedPromise<QList<SubtitleSource>>();
        request->pendingSubtitles = promise->future();
        // The limit goes with the request: nobody waits for the answer of a closed player.
        QTimer::singleShot(subtitleLookupLimit, request, [promise] { settle(promise, QList<SubtitleSource>()); });
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        lookUpSubtitles(&app.client(), *app.profileState()->active(), movie.streamId, promise);
    }
    return _push(request);
}

PlayRequest* PlayLauncher::playEpisodes(const QList<PlayItem>& episodes, qsizetype index,
                                        std::chrono::milliseconds start) {
    auto* request = new PlayRequest;
    request->item = episodes.at(index);
    request->list = episodes;
    request->index = index;
    request->start = start;
    return _push(request);
}

PlayRequest* PlayLauncher::resumeEntry(AppState& app, const WatchHistoryEntry& entry) {
    const QString rawKey = app.library()->rawKeyOf(entry);
    const std::optional<ItemKey> key = ItemKey::parse(rawKey);
    const std::chrono::seconds position(entry.positionSec);
    // A movie still in the catalogue is played from there, with its current data and a subtitle
    // lookup. One that is gone falls through to the stored entry below.
    if (key && key->kind() == ItemKey::Kind::movie) {
        for (const VodMovieItem& movie : app.catalogState()->catalog().movies) {
            if (movie.streamId == key->id())
                return playMovie(app, movie, position);
        }
    }
    auto* request = new PlayRequest;
    request->item = PlayItem::fromHistory(rawKey, entry);
    request->start = position;
    if (key && key->kind() == ItemKey::Kind::episode && app.profileState()->active()) {
        for (const SeriesItem& series : app.catalogState()->catalog().series) {
            // For an episode key, id() is the series id, the first of the two ids that
            // PlayItem::episode puts into the key.
            if (series.seriesId != key->id())
                continue;
            auto promise = startedPromise<QList<PlayItem>>();
            request->pendingList = promise->future();
            // The stored episode can start before its series list arrives. No timer limits this
            // lookup, unlike the one for subtitles.
            fetchEpisodeList(&app.client(), *app.profileState()->active(), series, promise);
            break;
        }
    }
    return _push(request);
}

PlayRequest* PlayLauncher::playAddress(const QString& address, std::chrono::milliseconds start) {
    // A bare "film.mkv" is resolved against the current directory and stays a local path even if
    // no such file exists, instead of being guessed to be a web address.
    const QUrl url = QUrl::fromUserInput(address, QDir::currentPath(), QUrl::AssumeLocalFile);
    auto* request = new PlayRequest;
    request->item =
        PlayItem{.key = QStringLiteral("file:") + url.toString(),
                 .title = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.fileName(),
                 .streamUrl = url.isLocalFile() ? url.toLocalFile() : url.toString(),
                 .kind = StreamContentKind::movie};
    // An address such as one ending in a slash has no file name, so the host stands in as title.
    if (request->item.title.isEmpty())
        request->item.title = url.host();
    request->start = start;
    return _push(request);
}

// Only live and movie keys are looked up; an episode key returns false, like a key that is not
// found. A movie resumes at its saved position, and a channel gets the whole channel list to zap
// through.
bool PlayLauncher::playKey(AppState& app, const QString& rawKey) {
    const CatalogSnapshot& catalog = app.catalogState()->catalog();
    const std::optional<ItemKey> key = ItemKey::parse(rawKey);
    if (!key)
        return false;
    if (key->kind() == ItemKey::Kind::live) {
        for (qsizetype i = 0; i < catalog.liveChannels.size(); ++i) {
            if (catalog.liveChannels.at(i).streamId == key->id()) {
                playChannel(catalog.liveChannels, i);
                return true;
            }
        }
    } else if (key->kind() == ItemKey::Kind::movie) {
        for (const VodMovieItem& movie : catalog.movies) {
            if (movie.streamId == key->id()) {
                playMovie(app, movie, app.library()->savedPosition(*key));
                return true;
            }
        }
    }
    return false;
}

} // namespace kivo
