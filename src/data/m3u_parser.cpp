#include "data/m3u_parser.h"

#include "data/text_limits.h"
#include "net/http_client.h"

#include <QCoreApplication>
#include <QStringBuilder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <tuple>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivo {

namespace {

enum Prefix { livePrefix = 0, vodPrefix = 1, episodePrefix = 2 };

constexpr std::string_view extInf = "#EXTINF:";
constexpr std::string_view videoExtensions[] = {".mp4",  ".mkv", ".avi", ".mov", ".m4v",
                                                ".webm", ".wmv", ".flv", ".mpg"};
static_assert(std::all_of(std::begin(videoExtensions), std::end(videoExtensions),
                          [](std::string_view extension) {
                              return extension.size() == 4 || extension.size() == 5;
                          }),
              "isVideoOnDemand() looks for the dot of a three or four letter extension");

bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Length of the white space (as QChar::isSpace sees it) that ends the text, in bytes;
// 0 when the text does not end in white space. Covers the multi-byte UTF-8 spaces.
qsizetype trailingSpaceBytes(std::string_view s) {
    const auto n = s.size();
    if (n == 0)
        return 0;
    if (isAsciiSpace(s[n - 1]))
        return 1;
    const auto b = [&](size_t fromEnd) { return static_cast<unsigned char>(s[n - fromEnd]); };
    if (n >= 2 && b(2) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0))
        return 2;
    if (n >= 3) {
        const unsigned char b0 = b(3), b1 = b(2), b2 = b(1);
        if ((b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) || (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) ||
            (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) ||
            (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)))
            return 3;
    }
    return 0;
}

qsizetype leadingSpaceBytes(std::string_view s) {
    if (s.empty())
        return 0;
    if (isAsciiSpace(s[0]))
        return 1;
    const auto b = [&](size_t at) { return static_cast<unsigned char>(s[at]); };
    if (s.size() >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0))
        return 2;
    if (s.size() >= 3) {
        const unsigned char b0 = b(0), b1 = b(1), b2 = b(2);
        if ((b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) || (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) ||
            (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) ||
            (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)))
            return 3;
    }
    return 0;
}

// QString::trimmed() on UTF-8 bytes.
std::string_view trimmed(std::string_view s) {
    // Mostly there is nothing to trim: a text that opens and ends with an ASCII character
    // other than a space (every other space ends in a byte of 0x80 or more).
    if (s.empty() || (uchar(s.front()) < 0x80 && !isAsciiSpace(s.front()) && uchar(s.back()) < 0x80 &&
                      !isAsciiSpace(s.back())))
        return s;
    while (const qsizetype n = leadingSpaceBytes(s))
        s.remove_prefix(n);
    while (const qsizetype n = trailingSpaceBytes(s))
        s.remove_suffix(n);
    return s;
}

bool endsWithIgnoringCase(std::string_view s, std::string_view lowerSuffix) {
    if (s.size() < lowerSuffix.size())
        return false;
    const std::string_view tail = s.substr(s.size() - lowerSuffix.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        if (asciiLower(tail[i]) != lowerSuffix[i])
            return false;
    }
    return true;
}

// The path of the address, as far as its last characters go: the text before any
// query or fragment, and nothing of the host when the address names one.
std::string_view pathOf(std::string_view url) {
    // A plain loop: find_first_of calls memchr over "?#" for every character of the address.
    const auto end = std::find_if(url.begin(), url.end(), [](char c) { return c == '?' || c == '#'; });
    std::string_view head = url.substr(0, size_t(end - url.begin()));
    const size_t scheme = head.find("://");
    if (scheme == std::string_view::npos)
        return head;
    const size_t slash = head.find('/', scheme + 3);
    return slash == std::string_view::npos ? std::string_view() : head.substr(slash);
}

