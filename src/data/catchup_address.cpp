/*
 * Builds the addresses of past programmes along two paths that both start from an ArchiveSpan. For
 * Xtream the span is widened to whole minutes and written into one address per form, in the order
 * they are to be tried. For M3U the channel's mode first becomes a template, whose placeholders
 * are then filled from the start, stop and "now" instants, and the finished address must pass the
 * address policy. An M3U address that cannot be built comes back as none. Nothing is kept between
 * calls except the compiled patterns.
 */
#include "data/catchup_address.h"

#include <QRegularExpression>
#include <QStringBuilder>
#include <algorithm>

namespace kivo {

namespace {

// Rounds up by integer division, which holds for values from 0 on, as the callers pass: 61 in
// units of 60 gives (61 + 59) / 60 = 2. A unit of 0 or less returns the value unchanged instead of
// dividing.
qint64 roundedUp(qint64 value, qint64 unit) {
    return unit <= 0 ? value : (value + unit - 1) / unit;
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// FMT of {utc:FMT}: the letters Y m d H M S stand for the parts, the rest is as written.
QString letterFormat(const QDateTime& at, QStringView format) {
    // Works letter by letter with no way to escape one, so "Y-m-d" becomes "2024-03-05" and a 'd'
    // inside a word is replaced too. Case matters: 'm' is the month, 'M' the minute.
    QString out;
    for (const QChar c : format) {
        switch (c.unicode()) {
        case 'Y':
            out += QString::number(at.date().year());
            break;
        case 'm':
            out += twoDigits(at.date().month());
            break;
        case 'd':
            out += twoDigits(at.date().day());
            break;
        case 'H':
            out += twoDigits(at.time().hour());
            break;
        case 'M':
            out += twoDigits(at.time().minute());
            break;
        case 'S':
            out += twoDigits(at.time().second());
            break;
        default:
            out += c;
        }
    }
    return out;
}

// ${start-year} and the like: one part of an instant on the wall clock.
std::optional<QString> namedPart(const QDateTime& at, QStringView part) {
    if (part == u"year")
        return QString::number(at.date().year());
    if (part == u"mon")
        return twoDigits(at.date().month());
    if (part == u"day")
        return twoDigits(at.date().day());
    if (part == u"hour")
        return twoDigits(at.time().hour());
    if (part == u"min")
        return twoDigits(at.time().minute());
    if (part == u"sec")
        return twoDigits(at.time().second());
    return std::nullopt;
}

// Zero, negative numbers and text that is no number give none, so the division by the unit in
// {offset:X} never meets a zero.
std::optional<qint64> unitOf(QStringView text) {
    bool ok = false;
    const qint64 unit = text.toLongLong(&ok);
    return ok && unit > 0 ? std::optional<qint64>(unit) : std::nullopt;
}

// The replacement of one placeholder, or none for one this product does not know.
std::optional<QString> replacement(const QRegularExpressionMatch& match, const ArchiveTimes& times) {
    const qint64 start = times.start.toSecsSinceEpoch();
    const qint64 stop = times.stop.toSecsSinceEpoch();
    const qint64 now = times.now.toSecsSinceEpoch();
    // Both lengths stop at 0: a stop before the start, or a start still ahead of "now", must not
    // put a minus sign into an address.
    const qint64 duration = std::max<qint64>(0, stop - start);
    const qint64 offset = std::max<qint64>(0, now - start);
    // Which group captured tells which kind of placeholder matched: 1 to 3 belong to ${(b)FMT}, 4
    // to ${name}, 5 and 6 to {name:ARG}.
    if (match.hasCaptured(1)) { // ${(b)FMT} ${(e)FMT}, optionally :UTC
        const QDateTime& at = match.capturedView(1) == u"b" ? times.start : times.stop;
        const bool utc = match.hasCaptured(3);
        return (utc ? at.toUTC() : at.toTimeZone(times.zone)).toString(match.captured(2));
    }
    if (match.hasCaptured(4)) { // ${name}
        const QStringView name = match.capturedView(4);
        if (name == u"start")
            return QString::number(start);
        if (name == u"end")
            return QString::number(stop);
        if (name == u"now" || name == u"timestamp")
            return QString::number(now);
        if (name == u"offset")
            return QString::number(offset);
        if (name.startsWith(u"start-"))
            return namedPart(times.start.toTimeZone(times.zone), name.mid(6));
        if (name.startsWith(u"end-"))
            return namedPart(times.stop.toTimeZone(times.zone), name.mid(4));
        return std::nullopt;
    }
    // {name} or {name:ARG}
    const QStringView name = match.capturedView(5);
    // Asked of the match and not of the text's length, because "{utc:}" has an argument that is
    // merely empty: it is replaced by nothing, while "{utc}" gives the seconds.
    const bool hasArgument = match.hasCaptured(6);
    const QStringView argument = match.capturedView(6);
    const QDateTime local = times.start.toTimeZone(times.zone);
    if (!hasArgument) {
        if (name == u"utc")
            return QString::number(start);
        if (name == u"utcend")
            return QString::number(stop);
        if (name == u"lutc")
            return QString::number(now);
        if (name == u"duration")
            return QString::number(duration);
        if (name == u"offset")
            return QString::number(offset);
        if (name == u"catchup-id")
            return times.catchupId;
        // The placeholder's own name serves as a one-letter format, so {H} and the H in {utc:H}
        // share their code; only the clock differs, the given zone here and UTC there.
        if (name.size() == 1 && QStringView(u"YmdHMS").contains(name[0]))
            return letterFormat(local, name);
        return std::nullopt;
    }
    if (name == u"utc")
        return letterFormat(times.start.toUTC(), argument);
    if (name == u"utcend")
        return letterFormat(times.stop.toUTC(), argument);
    if (name == u"duration") {
        if (const std::optional<qint64> unit = unitOf(argument))
            return QString::number(roundedUp(duration, *unit));
    }
    // Rounded down, unlike the duration: 119 seconds in units of 60 give 1. A unit that unitOf()
    // refuses falls through, and the placeholder stays as written.
    if (name == u"offset") {
        if (const std::optional<qint64> unit = unitOf(argument))
            return QString::number(offset / *unit);
    }
    return std::nullopt;
}

// The live address of a flussonic server: its host, the stream's path, the file name and
// whether it is the MPEG-TS or the HLS one, and the query.
struct FlussonicAddress {
    QString host;
    QString stream;
    QString file;
    bool hls = false;
    QString query;
};

std::optional<FlussonicAddress> flussonicAddressOf(const QString& address) {
    static const QRegularExpression pattern(
        QStringLiteral("^(https?://[^/]+)/(.*)/([^/?]*?)(mpegts|\\.m3u8)(\\?.*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(address);
    if (!match.hasMatch())
        return std::nullopt;
    return FlussonicAddress{match.captured(1), match.captured(2), match.captured(3),
                            match.capturedView(4).compare(u"mpegts", Qt::CaseInsensitive) != 0,
                            match.captured(5)};
}

// The live address of an Xtream server as its playlists write it:
// HOST[/live]/USER/PASS/ID[.ts|.m3u8].
std::optional<QString> xcPatternOf(const QString& address) {
    static const QRegularExpression pattern(
        QStringLiteral("^(https?://[^/]+)/(?:live/)?([^/]+)/([^/]+)/([0-9]+)(?:\\.(ts|m3u8))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(address);
    if (!match.hasMatch())
        return std::nullopt;
    const QString extension = match.captured(5).isEmpty() ? QStringLiteral("ts") : match.captured(5);
    return match.captured(1) % u"/timeshift/" % match.captured(2) % u'/' % match.captured(3) %
           u"/{duration:60}/{Y}-{m}-{d}:{H}-{M}/" % match.captured(4) % u'.' % extension;
}

} // namespace

ArchiveSpan ArchiveSpan::of(const ArchiveProgramme& programme, qint64 offsetSeconds, ArchivePadding padding) {
    ArchiveSpan span;
    const qint64 length = std::max<qint64>(0, programme.start.secsTo(programme.stop));
    // An offset beyond the programme is held at its end, and a negative one counts as 0.
    const qint64 from = std::clamp<qint64>(offsetSeconds, 0, length);
    // Padding before applies only when playing from the beginning. With 120 seconds of it, a
    // programme at 20:00 is asked from 19:58, but an offset of 600 asks from exactly 20:10, where
    // the viewer wants to be.
    span.start = programme.start.addSecs(from - (from == 0 ? padding.beforeSeconds : 0));
    span.stop = programme.stop.addSecs(padding.afterSeconds);
    return span;
}

ArchiveSpan ArchiveSpan::onWholeMinutes() const {
    ArchiveSpan span = *this;
    const qint64 seconds = start.toSecsSinceEpoch();
    // In C++ the remainder of a negative number is negative, so a start before 1970 needs the
    // second step: -30 gives -30, then 30. A start at 20:00:25 gives 25, moves to 20:00:00 and
    // adds 25 to the skip.
    const qint64 intoMinute = ((seconds % 60) + 60) % 60;
    span.start = start.addSecs(-intoMinute);
    span.skipSeconds = skipSeconds + intoMinute;
    return span;
}

qint64 ArchiveSpan::durationSeconds() const {
    return std::max<qint64>(0, start.secsTo(stop));
}

qint64 ArchiveSpan::durationMinutes() const {
    // A span of 3601 seconds gives 61, so the last second is still covered; an empty one gives 1,
    // never a request for 0 minutes.
    return std::max<qint64>(1, roundedUp(durationSeconds(), 60));
}

QString xtreamArchiveFormName(XtreamArchiveForm form) {
    switch (form) {
    case XtreamArchiveForm::timeshiftTs:
        return QStringLiteral("timeshift-ts");
    case XtreamArchiveForm::timeshiftHls:
        return QStringLiteral("timeshift-hls");
    case XtreamArchiveForm::timeshiftsTs:
        return QStringLiteral("timeshifts-ts");
    case XtreamArchiveForm::timeshiftPhp:
        return QStringLiteral("timeshift-php");
    }
    return {};
}

std::optional<XtreamArchiveForm> xtreamArchiveFormFromName(QStringView name) {
    // Searches through xtreamArchiveFormName(), so the two directions cannot drift apart. A new
    // form must also be in xtreamArchiveForms to be found here. The comparison is case-sensitive.
    for (const XtreamArchiveForm form : xtreamArchiveForms) {
        if (xtreamArchiveFormName(form) == name)
            return form;
    }
    return std::nullopt;
}

QString xtreamArchiveAddress(const xtream::AddressParts& parts, XtreamArchiveForm form,
                             const QString& streamId, const ArchiveSpan& span, const ProviderClock& clock) {
    // The format has no seconds, so those of span.start are lost here. Callers pass a span from
    // onWholeMinutes() and have the player skip its skipSeconds.
    const QString start = clock.format(span.start, QStringLiteral("yyyy-MM-dd:HH-mm"));
    const QString minutes = QString::number(span.durationMinutes());
    switch (form) {
    case XtreamArchiveForm::timeshiftTs:
    case XtreamArchiveForm::timeshiftHls:
        return parts.base % u"/timeshift/" % parts.user % u'/' % parts.pass % u'/' % minutes % u'/' % start %
               u'/' % streamId % (form == XtreamArchiveForm::timeshiftTs ? u".ts" : u".m3u8");
    case XtreamArchiveForm::timeshiftsTs:
        return parts.base % u"/timeshifts/" % parts.user % u'/' % parts.pass % u'/' % minutes % u'/' %
               streamId % u'/' % start % u".ts";
    case XtreamArchiveForm::timeshiftPhp:
        return parts.base % u"/streaming/timeshift.php?username=" % parts.user % u"&password=" % parts.pass %
               u"&stream=" % streamId % u"&start=" % start % u"&duration=" % minutes;
    }
    return {};
}

QList<ArchiveCandidate> xtreamArchiveCandidates(const xtream::AddressParts& parts, const QString& streamId,
                                                const ArchiveSpan& span, const ProviderClock& clock,
                                                std::optional<XtreamArchiveForm> remembered) {
    QList<ArchiveCandidate> candidates;
    // Must come before the minutes are counted. From 20:00:25 to 21:00:10 is 3585 seconds, or 60
    // minutes, which counted from 20:00 would miss the last 10 seconds; from 20:00:00 it is 3610
    // seconds, or 61 minutes.
    const ArchiveSpan minutes = span.onWholeMinutes();
    if (remembered)
        candidates.append({*remembered, xtreamArchiveAddress(parts, *remembered, streamId, minutes, clock)});
    for (const XtreamArchiveForm form : xtreamArchiveForms) {
        // With nothing remembered this holds for every form; otherwise it leaves out the one
        // already put first, so no address is asked twice.
        if (form != remembered)
            candidates.append({form, xtreamArchiveAddress(parts, form, streamId, minutes, clock)});
    }
    return candidates;
}

QString expandArchivePlaceholders(const QString& pattern, const ArchiveTimes& times) {
    static const QRegularExpression placeholder(QStringLiteral(
        "\\$\\{\\(([be])\\)([^}]*?)(:UTC)?\\}|\\$\\{([a-z-]+)\\}|\\{([A-Za-z-]+)(?::([^}]*))?\\}"));
    QString out;
    out.reserve(pattern.size() + 32);
    // End of the last replaced placeholder in the pattern. An unknown one does not move it, so its
    // text is copied along with what follows. Inserted values are not searched again: braces in a
    // catch-up id stay as they are.
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(pattern); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const std::optional<QString> value = replacement(match, times);
        if (!value)
            continue;
        out += QStringView(pattern).mid(done, match.capturedStart() - done);
        out += *value;
        done = match.capturedEnd();
    }
    out += QStringView(pattern).mid(done);
    return out;
}

std::optional<QString> m3uArchivePattern(const LiveChannelItem& channel) {
    const ChannelArchive& archive = channel.archive;
    const QString& live = channel.streamUrl;
    switch (archive.effectiveMode()) {
    case ArchiveMode::none:
    case ArchiveMode::xtream:
        return std::nullopt;
    case ArchiveMode::standard:
    case ArchiveMode::vod:
        return archive.source.isEmpty() ? live : archive.source;
    case ArchiveMode::append:
        if (archive.source.isEmpty())
            return std::nullopt;
        // Joined without a separator, so the source has to bring its own '?' or '&'.
        return live + archive.source;
    case ArchiveMode::shift:
        return live % (live.contains(u'?') ? u'&' : u'?') % u"utc={utc}&lutc={lutc}";
    case ArchiveMode::flussonic:
    case ArchiveMode::flussonicHls:
    case ArchiveMode::flussonicTs: {
        const std::optional<FlussonicAddress> parts = flussonicAddressOf(live);
        if (!parts)
            return archive.source.isEmpty() ? std::nullopt : std::optional<QString>(archive.source);
        // The two explicit modes decide by themselves; the plain one follows the kind of the live
        // address.
        const bool hls = archive.effectiveMode() == ArchiveMode::flussonicHls ||
                         (archive.effectiveMode() == ArchiveMode::flussonic && parts->hls);
        if (!hls)
            return parts->host % u'/' % parts->stream % u"/timeshift_abs-{utc}.ts" % parts->query;
        // Only an HLS live address names a playlist to keep: "news/mono.m3u8" becomes
        // "news/mono-{utc}-{duration}.m3u8", while "news/mpegts" asked as HLS uses "index".
        const QString file = parts->hls && !parts->file.isEmpty() ? parts->file : QStringLiteral("index");
        return parts->host % u'/' % parts->stream % u'/' % file % u"-{utc}-{duration}.m3u8" % parts->query;
    }
    case ArchiveMode::xc:
        // Here the live address goes first and the channel's source is only the fallback, the
        // reverse of the standard mode.
        if (std::optional<QString> pattern = xcPatternOf(live))
            return pattern;
        return archive.source.isEmpty() ? std::nullopt : std::optional<QString>(archive.source);
    }
    return std::nullopt;
}

std::optional<QString> m3uArchiveAddress(const LiveChannelItem& channel, const ArchiveSpan& span,
                                         const QDateTime& now, const QString& catchupId,
                                         const QTimeZone& zone, AddressOrigin origin) {
    const std::optional<QString> pattern = m3uArchivePattern(channel);
    if (!pattern)
        return std::nullopt;
    const qint32 correction = channel.archive.correctionSeconds;
    // Start and stop move together, so the duration stays the same, while "now" does not move: a
    // correction of 3600 makes the offset from start to now an hour shorter.
    const ArchiveTimes times{span.start.addSecs(correction), span.stop.addSecs(correction), now, zone,
                             catchupId};
    QString address = expandArchivePlaceholders(*pattern, times);
    // Checked after expansion, on the very text that is handed out, since the template may come
    // whole from the playlist's own source.
    if (!isPlayableAddress(address, origin))
        return std::nullopt;
    return address;
}

bool archiveSeeksByAddress(ArchiveMode mode, std::optional<XtreamArchiveForm> form) {
    switch (mode) {
    case ArchiveMode::xtream:
        // An unknown form also counts as seeking by address, because an empty optional differs
        // from every form.
        return form != XtreamArchiveForm::timeshiftHls;
    case ArchiveMode::flussonicHls:
    case ArchiveMode::vod:
        return false;
    default:
        return true;
    }
}

} // namespace kivo
