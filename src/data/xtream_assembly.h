#pragma once

#include "data/iptv_models.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// Turning an Xtream Codes server's answers into catalogue records. Everything here is
// pure and runs on worker threads over the received bytes; IptvClientService
// (iptv_client_service_xtream.cpp) does the transfers.
namespace kivo::xtream {

// What every Xtream address is built from: the profile's normalised base address and
// its trimmed, URI-component-encoded user name and password.
struct AddressParts {
    QString base;
    QString user;
    QString pass;

    static AddressParts of(const IptvProfile& profile);
    // base + "/player_api.php?username=" + user + "&password=" + pass
    QString api() const;
    QString liveStream(const QString& streamId) const;
    QString movieStream(const QString& streamId, const QString& extension) const;
    QString episodeStream(const QString& episodeId, const QString& extension) const;
};

// One kind's part of the catalogue: its categories and its items, and whether the
// stream answer was a JSON list at all.
template <typename Item> struct KindAnswer {
    QList<StreamCategory> categories;
    QList<Item> items;
    bool isList = false;
};

// A missing answer (a failed request) is none.
KindAnswer<LiveChannelItem> assembleLive(std::optional<QByteArray> categories,
                                         std::optional<QByteArray> streams, AddressParts parts);
KindAnswer<VodMovieItem> assembleMovies(std::optional<QByteArray> categories,
                                        std::optional<QByteArray> streams, AddressParts parts);
KindAnswer<SeriesItem> assembleSeries(std::optional<QByteArray> categories, std::optional<QByteArray> streams,
                                      AddressParts parts);

// The account answer refuses the login: a JSON object whose "user_info" object has "auth" "0".
bool accountRefused(QByteArray body);

// The series with the seasons and plot of a get_series_info answer.
SeriesItem assembleSeriesDetails(QByteArray body, SeriesItem series, AddressParts parts);

// The subtitle files of a get_vod_info answer.
QList<SubtitleSource> vodSubtitles(QByteArray body, QString base);

// A category answer's categories, recording each id's name.
QList<StreamCategory> parseCategories(const QJsonValue& value, StreamContentKind kind,
                                      QHash<QString, QString>& names);
// The provider's subtitle files in a JSON value.
QList<SubtitleSource> extractSubtitles(const QJsonValue& value, const QString& base);

} // namespace kivo::xtream
