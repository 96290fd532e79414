/*
 * Turns a media display name into a ranked list of online subtitles in two requests. The name is
 * reduced to a title, a year and an episode marker; the title is looked up in the catalogue add-on
 * for an id, and that id is put to the subtitles add-on, whose entries are ranked and filtered by
 * language. Control runs through _findForTitle, which tries both content types in turn and steers
 * by exception: NothingHere drops one type quietly, while a TransferError is remembered and
 * surfaces as SubtitleSearchError if no type finds anything. Of the three public searches only
 * findSubtitles lets that error through; the other two turn it into an empty list.
 */
#include "subtitles/opensubtitles_service.h"

#include "base/build_settings.h"
#include "data/json_reader.h"
#include "net/secrets.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <algorithm>
#include <exception>
#include <optional>

namespace kivo {

namespace {

// The name patterns follow JavaScript's regular expressions, whose \s is Unicode
// white space (no-break spaces included) while \d and \b stay ASCII, and whose
// case-insensitive letters are ASCII here. PCRE's own \s and caseless matching differ,
// so those parts are spelled out.
#define KIVO_WS                                                                                              \
    "[\\t\\n\\x{0B}\\f\\r "                                                                                  \
    "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"
// Plays the part of JavaScript's ".", which stops at these four line terminators.
#define KIVO_NOT_EOL "[^\\n\\r\\x{2028}\\x{2029}]"

// The year needs a bracket or a space before it, so a title that opens with a number keeps it:
// "2012 (2009)" gives 2009. The closing bracket is optional, which lets a year at the very end of
// the name count.
const QRegularExpression& yearPattern() {
    static const QRegularExpression pattern(QStringLiteral("[\\(\\[ ]((?:19|20)\\d{2})[\\)\\] ]?"));
    return pattern;
}
// The closing \b makes a longer number fail instead of being cut short: "S1 E2" matches, "S01E123"
// does not.
const QRegularExpression& episodeMarkerPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\b[Ss](\\d{1,2})" KIVO_WS "*[Ee](\\d{1,2})\\b"));
    return pattern;
}
// Takes the marker and the rest of the name, but only behind a hyphen: "Dark - S01E02 - Lies"
// leaves "Dark".
const QRegularExpression& episodeTailPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(KIVO_WS "*-" KIVO_WS "*[Ss]\\d{1,2}[Ee]\\d{1,2}" KIVO_NOT_EOL "*\\z"));
    return pattern;
}
// A short prefix with its separator, as in "EN - Heat" or "UK| Heat".
const QRegularExpression& leadingTagPattern() {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{2,5}" KIVO_WS "*[-|:]" KIVO_WS "*"));
    return pattern;
}
const QRegularExpression& groupPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\([^)]*\\)|\\[[^\\]]*\\]"));
    return pattern;
}
const QRegularExpression& whiteSpaceRunPattern() {
    static const QRegularExpression pattern(QStringLiteral(KIVO_WS "+"));
    return pattern;
}

#undef KIVO_WS
#undef KIVO_NOT_EOL

// A JSON value as text, as provider answers are read everywhere: strings as they are,
// integers in decimal, other numbers (1e30 too) in their shortest form; a missing or
// null value gives the empty text.
QString textOf(const QJsonValue& value) {
    return jsonText(value).value_or(QString());
}

// Abandons one content type of the search; never leaves the service.
struct NothingHere : std::exception {};

// QJsonObject::value gives undefined for an absent key and null for an explicit null; both count
// as no value here.
bool isMissing(const QJsonValue& value) {
    return value.isNull() || value.isUndefined();
}

// The list under a key; missing or null is an empty list, any other kind is a failure.
QJsonArray listUnder(const QJsonObject& body, const QString& key) {
    const QJsonValue value = body.value(key);
    if (isMissing(value))
        return {};
    if (!value.isArray())
        throw NothingHere{};
    return value.toArray();
}

} // namespace

OpenSubtitlesService::OpenSubtitlesService(QObject* parent)
    : OpenSubtitlesService(SubtitleServiceLimits{}, parent) {}

