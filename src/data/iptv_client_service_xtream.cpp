/*
 * Loads an Xtream provider's catalogue, series details and movie subtitles over HTTP and turns the
 * answers into model types. A catalogue load checks the address, asks for the account, requests
 * six lists side by side, assembles them on worker threads and fetches the guide last. Worker
 * steps hand back an Outcome, which valueOf turns into a result or a throw in the awaiting
 * coroutine. The service can be destroyed during a wait, so the loading coroutines keep a QPointer
 * to it and check that before they use members again.
 */
#include "data/iptv_client_service.h"
#include "data/provider_clock.h"
#include "data/xtream_assembly.h"

#include <QCoreApplication>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>
#include <utility>
#include <variant>

namespace kivo {

namespace {

// A worker step's failure comes back as a value and is rethrown on the UI thread.
template <typename T> using Outcome = std::variant<T, std::exception_ptr>;

// Taken by value so that the result can be moved out instead of copied. The failure is tested
// first, because std::get<T> on a variant holding an exception_ptr would throw
// std::bad_variant_access and hide the real error.
template <typename T> T valueOf(Outcome<T> outcome) {
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    return std::get<T>(std::move(outcome));
}

// A list's body, joined and decoded. A list that does not decode is no answer, like a
// list whose request failed; one past its cap fails the whole catalogue.
std::optional<QByteArray> bodyOf(std::optional<HttpPieces>& pieces) {
    if (!pieces)
        return std::nullopt;
    std::optional<QByteArray> body;
    try {
        body = pieces->body();
    } catch (const BodyTooLargeError&) {
        // This handler has to stay ahead of the TransferError one: the first matching handler
        // wins, and an oversized body must reach the worker's own catch instead of passing for a
        // missing list.
        throw;
    } catch (const TransferError&) {
    }
    pieces.reset(); // the pieces go as soon as the joined body exists
    return body;
}

// The three assemblers differ in their answer type alone, so one pointer type lets
// assembleOnWorker serve live channels, movies and series.
template <typename Answer>
using Assemble = Answer (*)(std::optional<QByteArray>, std::optional<QByteArray>, xtream::AddressParts);

template <typename Answer>
Outcome<Answer> assembleOnWorker(Assemble<Answer> assemble, std::optional<HttpPieces> categories,
                                 std::optional<HttpPieces> streams, xtream::AddressParts parts) {
    // Qt Concurrent passes on exceptions not derived from QException as QUnhandledException, which
    // would lose the type the caller's handlers look for. Catching here and returning the
    // exception_ptr keeps the original exception whole.
    try {
        std::optional<QByteArray> categoriesBody = bodyOf(categories);
        std::optional<QByteArray> streamsBody = bodyOf(streams);
        return assemble(std::move(categoriesBody), std::move(streamsBody), std::move(parts));
    } catch (...) {
        return std::current_exception();
    }
}

Outcome<SeriesItem> seriesDetailsOnWorker(HttpPieces pieces, SeriesItem series, xtream::AddressParts parts) {
    try {
        // Unlike bodyOf, nothing is forgiven here: a body that does not decode becomes the
        // outcome's failure, as there is no second list to fall back on.
        QByteArray body = pieces.body();
        // Lets go of the pieces once the joined body exists, so that both need not be held while
        // the body is parsed.
        pieces = HttpPieces();
        return xtream::assembleSeriesDetails(std::move(body), std::move(series), std::move(parts));
    } catch (...) {
        return std::current_exception();
    }
}

Outcome<QList<SubtitleSource>> vodSubtitlesOnWorker(HttpPieces pieces, QString base) {
    try {
        return xtream::vodSubtitles(pieces.body(), std::move(base));
    } catch (...) {
        return std::current_exception();
    }
}

// The server address as typed: a bare host gets "http://" in front (normalizedBaseUrl),
// but an address that names another scheme would become "http://ftp://...".
std::optional<QString> serverAddressProblem(const QString& serverUrl) {
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QString address = serverUrl.trimmed();
    if (address.isEmpty())
        return QCoreApplication::translate("kivo::IptvClientService", "no server address was given");
    const QRegularExpressionMatch match = scheme.match(address);
    if (match.hasMatch()) {
        const QString name = match.captured(1).toLower();
        if (name != QLatin1String("http") && name != QLatin1String("https"))
            return QCoreApplication::translate("kivo::net", "not an http or https address");
    }
    return std::nullopt;
}

} // namespace

// The requests in this class append "&action=..." to this address, so it must already carry a
// query string.
QString IptvClientService::xtreamApiAddress(const IptvProfile& profile) {
    return xtream::AddressParts::of(profile).api();
}

QString IptvClientService::xtreamGuideAddress(const IptvProfile& profile) {
    // Built from the same AddressParts as the API address, so both name the same server and
    // account. The user and password go into the query just as AddressParts holds them.
    const auto parts = xtream::AddressParts::of(profile);
    return parts.base + QStringLiteral("/xmltv.php?username=") + parts.user + QStringLiteral("&password=") +
           parts.pass;
}

// The address and options are taken by value because callers pass temporaries that are gone once
// this coroutine suspends. The service is used just to start the download; after the wait only
// locals are touched, so no alive check is needed here.
QCoro::Task<std::optional<HttpPieces>> IptvClientService::_getOrNull(QString address,
                                                                     RequestOptions options) {
    std::optional<HttpPieces> pieces;
    try {
        QCoro::Task<HttpPieces> download = _http.getPieces(QUrl(address), options);
        pieces = co_await std::move(download);
    } catch (const BodyTooLargeError&) {
        // Passed on, unlike other transfer errors, so that an oversized list fails the load
        // instead of counting as unanswered. It must come before the TransferError handler.
        throw;
    } catch (const TransferError&) {
        pieces.reset();
    }
    co_return pieces;
}

// Awaited values go to named locals, never awaited inside a larger expression:
// g++ 12 destroys some temporaries of such expressions twice.
QCoro::Task<CatalogSnapshot> IptvClientService::_loadXtreamCatalog(IptvProfile profile,
                                                                   GuideFetch guideFetch) {
    // Must be taken before the first wait: a QPointer turns null when its object is destroyed,
    // whereas "this" would be left dangling.
    const QPointer<IptvClientService> self(this);
    // Runs before any request goes out. A throw in a coroutine surfaces where the caller awaits
    // the task, not at the call.
    if (const std::optional<QString> problem = serverAddressProblem(profile.serverUrl))
        throw TransferError(*problem);
    const auto parts = xtream::AddressParts::of(profile);
    const QString api = parts.api();

    emit loadStage(profile.id, LoadStage::account);
    QCoro::Task<HttpResponse> accountDownload = _http.get(QUrl(api), _limits.account);
    const HttpResponse account = co_await std::move(accountDownload);
    // A server that sends the request on (it moved, or it fronts a login page) is
    // followed; one that sends it on without the account's details answers for no
    // account, and its lists would be no lists: that is said as it is.
    if (!QUrlQuery(account.url).hasQueryItem(QStringLiteral("username")))
        throw TransferError(QStringLiteral(
            "the server sent the request on to another address, without the account's details"));
    QFuture<bool> checking = QtConcurrent::run(xtream::accountRefused, account.body);
    const bool refused = co_await checking;
    const std::optional<ProviderClock> serverClock = ProviderClock::fromAccountAnswer(account.body);
    // The lines since the account request worked on locals alone. From here members such as
    // _limits are used again, so the service has to be checked after the last wait and before
    // them.
    _ensureAlive(self);
    if (refused)
        throw IptvLoginException(QCoreApplication::translate(
            "kivo::IptvClientService", "Login failed: check the username and password."));

    // Coroutines start eagerly: all six requests are in flight before the first wait.
    const RequestOptions categories = _limits.categories;
    RequestOptions streams = _limits.streams;
    // The three stream requests copy these options but share the one budget through its pointer,
    // so the limit applies to their sum and not to each list. A new budget per load keeps one
    // load's bytes from counting against the next.
    streams.budget = std::make_shared<ByteBudget>(_limits.streamsTogetherBytes);
    auto liveCategories = _getOrNull(api + QStringLiteral("&action=get_live_categories"), categories);
    auto liveStreams = _getOrNull(api + QStringLiteral("&action=get_live_streams"), streams);
    auto movieCategories = _getOrNull(api + QStringLiteral("&action=get_vod_categories"), categories);
    auto movieStreams = _getOrNull(api + QStringLiteral("&action=get_vod_streams"), streams);
    auto seriesCategories = _getOrNull(api + QStringLiteral("&action=get_series_categories"), categories);
    auto seriesList = _getOrNull(api + QStringLiteral("&action=get_series"), streams);
    emit loadStage(profile.id, LoadStage::channels);
    // Waiting one after another costs no extra time, since the requests already run side by side:
    // the total is about that of the slowest, not the sum.
    std::optional<HttpPieces> liveCategoriesBody = co_await std::move(liveCategories);
    std::optional<HttpPieces> liveStreamsBody = co_await std::move(liveStreams);
    // Emitting needs a living service. If it is gone, the stage is skipped and the waits go on
    // with locals until _ensureAlive below.
    if (self)
        emit loadStage(profile.id, LoadStage::movies);
    std::optional<HttpPieces> movieCategoriesBody = co_await std::move(movieCategories);
    std::optional<HttpPieces> movieStreamsBody = co_await std::move(movieStreams);
    if (self)
        emit loadStage(profile.id, LoadStage::series);
    std::optional<HttpPieces> seriesCategoriesBody = co_await std::move(seriesCategories);
    std::optional<HttpPieces> seriesListBody = co_await std::move(seriesList);

    // Joining, decoding and assembling the three kinds runs on worker threads, side by
    // side; the UI thread only hands the pieces over and takes the finished lists back.
    using LiveAnswer = xtream::KindAnswer<LiveChannelItem>;
    using MovieAnswer = xtream::KindAnswer<VodMovieItem>;
    using SeriesAnswer = xtream::KindAnswer<SeriesItem>;
    // The pieces are moved into the task so that this coroutine need not hold them as well, while
    // each task gets its own copy of parts. The workers therefore never touch the service.
    QFuture<Outcome<LiveAnswer>> liveFuture =
        QtConcurrent::run(assembleOnWorker<LiveAnswer>, &xtream::assembleLive, std::move(liveCategoriesBody),
                          std::move(liveStreamsBody), parts);
    QFuture<Outcome<MovieAnswer>> movieFuture =
        QtConcurrent::run(assembleOnWorker<MovieAnswer>, &xtream::assembleMovies,
                          std::move(movieCategoriesBody), std::move(movieStreamsBody), parts);
    QFuture<Outcome<SeriesAnswer>> seriesFuture =
        QtConcurrent::run(assembleOnWorker<SeriesAnswer>, &xtream::assembleSeries,
                          std::move(seriesCategoriesBody), std::move(seriesListBody), parts);
    // All three outcomes are collected before any is opened, so a failure in one kind does not cut
    // short the wait for the others. valueOf then runs in a fixed order: if live and series both
    // failed, the caller sees the live error.
    Outcome<LiveAnswer> liveOutcome = co_await liveFuture;
    Outcome<MovieAnswer> movieOutcome = co_await movieFuture;
    Outcome<SeriesAnswer> seriesOutcome = co_await seriesFuture;
    _ensureAlive(self);
    LiveAnswer live = valueOf(std::move(liveOutcome));
    MovieAnswer movies = valueOf(std::move(movieOutcome));
    SeriesAnswer series = valueOf(std::move(seriesOutcome));

    // One usable list is enough: when live channels arrive but movies and series do not, the load
    // still succeeds.
    if (!live.isList && !movies.isList && !series.isList)
        throw IptvLoginException(QCoreApplication::translate(
            "kivo::IptvClientService", "The server did not return any channels, movies or series."));

    // When the guide is not wanted with the catalogue, an empty address is passed instead of
    // profile.epgUrl. After this wait only locals are used, so no further alive check follows.
    QCoro::Task<EpgGuide> guideTask =
        _guideOrEmpty(guideFetch == GuideFetch::withCatalogue ? profile.epgUrl : QString());
    EpgGuide guide = co_await std::move(guideTask);

    CatalogSnapshot snapshot;
    snapshot.liveCategories = std::move(live.categories);
    snapshot.movieCategories = std::move(movies.categories);
    snapshot.seriesCategories = std::move(series.categories);
    snapshot.liveChannels = std::move(live.items);
    snapshot.movies = std::move(movies.items);
    snapshot.series = std::move(series.items);
    snapshot.guide = std::move(guide);
    snapshot.serverClock = serverClock ? serverClock->text() : QString();
    co_return snapshot;
}

QCoro::Task<SeriesItem> IptvClientService::fetchXtreamSeriesDetails(IptvProfile profile, SeriesItem series) {
    // Seasons that are already filled in are taken as loaded, so calling this again for the same
    // item sends no request.
    if (profile.type != PlaylistProfileType::xtream || !series.seasons.isEmpty())
        co_return series;
    const QPointer<IptvClientService> self(this);
    const auto parts = xtream::AddressParts::of(profile);
    // Must be built before the series is moved into the worker task below, because it reads
    // seriesId.
    const QUrl url(parts.api() + QStringLiteral("&action=get_series_info&series_id=") + series.seriesId);
    QCoro::Task<HttpPieces> download = _http.getPieces(url, _limits.details);
    HttpPieces response = co_await std::move(download);
    QFuture<Outcome<SeriesItem>> assembling =
        QtConcurrent::run(seriesDetailsOnWorker, std::move(response), std::move(series), parts);
    Outcome<SeriesItem> outcome = co_await assembling;
    _ensureAlive(self);
    co_return valueOf(std::move(outcome));
}

// Subtitles are an extra, so a failure of the download, the parsing or the alive check ends in an
// empty list instead of an exception. The caller cannot tell that from a movie without subtitles.
QCoro::Task<QList<SubtitleSource>> IptvClientService::fetchXtreamVodSubtitles(IptvProfile profile,
                                                                              QString streamId) {
    if (profile.type != PlaylistProfileType::xtream)
        co_return QList<SubtitleSource>();
    const QPointer<IptvClientService> self(this);
    const auto parts = xtream::AddressParts::of(profile);
    QList<SubtitleSource> sources;
    try {
        const QUrl url(parts.api() + QStringLiteral("&action=get_vod_info&vod_id=") + streamId);
        QCoro::Task<HttpPieces> download = _http.getPieces(url, _limits.details);
        HttpPieces response = co_await std::move(download);
        QFuture<Outcome<QList<SubtitleSource>>> reading =
            QtConcurrent::run(vodSubtitlesOnWorker, std::move(response), parts.base);
        Outcome<QList<SubtitleSource>> outcome = co_await reading;
        _ensureAlive(self);
        sources = valueOf(std::move(outcome));
    } catch (...) {
        sources.clear();
    }
    co_return sources;
}

} // namespace kivo
