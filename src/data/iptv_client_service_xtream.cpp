#include "data/iptv_client_service.h"
#include "data/xtream_assembly.h"

#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <utility>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace kivo {

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Content lengths beyond this are not trusted for reserving memory up front.
constexpr qint64 maxReserve = qint64(1) << 30;
// Most a reply buffers before the UI thread takes the bytes.
constexpr qint64 readBufferCap = 512 * 1024;

// A body taken in piece by piece: straight into one buffer when the server declared its
// length, as a list of pieces (joined later, on a worker thread) when it did not.
struct ReceivedBody {
    QByteArray whole;
    QList<QByteArray> pieces;

    void take(QNetworkReply* reply) {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        if (pieces.isEmpty() && whole.capacity() - whole.size() >= available) {
            const qsizetype old = whole.size();
            whole.resize(old + available);
            const qint64 got = reply->read(whole.data() + old, available);
            whole.resize(old + std::max<qint64>(got, 0));
            return;
        }
        if (!whole.isEmpty())
            pieces.append(std::exchange(whole, QByteArray()));
        pieces.append(reply->read(available));
    }

    static QByteArray joined(ReceivedBody body) {
        qsizetype total = body.whole.size();
        for (const QByteArray& piece : body.pieces)
            total += piece.size();
        QByteArray out;
        out.reserve(total);
        for (const QByteArray& piece : body.pieces)
            out.append(piece);
        out.append(body.whole);
        return out;
    }
};

} // namespace

QString IptvClientService::xtreamApiAddress(const IptvProfile& profile) {
    return xtream::AddressParts::of(profile).api();
}

QString IptvClientService::xtreamGuideAddress(const IptvProfile& profile) {
    const auto parts = xtream::AddressParts::of(profile);
    return parts.base + QStringLiteral("/xmltv.php?username=") + parts.user + QStringLiteral("&password=") +
           parts.pass;
}

QCoro::Task<std::optional<QByteArray>> IptvClientService::_getOrNull(QString address) {
    std::unique_ptr<QNetworkReply, DeleteLater> reply(_http.start(QUrl(address)));
    QNetworkReply* const raw = reply.get();
    // A catalogue list may be tens of megabytes, and on some machines copying that much
    // into fresh memory takes a few hundred milliseconds. So the UI thread never copies
    // a large body in one go: the reply's buffer is capped, which keeps each read small
    // (the transfer waits for the next read), and the body is taken in as it arrives.
    raw->setReadBufferSize(readBufferCap);
    auto body = std::make_shared<ReceivedBody>();
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, body] {
        const qint64 declared = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (declared > 0 && declared <= maxReserve && body->whole.isEmpty() && body->pieces.isEmpty())
            body->whole.reserve(declared);
    });
    auto drain = [raw, body] { body->take(raw); };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
    co_await qCoro(raw).waitForFinished();
    if (HttpClient::failureOf(raw))
        co_return std::nullopt;
    drain();
    if (body->pieces.isEmpty())
        co_return std::move(body->whole);
    co_return co_await QtConcurrent::run(&ReceivedBody::joined, std::move(*body));
}

QCoro::Task<CatalogSnapshot> IptvClientService::_loadXtreamCatalog(IptvProfile profile) {
    const auto parts = xtream::AddressParts::of(profile);
    const QString api = parts.api();

    const HttpResponse account = co_await _http.get(QUrl(api));
    if (co_await QtConcurrent::run(xtream::accountRefused, account.body))
        throw IptvLoginException(QStringLiteral("Login failed: check the username and password."));

    // Coroutines start eagerly: all six requests are in flight before the first wait.
    auto liveCategories = _getOrNull(api + QStringLiteral("&action=get_live_categories"));
    auto liveStreams = _getOrNull(api + QStringLiteral("&action=get_live_streams"));
    auto movieCategories = _getOrNull(api + QStringLiteral("&action=get_vod_categories"));
    auto movieStreams = _getOrNull(api + QStringLiteral("&action=get_vod_streams"));
    auto seriesCategories = _getOrNull(api + QStringLiteral("&action=get_series_categories"));
    auto seriesList = _getOrNull(api + QStringLiteral("&action=get_series"));
    std::optional<QByteArray> liveCategoriesBody = co_await std::move(liveCategories);
    std::optional<QByteArray> liveStreamsBody = co_await std::move(liveStreams);
    std::optional<QByteArray> movieCategoriesBody = co_await std::move(movieCategories);
    std::optional<QByteArray> movieStreamsBody = co_await std::move(movieStreams);
    std::optional<QByteArray> seriesCategoriesBody = co_await std::move(seriesCategories);
    std::optional<QByteArray> seriesListBody = co_await std::move(seriesList);

    // Decoding and assembling the three kinds runs on worker threads, side by side; the
    // UI thread only hands the bytes over and takes the finished lists back.
    auto liveFuture = QtConcurrent::run(xtream::assembleLive, std::move(liveCategoriesBody),
                                        std::move(liveStreamsBody), parts);
    auto movieFuture = QtConcurrent::run(xtream::assembleMovies, std::move(movieCategoriesBody),
                                         std::move(movieStreamsBody), parts);
    auto seriesFuture = QtConcurrent::run(xtream::assembleSeries, std::move(seriesCategoriesBody),
                                          std::move(seriesListBody), parts);
    xtream::KindAnswer<LiveChannelItem> live = co_await liveFuture;
    xtream::KindAnswer<VodMovieItem> movies = co_await movieFuture;
    xtream::KindAnswer<SeriesItem> series = co_await seriesFuture;

    if (!live.isList && !movies.isList && !series.isList)
        throw IptvLoginException(QStringLiteral("The server did not return any channels, movies or series."));

    EpgGuide guide;
    const QString epgUrl = profile.epgUrl.trimmed();
    if (!epgUrl.isEmpty()) {
        try {
            guide = co_await fetchAndParseXmltv(epgUrl);
        } catch (...) {
            guide = EpgGuide();
        }
    }

    CatalogSnapshot snapshot;
    snapshot.liveCategories = std::move(live.categories);
    snapshot.movieCategories = std::move(movies.categories);
    snapshot.seriesCategories = std::move(series.categories);
    snapshot.liveChannels = std::move(live.items);
    snapshot.movies = std::move(movies.items);
    snapshot.series = std::move(series.items);
    snapshot.guide = std::move(guide);
    co_return snapshot;
}

QCoro::Task<SeriesItem> IptvClientService::fetchXtreamSeriesDetails(IptvProfile profile, SeriesItem series) {
    if (profile.type != PlaylistProfileType::xtream || !series.seasons.isEmpty())
        co_return series;
    const auto parts = xtream::AddressParts::of(profile);
    const HttpResponse response = co_await _http.get(
        QUrl(parts.api() + QStringLiteral("&action=get_series_info&series_id=") + series.seriesId));
    co_return co_await QtConcurrent::run(xtream::assembleSeriesDetails, response.body, std::move(series),
                                         parts);
}

QCoro::Task<QList<SubtitleSource>> IptvClientService::fetchXtreamVodSubtitles(IptvProfile profile,
                                                                              QString streamId) {
    if (profile.type != PlaylistProfileType::xtream)
        co_return QList<SubtitleSource>();
    const auto parts = xtream::AddressParts::of(profile);
    try {
        const HttpResponse response =
            co_await _http.get(QUrl(parts.api() + QStringLiteral("&action=get_vod_info&vod_id=") + streamId));
        co_return co_await QtConcurrent::run(xtream::vodSubtitles, response.body, parts.base);
    } catch (...) {
    }
    co_return QList<SubtitleSource>();
}

} // namespace kivo
