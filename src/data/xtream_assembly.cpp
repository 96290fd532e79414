#include "data/xtream_assembly.h"

#include "data/address_policy.h"
#include "data/control_characters.h"
#include "data/json_reader.h"
#include "data/text_limits.h"
#include "net/secrets.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <thread>

namespace kivo::xtream {

namespace {

const QString& uncategorised() {
    static const QString id = QStringLiteral("uncat");
    return id;
}

// One allocation for an address put together from several parts.
QString joined(std::initializer_list<QStringView> parts) {
    qsizetype length = 0;
    for (const QStringView part : parts)
        length += part.size();
    QString out;
    out.reserve(length);
    for (const QStringView part : parts)
        out.append(part);
    return out;
}

QString streamPrefix(const AddressParts& parts, QStringView kind) {
    return joined({parts.base, u"/", kind, u"/", parts.user, u"/", parts.pass, u"/"});
}

QList<StreamCategory> categoriesOf(const std::optional<QByteArray>& body, StreamContentKind kind,
                                   QHash<QString, QString>& names) {
    return parseCategories(body ? decodeJson(*body) : QJsonValue(QJsonValue::Undefined), kind, names);
}

// Sets an item's category id ("uncat" when missing) and the name its category answer
// gave it. Items share the id and name strings of the category map: tens of thousands of
// rows then hold a few hundred strings.
void setCategory(const QHash<QString, QString>& names, JsonText& id, QString& categoryId,
                 QString& categoryName) {
    const QString& wanted = id ? *id : uncategorised();
    const auto found = names.constFind(wanted);
    if (found != names.constEnd()) {
        categoryId = found.key();
        categoryName = found.value();
    } else {
        categoryId = id ? std::move(*id) : uncategorised();
    }
}

QString take(JsonText& field) {
    return field ? std::move(*field) : QString();
}

// A name, title or description as the screens show it: without the control characters
// it could hide behind. Ids and addresses are taken as they are, but a name made of an id
// (no name given) is cleaned like any other.
QString shown(JsonText& field, QString otherwise = {}) {
    return dropControlCharacters(field ? std::move(*field) : std::move(otherwise));
}

// A channel with "tv_archive" 1 keeps "tv_archive_duration" days of its programmes.
ChannelArchive archiveOf(const JsonText& archive, const JsonText& days) {
    if (!archive || archive->trimmed() != QLatin1StringView("1") || !days)
        return {};
    const int kept = days->trimmed().toInt();
    return kept > 0 ? ChannelArchive{.days = qint16(std::min(kept, 365)), .mode = ArchiveMode::xtream}
                    : ChannelArchive{};
}

bool isEmpty(const JsonText& field) {
    return !field || field->isEmpty();
}

// Answers at least this large are read in two halves at once, on two cores.
constexpr qsizetype readInTwoBytes = 4 << 20;

// Reads a stream answer with the given keys; the items are kept only when the whole
// answer is a well-formed list. `build` makes an item of an element's fields, and any
// text it puts together in the reader's blocks; it may run on two threads at once.
//
// A large answer is read from its start on this thread and, on another, from where an
// element seems to start past the middle. When the first reading reaches exactly that
// place between two elements, the second one's items follow its own; otherwise (the
// place was inside a text or a nested list) the first reading goes on to the end alone.
template <typename Item, typename Build>
void readList(const std::optional<QByteArray>& body, QList<QByteArray> keys, KindAnswer<Item>& answer,
              Build build) {
    if (!body)
        return;
    // Real elements take 300-500 bytes of JSON, so this is room for every record (a list
    // of smaller ones just grows). Growing would copy the records again and again into
    // fresh memory; the part of the reserve never filled is never touched, so it costs
    // address space, not memory.
    QList<Item> items;
    items.reserve(body->size() / 128);
    const auto collectInto = [&build](QList<Item>& into, JsonListReader& reader) {
        return [&build, &into, &reader](JsonListReader::Fields fields) {
            if (std::optional<Item> item = build(fields, reader.texts()))
                into.append(std::move(*item));
        };
    };
    JsonListReader reader(keys);
    const char* cut = body->size() >= readInTwoBytes && QThread::idealThreadCount() > 1
                          ? JsonListReader::likelyElementStart(*body, body->size() / 2)
                          : nullptr;
    JsonListReader::Result result = JsonListReader::Result::malformed;
    if (!cut) {
        result = reader.read(*body, collectInto(items, reader));
    } else {
        JsonListReader laterReader(keys);
        QList<Item> laterItems;
        laterItems.reserve((body->constData() + body->size() - cut) / 128);
        JsonListReader::Result laterResult = JsonListReader::Result::malformed;
        std::exception_ptr laterFailure;
        {
            const std::jthread later([&] {
                try {
                    laterResult = laterReader.readFrom(*body, cut, collectInto(laterItems, laterReader));
                } catch (...) {
                    laterFailure = std::current_exception();
                }
            });
            result = reader.read(*body, collectInto(items, reader), cut);
        }
        if (result == JsonListReader::Result::stopped) {
            if (laterFailure)
                std::rethrow_exception(laterFailure);
            result = laterResult;
            items.append(std::move(laterItems));
        }
    }
    if (result == JsonListReader::Result::list) {
        answer.items = std::move(items);
        answer.isList = true;
    }
}

// A server that lists an id twice means one item: the first is kept. Favourites and
// watch positions are keyed by the id, and two rows under one key would share them.
template <typename Item, typename Id> void keepFirstOfEachId(QList<Item>& items, Id idOf) {
    // Servers mostly list their ids in increasing order (numbers: shorter first), which
    // rules out a repeat at the cost of one comparison per item instead of a hash each.
    const auto before = [](QStringView a, QStringView b) {
        return a.size() != b.size() ? a.size() < b.size() : a.compare(b) < 0;
    };
    qsizetype ordered = 1;
    while (ordered < items.size() && before(idOf(items[ordered - 1]), idOf(items[ordered])))
        ++ordered;
    if (ordered >= items.size())
        return;
    QSet<QStringView> seen;
    seen.reserve(items.size());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (seen.contains(idOf(items[i])))
            continue;
        seen.insert(idOf(items[i]));
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    if (kept != items.size())
        items.resize(kept);
}

// A field of a decoded answer (series details, categories), cut like the lists' fields
// (text_limits.h). A unit of UTF-16 is at most three bytes of UTF-8: shorter texts are
// never longer than the bound.
JsonText field(const QJsonObject& object, QLatin1StringView key) {
    JsonText text = jsonText(object.value(key));
    if (text && text->size() > maxTextBytes / 3) {
        const QByteArray utf8 = text->toUtf8();
        const std::string_view kept = boundedUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
        if (qsizetype(kept.size()) < utf8.size())
            *text = QString::fromUtf8(kept.data(), qsizetype(kept.size()));
    }
    return text;
}

JsonText firstPresent(const QJsonObject& object, std::initializer_list<QLatin1StringView> keys) {
    for (const QLatin1StringView key : keys) {
        if (JsonText text = field(object, key))
            return text;
    }
    return std::nullopt;
}

// "Read as a decimal integer": the text form of the value, or none.
std::optional<qint64> decimal(const JsonText& text) {
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QJsonValue present(const QJsonValue& value) {
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

} // namespace

AddressParts AddressParts::of(const IptvProfile& profile) {
    return AddressParts{profile.normalizedBaseUrl(), encodeUriComponent(profile.username.trimmed()),
                        encodeUriComponent(profile.password.trimmed())};
}

QString AddressParts::api() const {
    return joined({base, u"/player_api.php?username=", user, u"&password=", pass});
}

QString AddressParts::liveStream(const QString& streamId) const {
    return joined({base, u"/live/", user, u"/", pass, u"/", streamId, u".ts"});
}

QString AddressParts::movieStream(const QString& streamId, const QString& extension) const {
    return joined({base, u"/movie/", user, u"/", pass, u"/", streamId, u".", extension});
}

QString AddressParts::episodeStream(const QString& episodeId, const QString& extension) const {
    return joined({base, u"/series/", user, u"/", pass, u"/", episodeId, u".", extension});
}

KindAnswer<LiveChannelItem> assembleLive(std::optional<QByteArray> categories,
                                         std::optional<QByteArray> streams, AddressParts parts) {
    KindAnswer<LiveChannelItem> answer;
    QHash<QString, QString> names;
    answer.categories = categoriesOf(categories, StreamContentKind::live, names);
    enum { streamId, categoryId, name, icon, epg, archive, archiveDays };
    const QString prefix = streamPrefix(parts, u"live");
    readList(streams,
             {"stream_id", "category_id", "name", "stream_icon", "epg_channel_id", "tv_archive",
              "tv_archive_duration"},
             answer, [&](JsonListReader::Fields f, TextBlocks& texts) -> std::optional<LiveChannelItem> {
                 if (isEmpty(f[streamId]))
                     return std::nullopt;
                 LiveChannelItem item;
                 item.streamId = std::move(*f[streamId]);
                 setCategory(names, f[categoryId], item.categoryId, item.categoryName);
                 item.name = shown(f[name], QStringLiteral("Channel ") + item.streamId);
                 item.logoUrl = pictureOrEmpty(take(f[icon]), AddressOrigin::Remote);
                 item.epgChannelId = take(f[epg]);
                 item.archive = archiveOf(f[archive], f[archiveDays]);
                 item.streamUrl = texts.joined({prefix, item.streamId, u".ts"});
                 return item;
             });
    keepFirstOfEachId(answer.items, [](const LiveChannelItem& item) { return QStringView(item.streamId); });
    return answer;
}

KindAnswer<VodMovieItem> assembleMovies(std::optional<QByteArray> categories,
                                        std::optional<QByteArray> streams, AddressParts parts) {
    KindAnswer<VodMovieItem> answer;
    QHash<QString, QString> names;
    answer.categories = categoriesOf(categories, StreamContentKind::movie, names);
    enum { streamId, extension, categoryId, name, icon, rating };
    const QString prefix = streamPrefix(parts, u"movie");
    readList(streams, {"stream_id", "container_extension", "category_id", "name", "stream_icon", "rating"},
             answer, [&](JsonListReader::Fields f, TextBlocks& texts) -> std::optional<VodMovieItem> {
                 if (isEmpty(f[streamId]))
                     return std::nullopt;
                 VodMovieItem item;
                 item.streamId = std::move(*f[streamId]);
                 setCategory(names, f[categoryId], item.categoryId, item.categoryName);
                 item.name = shown(f[name], QStringLiteral("Movie ") + item.streamId);
                 item.posterUrl = pictureOrEmpty(take(f[icon]), AddressOrigin::Remote);
                 item.rating = take(f[rating]);
                 // An empty extension stays empty; only a missing one means mp4.
                 const QString ext = f[extension] ? *f[extension] : QStringLiteral("mp4");
                 item.streamUrl = texts.joined({prefix, item.streamId, u".", ext});
                 return item;
             });
    keepFirstOfEachId(answer.items, [](const VodMovieItem& item) { return QStringView(item.streamId); });
    return answer;
}

KindAnswer<SeriesItem> assembleSeries(std::optional<QByteArray> categories, std::optional<QByteArray> streams,
                                      AddressParts) {
    KindAnswer<SeriesItem> answer;
    QHash<QString, QString> names;
    answer.categories = categoriesOf(categories, StreamContentKind::series, names);
    enum { seriesId, categoryId, name, cover, rating, releaseDate, plot };
    readList(streams, {"series_id", "category_id", "name", "cover", "rating", "releaseDate", "plot"}, answer,
             [&](JsonListReader::Fields f, TextBlocks&) -> std::optional<SeriesItem> {
                 if (isEmpty(f[seriesId]))
                     return std::nullopt;
                 SeriesItem item;
                 item.seriesId = std::move(*f[seriesId]);
                 setCategory(names, f[categoryId], item.categoryId, item.categoryName);
                 item.name = shown(f[name], QStringLiteral("Series ") + item.seriesId);
                 item.coverUrl = pictureOrEmpty(take(f[cover]), AddressOrigin::Remote);
                 item.rating = take(f[rating]);
                 item.releaseDate = take(f[releaseDate]);
                 item.plot = shown(f[plot]);
                 return item;
             });
    keepFirstOfEachId(answer.items, [](const SeriesItem& item) { return QStringView(item.seriesId); });
    return answer;
}

bool accountRefused(QByteArray body) {
    const QJsonValue decoded = decodeJson(body);
    if (!decoded.isObject())
        return false;
    const QJsonValue userInfo = decoded.toObject().value(QLatin1StringView("user_info"));
    return userInfo.isObject() &&
           field(userInfo.toObject(), QLatin1StringView("auth")) == QStringLiteral("0");
}

SeriesItem assembleSeriesDetails(QByteArray body, SeriesItem series, AddressParts parts) {
    const QJsonValue decoded = decodeJson(body);
    const QJsonObject root = decoded.isObject() ? decoded.toObject() : QJsonObject();
    const QJsonValue episodes = root.value(QLatin1StringView("episodes"));

    // Season key (text) -> its elements, keys in the order they first appear.
    QStringList order;
    QHash<QString, QJsonArray> groups;
    auto appendTo = [&](const QString& key, const QJsonValue& element) {
        auto found = groups.find(key);
        if (found == groups.end()) {
            order.append(key);
            found = groups.insert(key, QJsonArray());
        }
        found->append(element);
    };
    if (episodes.isObject()) {
        const QJsonObject byKey = episodes.toObject();
        QStringList keys = jsonObjectKeyOrder(body, "episodes").value_or(QStringList());
        for (const QString& key : byKey.keys()) {
            if (!keys.contains(key))
                keys.append(key);
        }
        for (const QString& key : keys) {
            const QJsonValue list = byKey.value(key);
            if (!list.isArray())
                continue;
            order.append(key);
            groups.insert(key, list.toArray());
        }
    } else if (episodes.isArray()) {
        qint64 position = 0;
        for (const QJsonValue& element : episodes.toArray()) {
            ++position;
            if (element.isArray()) {
                const QString key = QString::number(position);
                for (const QJsonValue& inner : element.toArray())
                    appendTo(key, inner);
                if (!groups.contains(key)) {
                    order.append(key);
                    groups.insert(key, QJsonArray());
                }
            } else if (element.isObject()) {
                appendTo(field(element.toObject(), QLatin1StringView("season")).value_or(QStringLiteral("1")),
                         element);
            }
        }
    }

    SeasonMap seasons;
    for (const QString& key : order) {
        const qint64 season = decimal(key).value_or(1);
        QList<SeriesEpisodeItem> list;
        for (const QJsonValue& value : groups.value(key)) {
            if (!value.isObject())
                continue;
            const QJsonObject element = value.toObject();
            const QJsonValue infoValue = element.value(QLatin1StringView("info"));
            const QJsonObject info = infoValue.isObject() ? infoValue.toObject() : QJsonObject();
            SeriesEpisodeItem episode;
            episode.id = field(element, QLatin1StringView("id")).value_or(QString());
            const QString extension =
                field(element, QLatin1StringView("container_extension")).value_or(QStringLiteral("mp4"));
            episode.season = season;
            episode.episodeNum = decimal(field(element, QLatin1StringView("episode_num"))).value_or(1);
            JsonText title = field(element, QLatin1StringView("title"));
            episode.title = shown(title, QStringLiteral("Episode ") + QString::number(episode.episodeNum));
            episode.duration = field(info, QLatin1StringView("duration")).value_or(QString());
            QJsonValue subtitles = present(element.value(QLatin1StringView("subtitles")));
            if (subtitles.isUndefined())
                subtitles = info.value(QLatin1StringView("subtitles"));
            episode.streamUrl = parts.episodeStream(episode.id, extension);
            episode.subtitleSources = extractSubtitles(subtitles, parts.base);
            list.append(std::move(episode));
        }
        seasons.insert(season, std::move(list));
    }

    const QJsonValue seriesInfo = root.value(QLatin1StringView("info"));
    if (seriesInfo.isObject()) {
        if (JsonText plot = field(seriesInfo.toObject(), QLatin1StringView("plot")))
            series.plot = shown(plot);
    }
    series.seasons = std::move(seasons);
    return series;
}

QList<SubtitleSource> vodSubtitles(QByteArray body, QString base) {
    // A body with nothing in it counts as an empty object: no subtitles either way.
    if (body.trimmed().isEmpty())
        return {};
    const QJsonValue decoded = decodeJson(body);
    if (!decoded.isObject())
        return {};
    const QJsonObject root = decoded.toObject();
    QJsonValue subtitles = present(root.value(QLatin1StringView("subtitles")));
    if (subtitles.isUndefined()) {
        const QJsonValue info = root.value(QLatin1StringView("info"));
        if (info.isObject())
            subtitles = info.toObject().value(QLatin1StringView("subtitles"));
    }
    return extractSubtitles(subtitles, base);
}

QList<StreamCategory> parseCategories(const QJsonValue& value, StreamContentKind kind,
                                      QHash<QString, QString>& names) {
    QList<StreamCategory> categories;
    if (!value.isArray())
        return categories;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QString id = field(object, QLatin1StringView("category_id")).value_or(QString());
        if (id.isEmpty())
            continue;
        JsonText named = field(object, QLatin1StringView("category_name"));
        const QString name = shown(named, QStringLiteral("Category"));
        names.insert(id, name);
        categories.append(StreamCategory{id, name, kind});
    }
    return categories;
}

QList<SubtitleSource> extractSubtitles(const QJsonValue& value, const QString& base) {
    QList<SubtitleSource> sources;
    if (!value.isArray())
        return sources;
    for (const QJsonValue& element : value.toArray()) {
        SubtitleSource source;
        if (element.isString()) {
            source.url = element.toString().trimmed();
            if (source.url.isEmpty())
                continue;
            source.title = QStringLiteral("External");
            source.lang = QStringLiteral("und");
        } else if (element.isObject()) {
            const QJsonObject object = element.toObject();
            using L = QLatin1StringView;
            source.url = firstPresent(object, {L("url"), L("file"), L("src"), L("link")})
                             .value_or(QString())
                             .trimmed();
            if (source.url.isEmpty())
                continue;
            source.lang = firstPresent(object, {L("lang"), L("language"), L("lang_code")})
                              .value_or(QStringLiteral("und"))
                              .trimmed();
            source.title =
                firstPresent(object, {L("title"), L("label"), L("name")}).value_or(source.lang).trimmed();
        } else {
            continue;
        }
        if (!source.url.startsWith(QLatin1StringView("http"))) {
            qsizetype slashes = 0;
            while (slashes < source.url.size() && source.url[slashes] == QLatin1Char('/'))
                ++slashes;
            source.url = base + QLatin1Char('/') + source.url.mid(slashes);
        }
        sources.append(std::move(source));
    }
    return sources;
}

} // namespace kivo::xtream
