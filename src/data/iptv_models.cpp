/*
 * Gives the model types their behaviour: profiles to and from stored JSON, enum values to and from
 * names, and lookup in seasons and guide lists. The profile's keys are spelled out in toJson,
 * toJsonText and fromJson, so a new field has to be added to all three. A guide is filled through
 * programmesFor, and its lists are in start order once sortEachByStart has run.
 */
#include "data/iptv_models.h"

#include "data/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>

namespace kivo {

// These names are written into stored profiles. Renaming one would make fromJson read older
// profiles of that type as xtream, its fallback for unknown names.
QString playlistProfileTypeName(PlaylistProfileType type) {
    switch (type) {
    case PlaylistProfileType::xtream:
        return QStringLiteral("xtream");
    case PlaylistProfileType::m3u:
        return QStringLiteral("m3u");
    case PlaylistProfileType::demo:
        return QStringLiteral("demo");
    case PlaylistProfileType::portal:
        return QStringLiteral("portal");
    }
    return {};
}

// Compares against playlistProfileTypeName, so the spelling lives in one place. A new enum value
// must also join this list, or its stored name will not be recognised. Case counts: "M3U" gives
// nullopt.
std::optional<PlaylistProfileType> playlistProfileTypeFromName(const QString& name) {
    for (auto type : {PlaylistProfileType::xtream, PlaylistProfileType::m3u, PlaylistProfileType::demo,
                      PlaylistProfileType::portal}) {
        if (playlistProfileTypeName(type) == name)
            return type;
    }
    return std::nullopt;
}

QString streamContentKindName(StreamContentKind kind) {
    switch (kind) {
    case StreamContentKind::live:
        return QStringLiteral("live");
    case StreamContentKind::movie:
        return QStringLiteral("movie");
    case StreamContentKind::series:
        return QStringLiteral("series");
    }
    return {};
}

namespace {

// The string form of a stored value; a missing or null value gives the fallback.
QString textOf(const QJsonValue& value, const QString& fallback) {
    return jsonText(value).value_or(fallback);
}

QByteArray jsonString(const QString& text) {
    // A one-element array is the simplest way to get Qt's exact string escaping.
    QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets and keeps the quotes: for the text a, the array is ["a"], 5 bytes,
    // and the 3 bytes from index 1 are "a" in quotes.
    return array.mid(1, array.size() - 2);
}

} // namespace

QJsonObject IptvProfile::toJson() const {
    QJsonObject stored{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("type"), playlistProfileTypeName(type)},
                       {QStringLiteral("serverUrl"), serverUrl},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("m3uUrl"), m3uUrl},
                       {QStringLiteral("epgUrl"), epgUrl},
                       {QStringLiteral("macAddress"), macAddress}};
    // Leaving out an empty value loses nothing, because fromJson reads a missing key as an empty
    // string.
    if (!serverClock.isEmpty())
        stored.insert(QStringLiteral("serverClock"), serverClock);
    if (!archiveForm.isEmpty())
        stored.insert(QStringLiteral("archiveForm"), archiveForm);
    return stored;
}

QByteArray IptvProfile::toJsonText() const {
    // The order of this array is the order of the output. Keys are written without escaping, so
    // they must stay plain names.
    const std::pair<const char*, QString> fields[] = {{"id", id},
                                                      {"name", name},
                                                      {"type", playlistProfileTypeName(type)},
                                                      {"serverUrl", serverUrl},
                                                      {"username", username},
                                                      {"password", password},
                                                      {"m3uUrl", m3uUrl},
                                                      {"epgUrl", epgUrl},
                                                      {"macAddress", macAddress},
                                                      {"serverClock", serverClock},
                                                      {"archiveForm", archiveForm}};
    QByteArray out = "{";
    for (const auto& [key, value] : fields) {
        const bool whenKnown = qstrcmp(key, "serverClock") == 0 || qstrcmp(key, "archiveForm") == 0;
        if (whenKnown && value.isEmpty())
            continue;
        // The buffer starts as "{" with size 1, so the first field gets no comma. Testing the size
        // instead of an index also holds when a field was skipped.
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += key;
        out += "\":";
        out += jsonString(value);
    }
    out += '}';
    return out;
}

