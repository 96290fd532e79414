// A middleware portal (the portal of a MAG set-top box): the device introduces itself by
// its MAC address, takes a token in a handshake, and asks for the lists one call at a
// time. Reading the answers is portal_answers.cpp; the addresses are portal_address.cpp.
#include "data/data_log.h"
#include "data/iptv_client_service.h"
#include "data/portal_address.h"
#include "data/portal_answers.h"
#include "data/portal_pages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>
#include <vector>

namespace kivo {

namespace portal {

// One device's standing with one portal: the API address that answered the handshake,
// and the token that goes with every call.
struct Session {
    QString api;
    QString mac;
    QString token;
    // A new handshake is under way: the other calls the portal refused wait for its token.
    bool renewing = false;
    Waiters renewed;
};

} // namespace portal

namespace {

using portal::Genre;
using portal::LiveAnswer;
using portal::VodPage;

QString translated(const char* text) {
    return QCoreApplication::translate("kivo::IptvClientService", text);
}

QString refusedTokenText() {
    return translated(QT_TRANSLATE_NOOP("kivo::IptvClientService",
                                        "the portal refused the device's token again after a new handshake"));
}

QString notAPortalText() {
    return translated(
        QT_TRANSLATE_NOOP("kivo::IptvClientService", "the address does not answer as a portal"));
}

QString sessionKey(const QString& root, const QString& mac) {
    return root + QLatin1Char('\n') + mac;
}

// The portal address as typed: empty, or of a scheme other than http and https, is no
// portal's; the MAC must be one.
QString checkedMac(const IptvProfile& profile) {
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QString address = profile.serverUrl.trimmed();
    if (address.isEmpty())
        throw TransferError(
            translated(QT_TRANSLATE_NOOP("kivo::IptvClientService", "no portal address was given")));
    const QRegularExpressionMatch match = scheme.match(address);
    if (match.hasMatch()) {
        const QString name = match.captured(1).toLower();
        if (name != QLatin1String("http") && name != QLatin1String("https"))
            throw TransferError(QCoreApplication::translate("kivo::net", "not an http or https address"));
    }
    const std::optional<QString> mac = portal::normalizedMac(profile.macAddress);
    if (!mac)
        throw IptvLoginException(translated(
            QT_TRANSLATE_NOOP("kivo::IptvClientService", "The MAC address is not one: it is six pairs of "
                                                         "digits and letters A to F, such as "
                                                         "00:1A:79:12:34:56.")));
    return *mac;
}

QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

struct PortalLists {
    QList<StreamCategory> movieCategories;
    QList<StreamCategory> seriesCategories;
    VodPage vod;
};

// The film and series categories are those of the film list that hold a film or a
// series, in the portal's order.
PortalLists vodListsOf(const QList<Genre>& categories, VodPage vod) {
    PortalLists lists;
    QSet<QString> withMovies;
    QSet<QString> withSeries;
    for (const VodMovieItem& movie : vod.movies)
        withMovies.insert(movie.categoryId);
    for (const SeriesItem& series : vod.series)
        withSeries.insert(series.categoryId);
    for (const Genre& category : categories) {
        if (withMovies.contains(category.id))
            lists.movieCategories.append(
                StreamCategory{category.id, category.title, StreamContentKind::movie});
        if (withSeries.contains(category.id))
            lists.seriesCategories.append(
                StreamCategory{category.id, category.title, StreamContentKind::series});
    }
    lists.vod = std::move(vod);
    return lists;
}

} // namespace

QCoro::Task<void> IptvClientService::_portalHandshake(PortalSession session) {
    RequestOptions options = _limits.account;
    options.headers = portal::deviceHeaders(session->mac, QString());
    const QUrl url(portal::call(session->api, QStringLiteral("type=stb&action=handshake&token=")));
    QCoro::Task<HttpResponse> download = _http.get(url, options);
    const HttpResponse answer = co_await std::move(download);
    const std::optional<QString> token = portal::handshakeToken(answer.body);
    if (!token)
        throw TransferError(notAPortalText());
    session->token = *token;
}

QCoro::Task<IptvClientService::PortalSession> IptvClientService::_portalSession(IptvProfile profile) {
    const QString mac = checkedMac(profile);
    const QString key = sessionKey(portal::rootOf(profile.serverUrl), mac);
    if (const PortalSession open = _portalSessions.value(key))
        co_return open;
    std::optional<QString> firstFailure;
    const QStringList candidates = portal::apiCandidates(profile.serverUrl);
    for (const QString& api : candidates) {
        auto session = std::make_shared<portal::Session>();
        session->api = api;
        session->mac = mac;
        std::optional<QString> failure;
        try {
            QCoro::Task<void> handshake = _portalHandshake(session);
            co_await std::move(handshake);
        } catch (const BodyTooLargeError&) {
            failure = notAPortalText();
        } catch (const TransferError& transfer) {
            failure = transfer.description();
        }
        if (!failure) {
            qCDebug(lcData) << "Portal answers at its API path" << QUrl(api).path();
            _portalSessions.insert(key, session);
            co_return session;
        }
        if (!firstFailure)
            firstFailure = failure;
    }
    throw TransferError(firstFailure.value_or(
        translated(QT_TRANSLATE_NOOP("kivo::IptvClientService", "no portal address was given"))));
}

QCoro::Task<HttpPieces> IptvClientService::_portalGet(PortalSession session, QString query,
                                                      RequestOptions options) {
    const QUrl url(portal::call(session->api, query));
    for (int attempt = 0;; ++attempt) {
        const QString token = session->token;
        options.headers = portal::deviceHeaders(session->mac, token);
        bool refused = false;
        std::optional<HttpPieces> answer;
        try {
            QCoro::Task<HttpPieces> download = _http.getPieces(url, options);
            answer = co_await std::move(download);
        } catch (const HttpStatusError& failure) {
            if (failure.status() != 401)
                throw;
            refused = true;
        }
        // "Authorization failed." is all such an answer says: a few bytes.
        if (answer && answer->size < 64 && portal::authorizationFailed(answer->body()))
            refused = true;
        if (!refused)
            co_return std::move(*answer);
        if (attempt > 0)
            throw TransferError(refusedTokenText());
        // The calls in flight together are refused together: one new handshake, which the
        // others wait for. One that already came back is taken as it is.
        if (session->token != token)
            continue;
        if (session->renewing) {
            const QPointer<IptvClientService> self(this);
            co_await session->renewed.wait();
            _ensureAlive(self);
            continue;
        }
        qCInfo(lcData) << "The portal refused its token; a new handshake";
        session->renewing = true;
        std::exception_ptr failure;
        try {
            QCoro::Task<void> handshake = _portalHandshake(session);
            co_await std::move(handshake);
        } catch (...) {
            failure = std::current_exception();
        }
        session->renewing = false;
        session->renewed.wakeAll();
        if (failure)
            std::rethrow_exception(failure);
    }
}

QCoro::Task<std::optional<QByteArray>>
IptvClientService::_portalGetOrNull(PortalSession session, QString query, RequestOptions options) {
    std::optional<QByteArray> body;
    try {
        QCoro::Task<HttpPieces> download = _portalGet(std::move(session), std::move(query), options);
        const HttpPieces pieces = co_await std::move(download);
        body = pieces.body();
    } catch (const BodyTooLargeError&) {
        throw;
    } catch (const TransferError&) {
        body.reset();
    }
    co_return body;
}

QCoro::Task<void> IptvClientService::_portalPageFetcher(PortalSession session,
                                                        std::shared_ptr<portal::PageQueue> pages,
                                                        RequestOptions options) {
    // Woken from the event loop, a fetcher may find the client gone (a load that failed
    // early and its client deleted); a network wait of a deleted client never wakes.
    const QPointer<IptvClientService> self(this);
    try {
        while (!pages->failure()) {
            if (const std::optional<portal::PageQueue::Job> job = pages->next()) {
                const Genre category = pages->categories().at(job->category);
                const QString query = QStringLiteral("type=vod&action=get_ordered_list&category=%1&p=%2")
                                          .arg(encoded(category.id))
                                          .arg(job->page);
                QCoro::Task<std::optional<QByteArray>> download = _portalGetOrNull(session, query, options);
                const std::optional<QByteArray> body = co_await std::move(download);
                std::optional<VodPage> page;
                if (body)
                    page = portal::vodPageOf(*body, category, session->api);
                pages->done(*job, std::move(page));
                continue;
            }
            if (pages->finished())
                break;
            // A first page still out may queue more pages.
            co_await pages->change();
            if (!self)
                co_return;
        }
    } catch (...) {
        pages->abandon(std::current_exception());
    }
}

QCoro::Task<CatalogSnapshot> IptvClientService::_loadPortalCatalog(IptvProfile profile,
                                                                   GuideFetch guideFetch) {
    const QPointer<IptvClientService> self(this);
    QCoro::Task<PortalSession> opening = _portalSession(profile);
    const PortalSession session = co_await std::move(opening);

    QCoro::Task<HttpPieces> profileDownload =
        _portalGet(session, QStringLiteral("type=stb&action=get_profile"), _limits.account);
    const HttpPieces account = co_await std::move(profileDownload);
    if (const std::optional<QString> refusal =
            portal::accountRefusal(account.body(), session->mac, QDateTime::currentDateTime())) {
        _portalSessions.remove(sessionKey(portal::rootOf(profile.serverUrl), session->mac));
        throw IptvLoginException(*refusal);
    }

    // Coroutines start eagerly: the three lists are asked for together.
    RequestOptions streams = _limits.streams;
    streams.budget = std::make_shared<ByteBudget>(_limits.streamsTogetherBytes);
    auto genres = _portalGetOrNull(session, QStringLiteral("type=itv&action=get_genres"), _limits.categories);
    auto channels = _portalGetOrNull(session, QStringLiteral("type=itv&action=get_all_channels"), streams);
    auto vodCategories =
        _portalGetOrNull(session, QStringLiteral("type=vod&action=get_categories"), _limits.categories);
    // Whatever fails, every request of the load has ended when it does: nothing of it is
    // left running on a client that may be deleted next.
    std::exception_ptr failure;
    std::optional<QByteArray> vodCategoriesBody;
    try {
        vodCategoriesBody = co_await std::move(vodCategories);
    } catch (...) {
        failure = std::current_exception();
    }
    const QList<Genre> categories =
        vodCategoriesBody && !failure ? portal::genresOf(*vodCategoriesBody) : QList<Genre>();

    // The film list comes a page at a time: a few fetchers take the next page each as
    // they finish one.
    auto pages = std::make_shared<portal::PageQueue>(categories);
    RequestOptions pageOptions = _limits.portalPage;
    pageOptions.budget = streams.budget;
    std::vector<QCoro::Task<void>> fetchers;
    for (int i = 0; i < std::max(1, _limits.portalPagesInFlight); ++i)
        fetchers.push_back(_portalPageFetcher(session, pages, pageOptions));

    std::optional<QByteArray> genresBody;
    try {
        genresBody = co_await std::move(genres);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    std::optional<QByteArray> channelsBody;
    try {
        channelsBody = co_await std::move(channels);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    if (failure)
        pages->abandon(failure);
    for (QCoro::Task<void>& fetcher : fetchers) {
        QCoro::Task<void> fetching = std::move(fetcher);
        co_await std::move(fetching);
    }
    _ensureAlive(self);
    if (pages->failure())
        std::rethrow_exception(pages->failure());
    QFuture<LiveAnswer> liveFuture =
        QtConcurrent::run(portal::assembleLive, genresBody.value_or(QByteArray()),
                          channelsBody.value_or(QByteArray()), session->api);
    LiveAnswer live = co_await liveFuture;
    _ensureAlive(self);
    PortalLists vod = vodListsOf(categories, pages->collected());

    if (!live.isList && !vod.vod.isList)
        throw IptvLoginException(QCoreApplication::translate(
            "kivo::IptvClientService", "The server did not return any channels, movies or series."));

    EpgGuide guide;
    if (guideFetch == GuideFetch::withCatalogue) {
        if (!profile.epgUrl.trimmed().isEmpty()) {
            QCoro::Task<EpgGuide> guideTask = _guideOrEmpty(profile.epgUrl);
            guide = co_await std::move(guideTask);
        } else {
            QCoro::Task<EpgGuide> guideTask = fetchPortalGuide(profile, live.items);
            guide = co_await std::move(guideTask);
        }
    }

    CatalogSnapshot snapshot;
    snapshot.liveCategories = std::move(live.categories);
    snapshot.movieCategories = std::move(vod.movieCategories);
    snapshot.seriesCategories = std::move(vod.seriesCategories);
    snapshot.liveChannels = std::move(live.items);
    snapshot.movies = std::move(vod.vod.movies);
    snapshot.series = std::move(vod.vod.series);
    snapshot.guide = std::move(guide);
    co_return snapshot;
}

QCoro::Task<QString> IptvClientService::playableAddress(IptvProfile profile, QString streamUrl) {
    const std::optional<portal::LinkRequest> request = portal::LinkRequest::of(streamUrl);
    if (profile.type != PlaylistProfileType::portal || !request)
        co_return streamUrl;
    QCoro::Task<PortalSession> opening = _portalSession(profile);
    const PortalSession session = co_await std::move(opening);
    QCoro::Task<HttpPieces> download = _portalGet(session, request->createLinkQuery(), _limits.account);
    const HttpPieces answer = co_await std::move(download);
    const QString link = portal::linkOf(answer.body());
    if (link.isEmpty())
        throw TransferError(
            translated(QT_TRANSLATE_NOOP("kivo::IptvClientService", "the portal gave no address to play")));
    co_return link;
}

QCoro::Task<EpgGuide> IptvClientService::fetchPortalGuide(IptvProfile profile,
                                                          QList<LiveChannelItem> channels) {
    const QPointer<IptvClientService> self(this);
    EpgGuide guide;
    if (profile.type != PlaylistProfileType::portal)
        co_return guide;
    try {
        QHash<QString, QString> keys;
        for (const LiveChannelItem& channel : channels)
            keys.insert(channel.streamId, channel.epgChannelId);
        QCoro::Task<PortalSession> opening = _portalSession(profile);
        const PortalSession session = co_await std::move(opening);
        QCoro::Task<HttpPieces> download = _portalGet(
            session, QStringLiteral("type=itv&action=get_epg_info&period=%1").arg(portalGuideHours),
            _limits.details);
        HttpPieces answer = co_await std::move(download);
        QFuture<EpgGuide> reading = QtConcurrent::run(
            [](HttpPieces pieces, QHash<QString, QString> keys) {
                return portal::guideOf(pieces.body(), keys);
            },
            std::move(answer), std::move(keys));
        guide = co_await reading;
        _ensureAlive(self);
    } catch (...) {
        // The guide is optional: none.
        guide = EpgGuide();
    }
    co_return guide;
}

} // namespace kivo
