#pragma once

#include "data/iptv_models.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

// JSON forms of the catalogue records for kivo-cli's --json output. Keys are the
// records' field names, enums their stored names, times ISO 8601 with the local offset.
namespace kivo::cli {

// How the addresses of a catalogue are printed: with what is secret masked (the default:
// output is often pasted elsewhere), or whole (--raw, to export a catalogue to another
// player). What is secret: see maskAddress(); `secrets` are the account's user name and
// password, or the credentials the playlist's own link carries.
class AddressShown {
public:
    static AddressShown masked(QStringList secrets) { return AddressShown(false, std::move(secrets)); }
    static AddressShown whole() { return AddressShown(true, {}); }
    // --raw prints whole, anything else masks.
    static AddressShown forArguments(bool raw, QStringList secrets) {
        return raw ? whole() : masked(std::move(secrets));
    }

    QString operator()(const QString& address) const;

private:
    AddressShown(bool whole, QStringList secrets) : _whole(whole), _secrets(std::move(secrets)) {}
    bool _whole;
    QStringList _secrets;
};

// "2024-03-01T18:30:00+01:00": local time with its offset written out (never "Z").
QString isoWithOffset(const QDateTime& time);

QJsonObject toJson(const StreamCategory& category);
QJsonObject toJson(const LiveChannelItem& channel, const AddressShown& shown);
QJsonObject toJson(const VodMovieItem& movie, const AddressShown& shown);
QJsonObject toJson(const SubtitleSource& source, const AddressShown& shown);
QJsonObject toJson(const SeriesEpisodeItem& episode, const AddressShown& shown);
// With "seasons" as a list of {"season": n, "episodes": [...]} in the map's order.
QJsonObject toJson(const SeriesItem& series, const AddressShown& shown);
QJsonObject toJson(const EpgProgramItem& programme);
// Guide channel id -> list of programmes.
QJsonObject toJson(const EpgGuide& guide);
QJsonObject toJson(const CatalogSnapshot& snapshot, const AddressShown& shown);

QJsonArray toJson(const QList<StreamCategory>& categories);
QJsonArray toJson(const QList<LiveChannelItem>& channels, const AddressShown& shown);
QJsonArray toJson(const QList<VodMovieItem>& movies, const AddressShown& shown);
QJsonArray toJson(const QList<SubtitleSource>& sources, const AddressShown& shown);
QJsonArray toJson(const QList<SeriesEpisodeItem>& episodes, const AddressShown& shown);
QJsonArray toJson(const QList<SeriesItem>& series, const AddressShown& shown);
QJsonArray toJson(const QList<EpgProgramItem>& programmes);

} // namespace kivo::cli