IptvProfile IptvProfile::fromJson(const QJsonObject& map) {
    IptvProfile profile;
    profile.id = textOf(map.value(QStringLiteral("id")), QString());
    profile.name = textOf(map.value(QStringLiteral("name")), QStringLiteral("IPTV"));
    const QJsonValue type = map.value(QStringLiteral("type"));
    // A type that is missing, not a string or unknown gives xtream, so a damaged entry still
    // loads: "demo" stays demo, while the number 5 or "other" becomes xtream.
    profile.type = type.isString()
                       ? playlistProfileTypeFromName(type.toString()).value_or(PlaylistProfileType::xtream)
                       : PlaylistProfileType::xtream;
    profile.serverUrl = textOf(map.value(QStringLiteral("serverUrl")), QString());
    profile.username = textOf(map.value(QStringLiteral("username")), QString());
    profile.password = textOf(map.value(QStringLiteral("password")), QString());
    profile.m3uUrl = textOf(map.value(QStringLiteral("m3uUrl")), QString());
    profile.epgUrl = textOf(map.value(QStringLiteral("epgUrl")), QString());
    profile.serverClock = textOf(map.value(QStringLiteral("serverClock")), QString());
    profile.archiveForm = textOf(map.value(QStringLiteral("archiveForm")), QString());
    profile.macAddress = textOf(map.value(QStringLiteral("macAddress")), QString());
    return profile;
}

QString IptvProfile::normalizedBaseUrl() const {
    QString s = serverUrl.trimmed();
    if (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    if (s.isEmpty())
        return s;
    if (s.startsWith(QLatin1String("http://")) || s.startsWith(QLatin1String("https://")))
        return s;
    return QStringLiteral("http://") + s;
}

QVariantMap SubtitleSource::toMap() const {
    return {{QStringLiteral("url"), url}, {QStringLiteral("title"), title}, {QStringLiteral("lang"), lang}};
}

void SeasonMap::insert(qint64 season, QList<SeriesEpisodeItem> episodes) {
    // Replacing in place keeps the season's position: inserting 2, 1 and then 2 again leaves the
    // order 2, 1.
    for (auto& existing : _seasons) {
        if (existing.season == season) {
            existing.episodes = std::move(episodes);
            return;
        }
    }
    _seasons.append(SeriesSeason{season, std::move(episodes)});
}

// The pointer leads into the map's own list and holds until the map is changed or destroyed. Null
// means the season is absent, which differs from a season with no episodes.
const QList<SeriesEpisodeItem>* SeasonMap::find(qint64 season) const {
    for (const auto& existing : _seasons) {
        if (existing.season == season)
            return &existing.episodes;
    }
    return nullptr;
}

// The id goes into _order and _lists together, so both hold the same ids. The returned reference
// must not be kept across a call with a new id, since an insertion can make QHash move its
// entries.
QList<EpgProgramItem>& EpgGuide::programmesFor(const QString& channelId) {
    auto it = _lists.find(channelId);
    if (it == _lists.end()) {
        _order.append(channelId);
        it = _lists.insert(channelId, {});
    }
    return *it;
}

// Looks up without creating an entry, so asking for an unknown channel leaves channelIds
// unchanged. The pointer holds until the guide is modified.
const QList<EpgProgramItem>* EpgGuide::find(const QString& channelId) const {
    const auto it = _lists.constFind(channelId);
    return it == _lists.constEnd() ? nullptr : &*it;
}

qsizetype EpgGuide::programmeCount() const {
    qsizetype total = 0;
    for (const auto& list : _lists)
        total += list.size();
    return total;
}

void EpgGuide::sortEachByStart() {
    for (auto& list : _lists) {
        // A stable sort keeps programmes with the same start in the order they were added, so the
        // result does not vary between loads of the same data.
        std::stable_sort(list.begin(), list.end(),
                         [](const EpgProgramItem& a, const EpgProgramItem& b) { return a.start < b.start; });
        // A list grown by appending holds up to twice its programmes (its blocks grow by
        // powers of two); the guide is kept as it is now for hours.
        list.squeeze();
    }
}

CatalogSnapshot CatalogSnapshot::withGuide(EpgGuide newGuide) const {
    // The snapshot itself stays as it was, so other holders keep their old guide. Everything but
    // the guide is carried over, including droppedEntries and serverClock.
    CatalogSnapshot copy = *this;
    copy.guide = std::move(newGuide);
    return copy;
}

} // namespace kivo