bool isVideoOnDemand(std::string_view url) {
    const std::string_view path = pathOf(url);
    // Every extension is a dot and three or four letters.
    const size_t n = path.size();
    if (!(n >= 4 && path[n - 4] == '.') && !(n >= 5 && path[n - 5] == '.'))
        return false;
    return std::any_of(std::begin(videoExtensions), std::end(videoExtensions),
                       [&](std::string_view ext) { return endsWithIgnoringCase(path, ext); });
}

// The first value of each attribute, as the case-insensitive patterns
// name="([^"]*)" find them: every `="` is looked at in order, whatever precedes it.
struct Attributes {
    std::optional<std::string_view> logo, group, guideId;
    // Catch-up: rare in most playlists, looked for in the same pass.
    std::optional<std::string_view> catchup, catchupType, catchupSource, catchupDays, recordDays, timeshift,
        catchupCorrection;
    bool hasArchive() const {
        return catchup || catchupType || catchupSource || catchupDays || recordDays || timeshift ||
               catchupCorrection;
    }
};

bool nameEndsAt(std::string_view line, size_t end, std::string_view lowerName) {
    if (end < lowerName.size())
        return false;
    const std::string_view name = line.substr(end - lowerName.size(), lowerName.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (asciiLower(name[i]) != lowerName[i])
            return false;
    }
    return true;
}

// Calls `each` with the place of every '"' in the text, in order, while it returns true.
// Sixteen bytes are looked at a time: an entry line has a dozen quotes, and finding each
// with a call of its own took a twentieth of the parse.
template <typename Each> void forEachQuote(std::string_view text, Each each) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        for (auto found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quote))); found;
             found &= found - 1) {
            if (!each(i + size_t(__builtin_ctz(found))))
                return;
        }
    }
#endif
    for (; i < text.size(); ++i) {
        if (text[i] == '"' && !each(i))
            return;
    }
}

Attributes attributesOf(std::string_view line) {
    Attributes found;
    size_t opening = std::string_view::npos; // the quote of the `="` whose value is open
    forEachQuote(line, [&](size_t quote) {
        if (opening != std::string_view::npos) {
            const std::string_view value = line.substr(opening + 1, quote - opening - 1);
            const size_t nameEnd = opening - 1;
            const auto take = [&](std::optional<std::string_view>& field, std::string_view name) {
                if (!field && nameEndsAt(line, nameEnd, name))
                    field = value;
            };
            // The names mostly end in different letters: few are compared.
            switch (nameEnd > 0 ? asciiLower(line[nameEnd - 1]) : '\0') {
            case 'o':
                take(found.logo, "tvg-logo");
                break;
            case 'e':
                take(found.group, "group-title");
                take(found.catchupType, "catchup-type");
                take(found.catchupSource, "catchup-source");
                break;
            case 'd':
                take(found.guideId, "tvg-id");
                break;
            case 'p':
                take(found.catchup, "catchup");
                break;
            case 's':
                take(found.catchupDays, "catchup-days");
                break;
            case 'c':
                take(found.recordDays, "tvg-rec");
                break;
            case 't':
                take(found.timeshift, "timeshift");
                break;
            case 'n':
                take(found.catchupCorrection, "catchup-correction");
                break;
            }
        }
        // A quote that closes a value opens the next one when `=` comes before it, as
        // the patterns, which look at every `="` in order, would take it.
        opening = quote > 0 && line[quote - 1] == '=' ? quote : std::string_view::npos;
        return true;
    });
    return found;
}

int wholeNumberIn(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
}

// Hours, possibly with a fraction ("-1.5"), as seconds.
qint32 hoursAsSeconds(std::string_view text) {
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    bool ok = false;
    const double hours = bytes.trimmed().toDouble(&ok);
    // Kept in whole minutes (std::lround: "-1.5" is 90 minutes back).
    return ok && hours > -48 && hours < 48 ? qint32(std::lround(hours * 60)) * 60 : 0;
}

