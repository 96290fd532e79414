#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace kivo {

// How a channel's past programmes are reached. `xtream`: the channel of an Xtream account
// with "tv_archive" 1; the others are the M3U "catchup" modes of the same names ("default"
// is `standard`, "fs" is `flussonicTs`).
enum class ArchiveMode : quint8 {
    none,
    xtream,
    standard,
    append,
    shift,
    flussonic,
    flussonicHls,
    flussonicTs,
    xc,
    vod
};

// The mode a playlist's "catchup" (or "catchup-type") value names, case aside; none for
// an unknown one.
std::optional<ArchiveMode> archiveModeFromName(QStringView name);

// What a channel's source says about its archive, as it says it: an M3U entry's (or its
// header's) attributes, or an Xtream stream's "tv_archive" and "tv_archive_duration".
// Small on purpose: every channel of a catalogue holds one, most of them empty.
struct ChannelArchive {
    // M3U "catchup-source": the address of a past programme, or the part appended to the
    // live address, with placeholders.
    QString source;
    // M3U "catchup-correction" (hours in the playlist): added to every time put into the address.
    qint32 correctionSeconds = 0;
    // How many days back programmes are kept: "tv_archive_duration", "catchup-days",
    // "tvg-rec" or "timeshift"; 0 when the source does not say.
    qint16 days = 0;
    ArchiveMode mode = ArchiveMode::none;

    // The days a playlist that names a mode but no days is taken to keep.
    static constexpr qint16 unstatedDays = 7;

    // The mode in effect: a playlist entry that gives only days has the mode its
    // catchup-source implies ("default" with a source, "shift" without); an Xtream channel
    // without days has no archive.
    ArchiveMode effectiveMode() const;
    bool exists() const { return effectiveMode() != ArchiveMode::none; }
    // How far back a programme may have started and still be in the archive.
    qint64 windowSeconds() const;

    bool operator==(const ChannelArchive&) const = default;
};

// A programme as the archive rules see it. Times are instants (any QDateTime zone).
struct ArchiveProgramme {
    QDateTime start;
    QDateTime stop;
    // XMLTV's "catchup-id", for the {catchup-id} placeholder.
    QString catchupId;
    // What the provider's own listing says ("has_archive"), when it says it.
    std::optional<bool> hasArchive;
};

// A programme plays from the archive when its channel keeps one, it has ended or is on now
// (then from its start), it started inside the archive window, and the provider's listing,
// if it has one, does not deny it.
bool isArchivePlayable(const ChannelArchive& archive, const ArchiveProgramme& programme,
                       const QDateTime& now);

} // namespace kivo