// _limits is declared before _http and so is ready when the HTTP options are built from it; the
// parameter itself has been moved from by then. Limits left unset fall back to the defaults of
// HttpOptions.
OpenSubtitlesService::OpenSubtitlesService(SubtitleServiceLimits limits, QObject* parent)
    : QObject(parent), _limits(std::move(limits)),
      _http(HttpOptions{.connectTimeout = _limits.connectTimeout,
                        .receiveTimeout = _limits.receiveTimeout,
                        .deadline = _limits.addonAnswer.deadline.value_or(HttpOptions{}.deadline),
                        .maxBytes = _limits.addonAnswer.maxBytes.value_or(HttpOptions{}.maxBytes),
                        .headers = {{"User-Agent", userAgent}, {"Accept", "application/json"}}},
            this) {}

// Some languages have two three-letter codes (French "fre" and "fra"), and add-ons may send
// either. _langMatches compares iterators from separate calls, which works because each call
// returns the same static table.
const QHash<QString, QStringList>& OpenSubtitlesService::languageAliases() {
    static const QHash<QString, QStringList> aliases{
        {QStringLiteral("fa"), {QStringLiteral("per"), QStringLiteral("fas"), QStringLiteral("fa")}},
        {QStringLiteral("en"), {QStringLiteral("eng"), QStringLiteral("en")}},
        {QStringLiteral("ar"), {QStringLiteral("ara"), QStringLiteral("ar")}},
        {QStringLiteral("tr"), {QStringLiteral("tur"), QStringLiteral("tr")}},
        {QStringLiteral("fr"), {QStringLiteral("fre"), QStringLiteral("fra"), QStringLiteral("fr")}},
        {QStringLiteral("es"), {QStringLiteral("spa"), QStringLiteral("es")}},
        {QStringLiteral("de"), {QStringLiteral("ger"), QStringLiteral("deu"), QStringLiteral("de")}},
    };
    return aliases;
}

// Each step relies on the one before. "EN - Dark (2017) - S01E02 - Lies" first yields year 2017,
// season 1 and episode 2; cutting the tail leaves "EN - Dark (2017)", cutting the tag "Dark
// (2017)", and blanking the group "Dark". A name made of nothing but such parts ends with an empty
// title, which callers must expect.
ParsedMediaTitle OpenSubtitlesService::_parseXtreamMediaTitle(const QString& name) {
    ParsedMediaTitle parsed;
    QString text = name.trimmed();

    // The markers are read from the whole name, before any cleaning.
    const QRegularExpressionMatch year = yearPattern().match(text);
    if (year.hasMatch())
        parsed.year = year.captured(1).toInt();
    const QRegularExpressionMatch episode = episodeMarkerPattern().match(text);
    if (episode.hasMatch()) {
        parsed.season = episode.captured(1).toInt();
        parsed.episode = episode.captured(2).toInt();
    }

    // Cut only after the markers were read, so a year or an episode behind the bullet still
    // counts.
    const qsizetype bullet = text.indexOf(QChar(0x2022));
    if (bullet >= 0)
        text = text.left(bullet).trimmed();
    text.remove(episodeTailPattern());
    const QRegularExpressionMatch tag = leadingTagPattern().match(text);
    if (tag.hasMatch())
        text.remove(tag.capturedStart(), tag.capturedLength());
    // A space rather than nothing, so that words on either side of a group do not run together;
    // the next step shrinks the runs this creates.
    text.replace(groupPattern(), QStringLiteral(" "));
    text.replace(whiteSpaceRunPattern(), QStringLiteral(" "));
    parsed.title = text.trimmed();
    parsed.isSeries = parsed.season.has_value() && parsed.episode.has_value();
    return parsed;
}

// Not symmetric: wanted "en" accepts "eng", but wanted "eng" has no row and accepts only itself.
// The comparison is case-sensitive, so callers pass lower case.
bool OpenSubtitlesService::_langMatches(const QString& code, const QString& wanted) {
    if (code == wanted)
        return true;
    const auto row = languageAliases().constFind(wanted);
    return row != languageAliases().constEnd() && row->contains(code);
}