// The catch-up an entry's (or the header's) attributes give, over the defaults; `text`
// makes the source's QString.
template <typename Text>
ChannelArchive archiveOf(const Attributes& found, const ChannelArchive& defaults, Text text) {
    ChannelArchive archive = defaults;
    if (const auto& mode = found.catchup ? found.catchup : found.catchupType) {
        const QByteArray name(mode->data(), qsizetype(mode->size()));
        archive.mode = archiveModeFromName(QString::fromLatin1(name)).value_or(ArchiveMode::none);
    }
    if (found.catchupSource)
        archive.source = text(trimmed(*found.catchupSource));
    for (const auto& days : {found.catchupDays, found.recordDays, found.timeshift}) {
        if (days) {
            archive.days = qint16(std::clamp(wholeNumberIn(*days), 0, 365));
            break;
        }
    }
    if (found.catchupCorrection)
        archive.correctionSeconds = hoursAsSeconds(*found.catchupCorrection);
    return archive;
}

void appendHex(char16_t*& out, quint32 value) {
    static constexpr char digits[] = "0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4)
        *out++ = static_cast<char16_t>(digits[(value >> shift) & 0xF]);
}

// The most units writeStableId() writes: the prefix, "_", 16 digits, "_" and n.
qsizetype stableIdMaxLength(QStringView prefix) {
    return prefix.size() + 1 + 16 + 1 + 10;
}

// Writes the id from `out` on and returns its end.
char16_t* writeStableId(char16_t* out, QStringView prefix, quint64 hash, int n) {
    if (!prefix.isEmpty()) {
        std::memcpy(out, prefix.utf16(), 2 * size_t(prefix.size()));
        out += prefix.size();
        *out++ = u'_';
    }
    appendHex(out, quint32(hash >> 32));
    appendHex(out, quint32(hash));
    if (n > 1) {
        *out++ = u'_';
        char digits[16];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
        for (const char* d = digits; d < end; ++d)
            *out++ = static_cast<char16_t>(*d);
    }
    return out;
}

const QString& idPrefix(int prefix) {
    static const QString prefixes[] = {QStringLiteral("m3u_live"), QStringLiteral("m3u_vod"),
                                       QStringLiteral("m3u_ep")};
    return prefixes[prefix];
}

// The hash in an id that writeStableId() wrote with this prefix. Read by hand: a join
// reads the id of every entry of a later piece, and QString's conversion first makes
// a Latin-1 copy.
quint64 stableIdHashIn(QStringView id, QStringView prefix) {
    const char16_t* digits = id.utf16() + prefix.size() + 1;
    quint64 hash = 0;
    for (int i = 0; i < 16; ++i)
        hash = hash << 4 | quint64(digits[i] <= u'9' ? digits[i] - u'0' : digits[i] - u'a' + 10);
    return hash;
}

// The number in such an id: 1 when it has none.
int stableIdNumberIn(QStringView id, QStringView prefix) {
    const qsizetype numberAt = prefix.size() + 1 + 16 + 1;
    return id.size() > numberAt ? id.mid(numberAt).toInt() : 1;
}

} // namespace

quint64 stableIdHash(QStringView text) {
    StableIdHashing hashing;
    for (const QChar c : text)
        hashing.add(c.unicode());
    return hashing.value();
}

quint64 AddressHashing::hash(const QString& address) {
    const char16_t* units = reinterpret_cast<const char16_t*>(address.utf16());
    qsizetype folder = address.size();
    while (folder > 0 && units[folder - 1] != u'/')
        --folder;
    if (folder != _folderLength ||
        std::memcmp(units, _folderAddress.utf16(), sizeof(char16_t) * size_t(folder)) != 0) {
        _atFolderEnd = StableIdHashing();
        for (qsizetype i = 0; i < folder; ++i)
            _atFolderEnd.add(units[i]);
        _folderAddress = address;
        _folderLength = folder;
    }
    StableIdHashing hashing = _atFolderEnd;
    for (qsizetype i = folder; i < address.size(); ++i)
        hashing.add(units[i]);
    return hashing.value();
}

