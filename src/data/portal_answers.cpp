#include "data/portal_answers.h"

#include "data/address_policy.h"
#include "data/control_characters.h"
#include "data/json_reader.h"
#include "data/portal_address.h"
#include "data/text_limits.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace kivo::portal {

namespace {

// Most pages one category is read in: a million items at the usual 14 a page. A portal
// that claims more has counted wrong.
constexpr int maxPages = 100'000;

QJsonValue js(const QByteArray& body) {
    const QJsonValue document = decodeJson(body);
    return document.isObject() ? document.toObject().value(QLatin1String("js")) : QJsonValue();
}

// A field as text, cut to the longest text a catalogue keeps (text_limits.h). A unit of
// UTF-16 is at most three bytes of UTF-8: shorter texts are never longer than the bound.
QString text(const QJsonObject& object, QLatin1StringView key) {
    QString value = jsonText(object.value(key)).value_or(QString());
    if (value.size() > maxTextBytes / 3) {
        const QByteArray utf8 = value.toUtf8();
        const std::string_view kept = boundedUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
        value = QString::fromUtf8(kept.data(), qsizetype(kept.size()));
    }
    return value;
}

// A name, title or description as the screens show it.
QString shown(const QJsonObject& object, QLatin1StringView key) {
    return dropControlCharacters(text(object, key));
}

// An address longer than the bound is another address once cut: none.
QString address(const QJsonObject& object, QLatin1StringView key) {
    const QString value = jsonText(object.value(key)).value_or(QString()).trimmed();
    return value.toUtf8().size() > maxTextBytes ? QString() : value;
}

// Portals give pictures as paths on their own host ("/stalker_portal/misc/logos/1.png").
QString picture(QString path, const QString& api) {
    if (path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//")))
        path = QUrl(api).resolved(QUrl(path)).toString();
    return pictureOrEmpty(std::move(path), AddressOrigin::Remote);
}

bool isOne(const QJsonValue& value) {
    return jsonText(value).value_or(QString()).trimmed() == QLatin1String("1");
}

QList<QJsonObject> objectsOf(const QJsonValue& value) {
    QList<QJsonObject> objects;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isObject())
            objects.append(element.toObject());
    }
    return objects;
}

// "2026-03-01 00:00:00" or "2026-03-01"; none when empty, zero or unreadable.
std::optional<QDateTime> dateOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("0000")))
        return std::nullopt;
    QDateTime when = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    return when.isValid() ? std::optional<QDateTime>(when) : std::nullopt;
}

} // namespace

bool authorizationFailed(const QByteArray& body) {
    return body.trimmed() == "Authorization failed.";
}

std::optional<QString> handshakeToken(const QByteArray& body) {
    const QJsonValue answer = js(body);
    if (!answer.isObject())
        return std::nullopt;
    const QString token = jsonText(answer.toObject().value(QLatin1String("token"))).value_or(QString());
    if (token.isEmpty() || token.size() > 1024)
        return std::nullopt;
    return token;
}

std::optional<QString> accountRefusal(const QByteArray& body, const QString& mac, const QDateTime& now) {
    const QJsonValue answer = js(body);
    const QJsonObject profile = answer.toObject();
    if (!answer.isObject() || jsonText(profile.value(QLatin1String("id"))).value_or(QString()).isEmpty())
        return QCoreApplication::translate("kivo::IptvClientService",
                                           "This portal does not know the MAC address %1.")
            .arg(mac);
    if (isOne(profile.value(QLatin1String("blocked"))))
        return QCoreApplication::translate("kivo::IptvClientService", "The portal account is blocked.");
    bool expired = isOne(profile.value(QLatin1String("status")));
    for (const QLatin1StringView key :
         {QLatin1StringView("end_date"), QLatin1StringView("expire_billing_date")}) {
        const std::optional<QDateTime> end = dateOf(text(profile, key));
        if (end && *end < now)
            expired = true;
    }
    if (expired)
        return QCoreApplication::translate("kivo::IptvClientService", "The portal account has expired.");
    return std::nullopt;
}

QList<Genre> genresOf(const QByteArray& body) {
    QList<Genre> genres;
    for (const QJsonObject& object : objectsOf(js(body))) {
        Genre genre{text(object, QLatin1StringView("id")), shown(object, QLatin1StringView("title"))};
        if (genre.id.isEmpty() || genre.id == QLatin1String("*"))
            continue;
        if (genre.title.isEmpty())
            genre.title = QStringLiteral("Category");
        genres.append(std::move(genre));
    }
    return genres;
}

LiveAnswer assembleLive(const QByteArray& genres, const QByteArray& channels, const QString& api) {
    LiveAnswer answer;
    QHash<QString, QString> names;
    for (const Genre& genre : genresOf(genres)) {
        names.insert(genre.id, genre.title);
        answer.categories.append(StreamCategory{genre.id, genre.title, StreamContentKind::live});
    }
    const QJsonValue data = js(channels).toObject().value(QLatin1String("data"));
    answer.isList = data.isArray();
    QSet<QString> seen;
    for (const QJsonObject& object : objectsOf(data)) {
        LiveChannelItem item;
        item.streamId = text(object, QLatin1StringView("id"));
        const QString cmd = address(object, QLatin1StringView("cmd"));
        // A channel without an id cannot be kept apart, one without a command not played;
        // one listed twice is one channel (favourites are keyed by the id).
        if (item.streamId.isEmpty() || cmd.isEmpty() || seen.contains(item.streamId))
            continue;
        seen.insert(item.streamId);
        item.name = shown(object, QLatin1StringView("name"));
        if (item.name.isEmpty())
            item.name = dropControlCharacters(QStringLiteral("Channel ") + item.streamId);
        item.logoUrl = picture(address(object, QLatin1StringView("logo")), api);
        item.categoryId = text(object, QLatin1StringView("tv_genre_id"));
        item.categoryName = names.value(item.categoryId);
        item.streamUrl = LinkRequest{LinkRequest::Kind::live, cmd, 0}.address();
        const QString xmltv = text(object, QLatin1StringView("xmltv_id")).trimmed();
        item.epgChannelId = xmltv.isEmpty() ? item.streamId : xmltv;
        answer.items.append(std::move(item));
    }
    return answer;
}