// Smaller sorts first. With "tr" wanted, "tur" gives 0, "per" 1, "eng" 2 and "ger" 10; with
// nothing wanted, the fixed order alone decides.
int OpenSubtitlesService::_langPriority(const QString& code, const QString& wanted) {
    if (!wanted.isEmpty() && _langMatches(code, wanted))
        return 0;
    if (code == QLatin1String("per") || code == QLatin1String("fas") || code == QLatin1String("fa"))
        return 1;
    if (code == QLatin1String("eng") || code == QLatin1String("en"))
        return 2;
    if (code == QLatin1String("ara") || code == QLatin1String("ar"))
        return 3;
    if (code == QLatin1String("tur") || code == QLatin1String("tr"))
        return 4;
    return 10;
}

QCoro::Task<QList<OnlineSubtitleResult>> OpenSubtitlesService::searchSubtitles(QString lang, QString query) {
    QList<OnlineSubtitleResult> results;
    try {
        // The task gets a name before it is awaited, here and in the other coroutines, because of
        // the g++ 12 problem noted in the download code.
        QCoro::Task<QList<OnlineSubtitleResult>> finding = findSubtitles(std::move(lang), std::move(query));
        results = co_await std::move(finding);
    } catch (...) {
        results.clear();
    }
    co_return results;
}

QCoro::Task<QList<OnlineSubtitleResult>> OpenSubtitlesService::findSubtitles(QString lang, QString query) {
    QList<OnlineSubtitleResult> results;
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return results;
    QCoro::Task<QList<SubtitleSource>> fetching = _findForTitle(trimmed, lang);
    const QList<SubtitleSource> found = co_await std::move(fetching);
    for (const SubtitleSource& source : found) {
        // The address doubles as the id, and the stored file's name is hashed from the id: the
        // same address and language lead to the same file.
        results.append(OnlineSubtitleResult{
            .id = source.url, .title = source.title, .lang = source.lang, .downloadUrl = source.url});
    }
    co_return results;
}

QCoro::Task<QList<SubtitleSource>> OpenSubtitlesService::fetchFreeOnlineSubtitlesForTitle(QString title,
                                                                                          QString lang) {
    QList<SubtitleSource> found;
    try {
        QCoro::Task<QList<SubtitleSource>> finding = _findForTitle(std::move(title), std::move(lang));
        found = co_await std::move(finding);
    } catch (...) {
        found.clear();
    }
    co_return found;
}

// The likelier type goes first, and the first non-empty list wins; the lists of the two types are
// never merged.
QCoro::Task<QList<SubtitleSource>> OpenSubtitlesService::_findForTitle(QString title, QString lang) {
    const ParsedMediaTitle parsed = _parseXtreamMediaTitle(title);
    if (parsed.title.isEmpty())
        co_return QList<SubtitleSource>{};

    const QStringList types = parsed.isSeries
                                  ? QStringList{QStringLiteral("series"), QStringLiteral("movie")}
                                  : QStringList{QStringLiteral("movie"), QStringLiteral("series")};
    // Matters only when no type finds anything. If the movie request times out and the series
    // request brings subtitles, they are returned; if the series list is empty, the search throws.
    std::optional<QString> failure;
    for (const QString& type : types) {
        // A failure of one content type only means the next one is tried.
        try {
            QCoro::Task<QList<SubtitleSource>> searching = _searchContentType(type, parsed, lang);
            QList<SubtitleSource> found = co_await std::move(searching);
            if (!found.isEmpty())
                co_return found;
        } catch (const NothingHere&) {
        } catch (const TransferError& transfer) {
            failure = transfer.description();
        }
    }
    // A type that could not be asked may have had subtitles: that is no "none found".
    if (failure)
        throw SubtitleSearchError(*failure);
    co_return QList<SubtitleSource>{};
}

