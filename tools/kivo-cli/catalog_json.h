#pragma once

#include "data/iptv_models.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

// JSON forms of the catalogue records for kivo-cli's --json output. Keys are the
// records' field names, enums their stored names, times ISO 8601 with the local offset.
namespace kivo::cli {

// "2024-03-01T18:30:00+01:00": local time with its offset written out (never "Z").
QString isoWithOffset(const QDateTime& time);

QJsonObject toJson(const StreamCategory& category);
QJsonObject toJson(const LiveChannelItem& channel);
QJsonObject toJson(const VodMovieItem& movie);
QJsonObject toJson(const SubtitleSource& source);
QJsonObject toJson(const SeriesEpisodeItem& episode);
// With "seasons" as a list of {"season": n, "episodes": [...]} in the map's order.
QJsonObject toJson(const SeriesItem& series);
QJsonObject toJson(const EpgProgramItem& programme);
// Guide channel id -> list of programmes.
QJsonObject toJson(const EpgGuide& guide);
QJsonObject toJson(const CatalogSnapshot& snapshot);

QJsonArray toJson(const QList<StreamCategory>& categories);
QJsonArray toJson(const QList<LiveChannelItem>& channels);
QJsonArray toJson(const QList<VodMovieItem>& movies);
QJsonArray toJson(const QList<SubtitleSource>& sources);
QJsonArray toJson(const QList<SeriesEpisodeItem>& episodes);
QJsonArray toJson(const QList<SeriesItem>& series);
QJsonArray toJson(const QList<EpgProgramItem>& programmes);

} // namespace kivo::cli