QString stableIdText(QStringView prefix, quint64 hash, int n) {
    QString result(stableIdMaxLength(prefix), Qt::Uninitialized);
    char16_t* begin = reinterpret_cast<char16_t*>(result.data());
    result.truncate(writeStableId(begin, prefix, hash, n) - begin);
    return result;
}

std::optional<M3uParser::EpisodeMatch> M3uParser::matchEpisode(std::string_view t) {
    // ^(.*?)[\s._\-]*[Ss](\d{1,2})\s*[Ee](\d{1,3})(?!\d): the lazy name takes the
    // shortest prefix after which the rest matches. The separator run cannot end in
    // "S", and the digit runs are bounded by what follows them, so each try from a
    // given name length has exactly one way to succeed.
    //
    // Every name length that ends inside a run of separators reaches the same first
    // character after the run, so it fails or succeeds as the start of the run does:
    // after a failed try the next one starts past that character. Each character is
    // then looked at a bounded number of times, however long its run.
    const size_t n = t.size();
    // Most titles are no episode's: a match needs an "S" with a digit after it, which is
    // looked for first, in one quick pass.
    const auto seasonAt = [&](size_t i) { return (t[i] == 'S' || t[i] == 's') && isAsciiDigit(t[i + 1]); };
    size_t first = 0;
    while (first + 1 < n && !seasonAt(first))
        ++first;
    if (first + 1 >= n)
        return std::nullopt;
    const auto isSeparator = [](char c) { return isAsciiSpace(c) || c == '.' || c == '_' || c == '-'; };
    for (size_t p = 0, q = 0; p < n; p = q + 1) {
        q = p;
        while (q < n && isSeparator(t[q]))
            ++q;
        if (q >= n || (t[q] != 'S' && t[q] != 's'))
            continue;
        const size_t d = q + 1;
        size_t seasonDigits = 0;
        while (d + seasonDigits < n && seasonDigits < 2 && isAsciiDigit(t[d + seasonDigits]))
            ++seasonDigits;
        if (seasonDigits == 0)
            continue;
        size_t e = d + seasonDigits;
        while (e < n && isAsciiSpace(t[e]))
            ++e;
        if (e >= n || (t[e] != 'E' && t[e] != 'e'))
            continue;
        const size_t f = e + 1;
        size_t episodeDigits = 0;
        while (f + episodeDigits < n && episodeDigits <= 3 && isAsciiDigit(t[f + episodeDigits]))
            ++episodeDigits;
        if (episodeDigits == 0 || episodeDigits > 3)
            continue;
        EpisodeMatch match;
        match.show = t.substr(0, p);
        for (size_t i = 0; i < seasonDigits; ++i)
            match.season = match.season * 10 + (t[d + i] - '0');
        for (size_t i = 0; i < episodeDigits; ++i)
            match.episode = match.episode * 10 + (t[f + i] - '0');
        return match;
    }
    return std::nullopt;
}

M3uParser::M3uParser(qint64 entryLimit, AddressOrigin origin) : _entryLimit(entryLimit), _origin(origin) {
    _carry.reserve(4096);
}

void M3uParser::reserveFor(qint64 inputBytes) {
    // Growing a list may copy it into fresh pages, which cost more than anything else here;
    // reserved room that is never written costs no memory, and finish() gives it back
    // without moving the records. Real playlists take 130 (bare) to 270 (provider) bytes
    // an entry, and either kind of list may hold nearly all of them.
    const qsizetype estimate =
        qsizetype(std::clamp<qint64>(inputBytes / bytesPerEntryEstimate, 0, _entryLimit));
    _channels.reserve(estimate);
    _movies.reserve(estimate);
    // The id counters, for a quarter of the entries each: growing one writes a whole new
    // table, and a table's pages cost memory only once a base is written in them.
    for (IdCounter& ids : _idCounts)
        ids.reserve(size_t(estimate / 4));
}