QCoro::Task<QList<SubtitleSource>>
OpenSubtitlesService::_searchContentType(QString type, ParsedMediaTitle parsed, QString lang) {
    // The add-on addresses are read for each request, so a changed setting applies at once.
    const QUrl catalogueUrl(settings::catalogueAddonBase() + QStringLiteral("/catalog/") + type +
                            QStringLiteral("/top/search=") + encodeUriComponent(parsed.title) +
                            QStringLiteral(".json"));
    QCoro::Task<QJsonObject> searching = _getJsonObject(catalogueUrl);
    const QJsonObject catalogue = co_await std::move(searching);
    const QJsonArray metas = listUnder(catalogue, QStringLiteral("metas"));
    if (metas.isEmpty() || !metas.first().isObject())
        throw NothingHere{};

    // The first hit stands unless a later step finds one of the right year.
    QJsonObject chosen = metas.first().toObject();
    if (parsed.year) {
        const QString wantedYear = QString::number(*parsed.year);
        for (const QJsonValue& meta : metas) {
            if (!meta.isObject())
                continue;
            const QJsonObject entry = meta.toObject();
            const QJsonValue releaseInfo = entry.value(QStringLiteral("releaseInfo"));
            const QJsonValue yearText =
                isMissing(releaseInfo) ? entry.value(QStringLiteral("year")) : releaseInfo;
            // A prefix test, because a series may state a span: "2017-2020" matches 2017.
            if (textOf(yearText).startsWith(wantedYear)) {
                chosen = entry;
                break;
            }
        }
    }

    // The subtitles add-on is asked by IMDb id, which starts with "tt"; a missing id becomes empty
    // text and fails here too.
    QString id = textOf(chosen.value(QStringLiteral("id")));
    if (!id.startsWith(QLatin1String("tt")))
        throw NothingHere{};
    // The numbers go in without leading zeros: S01E02 appends ":1:2". When the movie type is tried
    // for the same name, the id stays bare.
    if (type == QLatin1String("series") && parsed.season && parsed.episode)
        id += QStringLiteral(":%1:%2").arg(*parsed.season).arg(*parsed.episode);

    const QUrl listUrl(settings::subtitlesAddonBase() + QStringLiteral("/subtitles/") + type +
                       QLatin1Char('/') + id + QStringLiteral(".json"));
    QCoro::Task<QJsonObject> listing = _getJsonObject(listUrl);
    const QJsonObject answer = co_await std::move(listing);
    const QJsonArray subs = listUnder(answer, QStringLiteral("subtitles"));

    const QString wanted = lang.trimmed().toLower();
    struct Ranked {
        QJsonObject entry;
        int priority;
    };
    QList<Ranked> ranked;
    for (const QJsonValue& sub : subs) {
        if (!sub.isObject())
            continue;
        const QJsonObject entry = sub.toObject();
        ranked.append({entry, _langPriority(textOf(entry.value(QStringLiteral("lang"))).toLower(), wanted)});
    }
    // Stable, so entries of equal priority keep the order the add-on gave them.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.priority < b.priority; });

    QList<SubtitleSource> found;
    QHash<QString, int> countPerLanguage;
    // The limit counts entries looked at, not entries accepted. Ranking has to come first, or
    // entries in the wanted language could fall behind the cut.
    for (qsizetype i = 0; i < ranked.size() && i < maxListedEntries; ++i) {
        const QJsonObject& entry = ranked[i].entry;
        const QString url = textOf(entry.value(QStringLiteral("url"))).trimmed();
        const QJsonValue langValue = entry.value(QStringLiteral("lang"));
        // "und" is the standard code for an undetermined language; such entries show up when any
        // language will do, but a wanted "en" filters them out.
        const QString code =
            isMissing(langValue) ? QStringLiteral("und") : textOf(langValue).trimmed().toLower();
        if (url.isEmpty())
            continue;
        if (!wanted.isEmpty() && !_langMatches(code, wanted))
            continue;
        // Counted after the filters and per code, so the numbers have no gaps: two "per" entries
        // and one "eng" become #1, #2 and #1.
        const int number = ++countPerLanguage[code];
        found.append(SubtitleSource{
            .url = url,
            .title = QCoreApplication::translate("kivo::OpenSubtitlesService", "Online #%1").arg(number),
            .lang = code});
    }
    co_return found;
}

// A body that is not a JSON object is reported as a TransferError, so _findForTitle treats it like
// a service that did not answer, not like an empty result.
QCoro::Task<QJsonObject> OpenSubtitlesService::_getJsonObject(QUrl url) {
    QCoro::Task<HttpResponse> download = _http.get(url, _limits.addonAnswer);
    const HttpResponse response = co_await std::move(download);
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        throw TransferError(QStringLiteral("the service's answer could not be read"));
    co_return document.object();
}

} // namespace kivo
