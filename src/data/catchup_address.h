#pragma once

#include "data/address_policy.h"
#include "data/channel_archive.h"
#include "data/iptv_models.h"
#include "data/provider_clock.h"
#include "data/xtream_assembly.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <array>
#include <optional>

// The addresses of past programmes: Xtream's four archive forms and the M3U catch-up
// modes with their placeholders. Pure: the caller gives the clock and "now".
namespace kivo {

// Extra time asked for around a programme (Settings; none by default, since many
// providers accept only a programme's own start).
struct ArchivePadding {
    int beforeSeconds = 0;
    int afterSeconds = 0;
};

// What an archive address asks for: from `start` to `stop`, and how far into the answer
// the player skips to reach the wanted second (addresses that name whole minutes start
// before it).
struct ArchiveSpan {
    QDateTime start;
    QDateTime stop;
    qint64 skipSeconds = 0;

    // The programme from `offsetSeconds` after its start (0: from its first second) to its
    // end, padded.
    static ArchiveSpan of(const ArchiveProgramme& programme, qint64 offsetSeconds = 0,
                          ArchivePadding padding = {});
    // The same span from the start's minute on, the seconds before the start skipped.
    ArchiveSpan onWholeMinutes() const;
    qint64 durationSeconds() const;
    // The length rounded up to whole minutes, at least one.
    qint64 durationMinutes() const;
};

// --- Xtream --------------------------------------------------------------------------

// The archive address forms of Xtream servers, in the order they are tried. Servers know
// some of them and answer the others with 404 or 500.
enum class XtreamArchiveForm : quint8 { timeshiftTs, timeshiftHls, timeshiftsTs, timeshiftPhp };
inline constexpr std::array<XtreamArchiveForm, 4> xtreamArchiveForms = {
    XtreamArchiveForm::timeshiftTs, XtreamArchiveForm::timeshiftHls, XtreamArchiveForm::timeshiftsTs,
    XtreamArchiveForm::timeshiftPhp};
// Stored forms: "timeshift-ts", "timeshift-hls", "timeshifts-ts", "timeshift-php".
QString xtreamArchiveFormName(XtreamArchiveForm form);
std::optional<XtreamArchiveForm> xtreamArchiveFormFromName(QStringView name);

// One form's address for a span on whole minutes; the start is written on the server's
// wall clock as "yyyy-MM-dd:HH-mm".
//   /timeshift/USER/PASS/MINUTES/START/ID.ts  (.m3u8 for timeshiftHls)
//   /timeshifts/USER/PASS/MINUTES/ID/START.ts
//   /streaming/timeshift.php?username=USER&password=PASS&stream=ID&start=START&duration=MINUTES
QString xtreamArchiveAddress(const xtream::AddressParts& parts, XtreamArchiveForm form,
                             const QString& streamId, const ArchiveSpan& span, const ProviderClock& clock);

// A form and its address, as tried in turn.
struct ArchiveCandidate {
    XtreamArchiveForm form = XtreamArchiveForm::timeshiftTs;
    QString address;
};
// Every form's address in the order they are tried, for the span on whole minutes: the
// form that worked last for the account first, then the others in their own order.
QList<ArchiveCandidate> xtreamArchiveCandidates(const xtream::AddressParts& parts, const QString& streamId,
                                                const ArchiveSpan& span, const ProviderClock& clock,
                                                std::optional<XtreamArchiveForm> remembered = std::nullopt);

// --- M3U -----------------------------------------------------------------------------

// The instants an M3U catch-up address is made of. `zone` is the wall clock of the date
// placeholders ({Y}, {H}, ${(b)FMT}, ${start-hour}, ...): playlists are written for the
// viewer's own clock, which catchup-correction shifts where the server's differs.
struct ArchiveTimes {
    QDateTime start;
    QDateTime stop;
    QDateTime now;
    QTimeZone zone = QTimeZone::systemTimeZone();
    QString catchupId;
};

// The template with every placeholder replaced; unknown ones stay as written.
//   {utc} ${start}            start, seconds since 1970 (UTC)
//   {utcend} ${end}           end, likewise
//   {lutc} ${now} ${timestamp}  now
//   {duration} {duration:X}   length in seconds, or in units of X seconds (rounded up)
//   ${offset} {offset:X}      seconds from the start to now, or in units of X seconds
//   {Y} {m} {d} {H} {M} {S}   the start's year, month, day, hour, minute, second
//   {utc:FMT} {utcend:FMT}    the start or end in UTC, FMT's letters Y m d H M S replaced
//   ${(b)FMT} ${(e)FMT}       the start or end as FMT (yyyy MM dd HH mm ss), ":UTC" after
//                             FMT for UTC
//   ${start-year} ${start-mon} ${start-day} ${start-hour} ${start-min} ${start-sec}, and
//   the same with end-
//   {catchup-id}              the programme's catch-up id
QString expandArchivePlaceholders(const QString& pattern, const ArchiveTimes& times);

// The address template of a channel's mode, before the placeholders: the channel's
// catchup-source or its live address turned into the mode's form. None when the mode
// cannot be built from what the channel gives (an "append" without a source, a flussonic
// mode on an address that is no flussonic one).
std::optional<QString> m3uArchivePattern(const LiveChannelItem& channel);

// The address of a past programme of an M3U channel, from `span.start` (the correction
// applied): none when the channel has no catch-up, its mode cannot be built, or the
// result is no address the engine may play from a playlist of this origin.
std::optional<QString> m3uArchiveAddress(const LiveChannelItem& channel, const ArchiveSpan& span,
                                         const QDateTime& now, const QString& catchupId = {},
                                         const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                         AddressOrigin origin = AddressOrigin::Remote);

// Whether seeking inside a programme needs a new address (the answer is a stream from the
// asked start on) rather than a seek in the answer (an HLS playlist of the whole programme).
bool archiveSeeksByAddress(ArchiveMode mode, std::optional<XtreamArchiveForm> form = std::nullopt);

} // namespace kivo