void M3uParser::feed(const char* data, qsizetype size) {
    std::string_view rest(data, size_t(size));
    while (!rest.empty() && !_tooManyEntries) {
        const size_t newline = rest.find('\n');
        if (newline == std::string_view::npos) {
            if (!_skippingLongLine) {
                if (_carry.size() + rest.size() > size_t(maxLineBytes)) {
                    _carry.clear();
                    _skippingLongLine = true;
                } else {
                    _carry.append(rest);
                }
            }
            keepPendingLine();
            return;
        }
        const std::string_view piece = rest.substr(0, newline);
        rest.remove_prefix(newline + 1);
        if (_skippingLongLine) {
            _skippingLongLine = false;
            continue;
        }
        if (_carry.empty()) {
            if (piece.size() <= size_t(maxLineBytes))
                handleLine(piece);
        } else {
            if (_carry.size() + piece.size() <= size_t(maxLineBytes)) {
                _carry.append(piece);
                handleLine(_carry);
                keepPendingLine();
            }
            _carry.clear();
        }
    }
    keepPendingLine();
}

void M3uParser::keepPendingLine() {
    if (_hasPending && _pendingInInput) {
        _pending.assign(_pendingInInputLine);
        _pendingInInput = false;
    }
}

void M3uParser::handleLine(std::string_view line) {
    if (_atStart) {
        _atStart = false;
        if (line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
    }
    line = trimmed(line);
    if (line.empty())
        return;
    if (line.substr(0, extInf.size()) == extInf) {
        _pendingInInputLine = line;
        _pendingInInput = true;
        _hasPending = true;
        return;
    }
    if (line[0] == '#') {
        constexpr std::string_view header = "#EXTM3U";
        if (line.substr(0, header.size()) == header)
            _archiveDefaults =
                archiveOf(attributesOf(line), ChannelArchive{}, [this](std::string_view bytes) {
                    return qsizetype(bytes.size()) <= maxTextBytes ? text(bytes) : QString();
                });
        return;
    }
    handleEntry(line);
}

const QString& M3uParser::groupFor(std::string_view bytes, StreamContentKind kind) {
    if (!_lastGroup || _lastGroupKey != bytes) {
        _lastGroupKey.assign(bytes);
        auto [it, inserted] = _groups.try_emplace(_lastGroupKey);
        if (inserted)
            it->second.name = bytes.empty() ? QStringLiteral("General") : shownText(bytes);
        _lastGroup = &it->second;
    }
    Group& group = *_lastGroup;
    const int k = int(kind);
    if (!group.listed[k]) {
        group.listed[k] = true;
        _categories[k].append(StreamCategory{group.name, group.name, kind});
        _categoryKeys[k].push_back(_lastGroupKey);
    }
    return group.name;
}

QString M3uParser::uniqueId(int prefix, quint64 hash) {
    const int n = _idCounts[prefix].increment(hash);
    const QString& start = idPrefix(prefix);
    return _texts.commit(writeStableId(_texts.reserve(stableIdMaxLength(start)), start, hash, n));
}

void M3uParser::handleEntry(std::string_view url) {
    // Entries that are dropped count too: the limit is on what the input holds.
    // With other pieces' parsers: what all of them published is at most what they read.
    constexpr qint64 batch = 4096;
    if (++_entryLines > _entryLimit || (_sharedEntryLines && _entryLines % batch == 0 &&
                                        _sharedEntryLines->fetch_add(batch) + batch > _entryLimit)) {
        _tooManyEntries = true; // nothing more is read
        return;
    }
    const std::string_view info = !_hasPending      ? std::string_view()
                                  : _pendingInInput ? _pendingInInputLine
                                                    : std::string_view(_pending);
    QString streamUrl = qsizetype(url.size()) <= maxTextBytes ? text(url) : QString();
    if (!isPlayableAddress(streamUrl, _origin)) {
        // As if the entry were not there: its #EXTINF line goes with it, its number is
        // not used. It is counted, so that the load can say so.
        _hasPending = false;
        ++_dropped;
        return;
    }

    const size_t comma = info.rfind(',');
    const bool untitled = comma == std::string_view::npos;
    const std::string_view titleBytes =
        untitled ? std::string_view() : boundedUtf8(trimmed(info.substr(comma + 1)));
    const bool vod = isVideoOnDemand(url);
    // Without a title the entry is "Stream N", which never names an episode.
    std::optional<EpisodeMatch> episode;
    if (vod && !untitled)
        episode = matchEpisode(titleBytes);
    const int prefix = episode ? episodePrefix : vod ? vodPrefix : livePrefix;
    // The id's place in the id counter is fetched from memory while the texts are made.
    const quint64 idHash = _addressHashing[prefix].hash(streamUrl);
    _idCounts[prefix].prefetch(idHash);

    QString title = untitled ? QStringLiteral("Stream ") + QString::number(_counter) : shownText(titleBytes);
    const Attributes attributes = attributesOf(info);
    QString logo = attributes.logo && qsizetype(attributes.logo->size()) <= maxTextBytes
                       ? pictureOrEmpty(text(trimmed(*attributes.logo)), _origin)
                       : QString();
    const std::string_view groupBytes =
        attributes.group ? boundedUtf8(trimmed(*attributes.group)) : std::string_view();
    QString id = uniqueId(prefix, idHash);

    if (episode) {
        const QString& group = groupFor(groupBytes, StreamContentKind::series);
        if (_lastSeriesGroup != &group || _lastSeriesShow != episode->show) {
            QString show = shownText(episode->show).trimmed();
            // An episode without a show's name is a series of its own, named by its title.
            const bool named = !show.isEmpty();
            if (!named)
                show = title;
            // Built to size: a copy of a text from the blocks grown by `+` would keep the
            // room the text had before it in its block (text_blocks.h).
            const QString key = group % QLatin1Char('|') % show.toLower();
            auto it = _seriesIndex.constFind(key);
            if (it == _seriesIndex.constEnd()) {
                it = _seriesIndex.insert(key, qsizetype(_series.size()));
                _series.push_back(SeriesBuild{key, show, group, logo, {}});
            }
            _lastSeries = size_t(*it);
            _lastSeriesGroup = named ? &group : nullptr;
            _lastSeriesShow.assign(episode->show);
        }
        SeriesBuild& series = _series[_lastSeries];
        SeriesEpisodeItem item{std::move(id),
                               episode->season,
                               episode->episode,
                               std::move(title),
                               std::move(streamUrl),
                               QString(),
                               {}};
        auto season = std::find_if(series.seasons.begin(), series.seasons.end(),
                                   [&](const SeasonBuild& s) { return s.season == episode->season; });
        if (season == series.seasons.end()) {
            series.seasons.push_back(SeasonBuild{episode->season, {}});
            season = series.seasons.end() - 1;
        }
        season->append(std::move(item));
    } else if (vod) {
        const QString& group = groupFor(groupBytes, StreamContentKind::movie);
        if (untitled)
            _untitled.push_back(Untitled{false, _movies.size(), _counter});
        _movies.append(VodMovieItem{std::move(id), std::move(title), std::move(logo), group, group,
                                    std::move(streamUrl), QString(), QString(), QString()});
    } else {
        const QString& group = groupFor(groupBytes, StreamContentKind::live);
        QString guideId = attributes.guideId ? text(boundedUtf8(trimmed(*attributes.guideId))) : QString();
        if (untitled)
            _untitled.push_back(Untitled{true, _channels.size(), _counter});
        ChannelArchive archive =
            attributes.hasArchive()
                ? archiveOf(attributes, _archiveDefaults,
                            [this](std::string_view bytes) {
                                return qsizetype(bytes.size()) <= maxTextBytes ? text(bytes) : QString();
                            })
                : _archiveDefaults;
        _channels.append(LiveChannelItem{std::move(id), std::move(title), std::move(logo), group, group,
                                         std::move(streamUrl), std::move(guideId), std::move(archive)});
    }
    _hasPending = false;
    ++_counter;
}

void M3uParser::SeasonBuild::append(SeriesEpisodeItem&& episode) {
    if (!episodes.isEmpty() && episode.episodeNum < episodes.end()[-1].episodeNum)
        inOrder = false;
    episodes.append(std::move(episode));
}

void M3uParser::SeasonBuild::append(SeasonBuild&& later) {
    if (!later.inOrder || (!episodes.isEmpty() && !later.episodes.isEmpty() &&
                           later.episodes.begin()->episodeNum < episodes.end()[-1].episodeNum))
        inOrder = false;
    episodes.append(std::move(later.episodes));
}

void M3uParser::endInput() {
    if (!_skippingLongLine && !_carry.empty() && !_tooManyEntries) {
        const std::string line = std::move(_carry);
        _carry.clear();
        handleLine(line);
        keepPendingLine();
    }
}

void M3uParser::append(M3uParser&& next) {
    next.endInput();
    _entryLines += next._entryLines;
    _dropped += next._dropped;
    if (next._tooManyEntries || _entryLines > _entryLimit)
        _tooManyEntries = true;
    if (_tooManyEntries)
        return; // finish() refuses the playlist

    // Numbers go on through the pieces: "Stream N" counts the entries kept before.
    const qint64 numbersBefore = _counter - 1;
    for (const Untitled& entry : next._untitled) {
        QString title = QStringLiteral("Stream ") + QString::number(entry.number + numbersBefore);
        if (entry.live)
            next._channels[entry.index].name = std::move(title);
        else
            next._movies[entry.index].name = std::move(title);
        _untitled.push_back(Untitled{entry.live,
                                     entry.index + (entry.live ? _channels.size() : _movies.size()),
                                     entry.number + numbersBefore});
    }
    _counter += next._counter - 1;

    // An address that an earlier piece gave an id to takes the next number of that id.
    for (int prefix = livePrefix; prefix <= episodePrefix; ++prefix) {
        const std::unordered_map<quint64, int> earlier =
            _idCounts[prefix].absorb(std::move(next._idCounts[prefix]));
        if (earlier.empty())
            continue;
        const QString& start = idPrefix(prefix);
        const auto renumber = [&](QString& id) {
            const quint64 hash = stableIdHashIn(id, start);
            if (const auto found = earlier.find(hash); found != earlier.end())
                id = stableIdText(start, hash, stableIdNumberIn(id, start) + found->second);
        };
        if (prefix == livePrefix) {
            for (LiveChannelItem& channel : next._channels)
                renumber(channel.streamId);
        } else if (prefix == vodPrefix) {
            for (VodMovieItem& movie : next._movies)
                renumber(movie.streamId);
        } else {
            for (SeriesBuild& series : next._series) {
                for (SeasonBuild& season : series.seasons) {
                    for (SeriesEpisodeItem& episode : season.episodes)
                        renumber(episode.id);
                }
            }
        }
    }

    // Categories keep the order in which their groups first appear, per kind.
    for (int k = 0; k < 3; ++k) {
        for (size_t i = 0; i < next._categoryKeys[k].size(); ++i) {
            const std::string& key = next._categoryKeys[k][i];
            auto [it, inserted] = _groups.try_emplace(key);
            Group& group = it->second;
            if (inserted)
                group.name = next._categories[k][qsizetype(i)].categoryName;
            if (!group.listed[k]) {
                group.listed[k] = true;
                _categories[k].append(StreamCategory{group.name, group.name, StreamContentKind(k)});
                _categoryKeys[k].push_back(key);
            }
        }
    }

    // A show keeps what its first episode gave it; its seasons and episodes follow on.
    for (SeriesBuild& build : next._series) {
        const auto found = _seriesIndex.constFind(build.key);
        if (found == _seriesIndex.constEnd()) {
            _seriesIndex.insert(build.key, qsizetype(_series.size()));
            _series.push_back(std::move(build));
            continue;
        }
        SeriesBuild& series = _series[size_t(*found)];
        for (SeasonBuild& season : build.seasons) {
            auto same = std::find_if(series.seasons.begin(), series.seasons.end(),
                                     [&](const SeasonBuild& s) { return s.season == season.season; });
            if (same == series.seasons.end())
                series.seasons.push_back(std::move(season));
            else
                same->append(std::move(season));
        }
    }
    next._series.clear();
    _lastSeriesGroup = nullptr; // the next episode of this parser, if any, looks its series up

    // A later piece never saw the header: its channels take the header's catch-up defaults
    // here, under what their own entries said.
    if (_archiveDefaults != ChannelArchive{}) {
        for (qsizetype i = 0; i < next._channels.size(); ++i) {
            ChannelArchive& archive = next._channels[i].archive;
            if (archive.mode == ArchiveMode::none)
                archive.mode = _archiveDefaults.mode;
            if (archive.source.isNull())
                archive.source = _archiveDefaults.source;
            if (archive.days == 0)
                archive.days = _archiveDefaults.days;
            if (archive.correctionSeconds == 0)
                archive.correctionSeconds = _archiveDefaults.correctionSeconds;
        }
    }
    _channels.append(std::move(next._channels));
    _movies.append(std::move(next._movies));
}

namespace {

bool byEpisodeNumber(const SeriesEpisodeItem& a, const SeriesEpisodeItem& b) {
    return a.episodeNum < b.episodeNum;
}

} // namespace

void M3uParser::tidySeasons() {
    for (SeriesBuild& build : _series) {
        for (SeasonBuild& season : build.seasons) {
            if (!season.inOrder)
                std::stable_sort(season.episodes.begin(), season.episodes.end(), byEpisodeNumber);
            season.inOrder = true;
            season.episodes.trim();
        }
    }
}

CatalogSnapshot M3uParser::finish() {
    endInput();
    if (_tooManyEntries)
        throw TransferError(
            QCoreApplication::translate("kivo::IptvClientService", "The playlist has more than %1 entries")
                .arg(_entryLimit));

    // The catalogue lives as long as its profile is active: the room reserved for entries
    // that never came, and what the lists' growth left spare, are given back now.
    CatalogSnapshot snapshot;
    snapshot.liveCategories = std::move(_categories[0]);
    snapshot.movieCategories = std::move(_categories[1]);
    snapshot.seriesCategories = std::move(_categories[2]);
    snapshot.liveChannels = _channels.take();
    snapshot.movies = _movies.take();
    snapshot.droppedEntries = _dropped;
    for (auto* categories : {&snapshot.liveCategories, &snapshot.movieCategories, &snapshot.seriesCategories})
        categories->squeeze();
    snapshot.series.reserve(qsizetype(_series.size()));
    // Playlists mostly list seasons and episodes in order already: checking is cheaper
    // than a stable sort, which moves every episode.
    const auto bySeason = [](const SeasonBuild& a, const SeasonBuild& b) { return a.season < b.season; };
    for (SeriesBuild& build : _series) {
        if (!std::is_sorted(build.seasons.cbegin(), build.seasons.cend(), bySeason))
            std::stable_sort(build.seasons.begin(), build.seasons.end(), bySeason);
        SeriesItem series;
        series.seriesId = QStringLiteral("m3u_series_") + stableIdText({}, stableIdHash(build.key));
        series.name = build.show;
        series.coverUrl = build.logo;
        series.categoryId = build.group;
        series.categoryName = build.group;
        for (SeasonBuild& season : build.seasons) {
            if (!season.inOrder)
                std::stable_sort(season.episodes.begin(), season.episodes.end(), byEpisodeNumber);
            series.seasons.insert(season.season, season.episodes.take());
        }
        snapshot.series.append(std::move(series));
    }
    _series.clear();
    _lastSeriesGroup = nullptr;
    return snapshot;
}

} // namespace kivo
