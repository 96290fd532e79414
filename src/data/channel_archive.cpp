/*
 * Turns a playlist's mode name into an ArchiveMode and decides whether a programme can be played
 * from a channel's archive. isArchivePlayable() first asks exists(), which rests on
 * effectiveMode(), and only then measures the programme's start against windowSeconds(). Nothing
 * here keeps state or reads a clock: the caller passes the present moment.
 */
#include "data/channel_archive.h"

#include <iterator>

namespace kivo {

std::optional<ArchiveMode> archiveModeFromName(QStringView name) {
    struct Named {
        QLatin1StringView name;
        ArchiveMode mode;
    };
    // There is no row for `xtream`, so no playlist value can select it.
    static constexpr Named names[] = {
        {QLatin1StringView("default"), ArchiveMode::standard},
        {QLatin1StringView("append"), ArchiveMode::append},
        {QLatin1StringView("shift"), ArchiveMode::shift},
        {QLatin1StringView("flussonic"), ArchiveMode::flussonic},
        {QLatin1StringView("flussonic-hls"), ArchiveMode::flussonicHls},
        {QLatin1StringView("flussonic-ts"), ArchiveMode::flussonicTs},
        {QLatin1StringView("fs"), ArchiveMode::flussonicTs},
        {QLatin1StringView("xc"), ArchiveMode::xc},
        {QLatin1StringView("vod"), ArchiveMode::vod},
    };
    const QStringView trimmed = name.trimmed();
    for (const Named& named : names) {
        if (trimmed.compare(named.name, Qt::CaseInsensitive) == 0)
            return named.mode;
    }
    return std::nullopt;
}

ArchiveMode ChannelArchive::effectiveMode() const {
    // Comes before the test for a stated mode, which would give an Xtream channel with 0 days an
    // archive.
    if (mode == ArchiveMode::xtream)
        return days > 0 ? mode : ArchiveMode::none;
    if (mode != ArchiveMode::none)
        return mode;
    if (days > 0)
        return source.isEmpty() ? ArchiveMode::shift : ArchiveMode::standard;
    return ArchiveMode::none;
}

qint64 ChannelArchive::windowSeconds() const {
    // Widened before multiplying: 32767 days are 2,831,068,800 seconds, too many for a signed
    // 32-bit int.
    return qint64(days > 0 ? days : unstatedDays) * 24 * 3600;
}

bool isArchivePlayable(const ChannelArchive& archive, const ArchiveProgramme& programme,
                       const QDateTime& now) {
    // An unset hasArchive does not equal false, so only an explicit denial counts.
    if (!archive.exists() || !programme.start.isValid() || programme.hasArchive == false)
        return false;
    const qint64 start = programme.start.toSecsSinceEpoch();
    const qint64 at = now.toSecsSinceEpoch();
    return start <= at && start >= at - archive.windowSeconds();
}

} // namespace kivo