VodPage vodPageOf(const QByteArray& body, const Genre& category, const QString& api) {
    VodPage page;
    const QJsonObject answer = js(body).toObject();
    page.totalItems = text(answer, QLatin1StringView("total_items")).toLongLong();
    page.maxPageItems = text(answer, QLatin1StringView("max_page_items")).toLongLong();
    const QJsonValue data = answer.value(QLatin1String("data"));
    page.isList = data.isArray();
    for (const QJsonObject& object : objectsOf(data)) {
        const QString id = text(object, QLatin1StringView("id"));
        const QString cmd = address(object, QLatin1StringView("cmd"));
        if (id.isEmpty() || cmd.isEmpty())
            continue;
        const QString name = shown(object, QLatin1StringView("name"));
        const QString poster = picture(address(object, QLatin1StringView("screenshot_uri")), api);
        const QString rating = shown(object, QLatin1StringView("rating_imdb"));
        const QString plot = shown(object, QLatin1StringView("description"));
        if (isOne(object.value(QLatin1String("is_series")))) {
            SeriesItem series;
            series.seriesId = id;
            series.name = name.isEmpty() ? dropControlCharacters(QStringLiteral("Series ") + id) : name;
            series.coverUrl = poster;
            series.categoryId = category.id;
            series.categoryName = category.title;
            series.rating = rating;
            series.releaseDate = shown(object, QLatin1StringView("year"));
            series.plot = plot;
            QList<SeriesEpisodeItem> episodes;
            for (const QJsonValue& number : object.value(QLatin1String("series")).toArray()) {
                const int episode = jsonText(number).value_or(QString()).toInt();
                if (episode <= 0)
                    continue;
                SeriesEpisodeItem item;
                item.id = QString::number(episode);
                item.season = 1;
                item.episodeNum = episode;
                item.title = QStringLiteral("Episode %1").arg(episode);
                item.streamUrl = LinkRequest{LinkRequest::Kind::vod, cmd, episode}.address();
                episodes.append(std::move(item));
            }
            if (!episodes.isEmpty())
                series.seasons.insert(1, std::move(episodes));
            page.series.append(std::move(series));
        } else {
            VodMovieItem movie;
            movie.streamId = id;
            movie.name = name.isEmpty() ? dropControlCharacters(QStringLiteral("Movie ") + id) : name;
            movie.posterUrl = poster;
            movie.categoryId = category.id;
            movie.categoryName = category.title;
            movie.streamUrl = LinkRequest{LinkRequest::Kind::vod, cmd, 0}.address();
            movie.rating = rating;
            movie.year = shown(object, QLatin1StringView("year"));
            movie.plot = plot;
            page.movies.append(std::move(movie));
        }
    }
    return page;
}

int pageCount(const VodPage& first) {
    if (first.maxPageItems <= 0 || first.totalItems <= first.maxPageItems)
        return 1;
    const qint64 pages = (first.totalItems + first.maxPageItems - 1) / first.maxPageItems;
    return int(std::min<qint64>(pages, maxPages));
}

QString linkOf(const QByteArray& body) {
    QString link = jsonText(js(body).toObject().value(QLatin1String("cmd"))).value_or(QString()).trimmed();
    for (const QLatin1StringView player : {QLatin1StringView("ffmpeg "), QLatin1StringView("auto ")}) {
        if (link.startsWith(player)) {
            link = link.mid(player.size()).trimmed();
            break;
        }
    }
    return link;
}

EpgGuide guideOf(const QByteArray& body, const QHash<QString, QString>& guideKeys) {
    EpgGuide guide;
    const QJsonObject data = js(body).toObject().value(QLatin1String("data")).toObject();
    for (auto channel = data.constBegin(); channel != data.constEnd(); ++channel) {
        const auto key = guideKeys.constFind(channel.key());
        if (key == guideKeys.constEnd())
            continue;
        QList<EpgProgramItem> programmes;
        for (const QJsonObject& object : objectsOf(channel.value())) {
            bool startOk = false;
            bool stopOk = false;
            const qint64 start = text(object, QLatin1StringView("start_timestamp")).toLongLong(&startOk);
            const qint64 stop = text(object, QLatin1StringView("stop_timestamp")).toLongLong(&stopOk);
            if (!startOk || !stopOk || stop <= start)
                continue;
            programmes.append(EpgProgramItem{shown(object, QLatin1StringView("name")),
                                             QDateTime::fromSecsSinceEpoch(start).toLocalTime(),
                                             QDateTime::fromSecsSinceEpoch(stop).toLocalTime()});
        }
        if (!programmes.isEmpty())
            guide.programmesFor(key.value()).append(std::move(programmes));
    }
    guide.sortEachByStart();
    return guide;
}

} // namespace kivo::portal
