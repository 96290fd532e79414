#pragma once

#include "data/channel_archive.h"
#include "data/xtream_assembly.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// An Xtream server's own listing of a channel's programmes (get_simple_data_table), which
// says of each whether the archive holds it.
namespace kivo::xtream {

struct ArchiveListing {
    QString title;
    QDateTime start; // UTC
    QDateTime stop;  // UTC
    bool hasArchive = false;

    ArchiveProgramme programme() const { return {start, stop, {}, hasArchive}; }
    bool operator==(const ArchiveListing&) const = default;
};

// api() + "&action=get_simple_data_table&stream_id=" + the id.
QString archiveTableAddress(const AddressParts& parts, const QString& streamId);

// The "epg_listings" of the answer, in order of their start: times from
// "start_timestamp" and "stop_timestamp" (seconds since 1970, as numbers or texts), the
// title decoded from base64 where it is written so. Listings without both times are
// left out; an answer that is no such object has none.
QList<ArchiveListing> parseArchiveTable(const QByteArray& body);

} // namespace kivo::xtream
