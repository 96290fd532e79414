#pragma once

#include "data/iptv_models.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Reading a middleware portal's answers: every one is {"js": ...}. Pure, for worker
// threads; IptvClientService (iptv_client_service_portal.cpp) does the transfers.
namespace kivo::portal {

// A portal that no longer takes the token answers this instead of JSON (HTTP 200).
bool authorizationFailed(const QByteArray& body);

// js.token of a handshake; none when the answer is no portal's.
std::optional<QString> handshakeToken(const QByteArray& body);

// Why get_profile refuses the account, in words, or none: no js.id ("This portal does
// not know the MAC address ..."), js.blocked "1", or js.status 1 or an end date
// (end_date, expire_billing_date) before `now`.
std::optional<QString> accountRefusal(const QByteArray& body, const QString& mac, const QDateTime& now);

// A category list (get_genres, vod get_categories): {id, title}; "*" ("All") is left out.
struct Genre {
    QString id;
    QString title;
};
QList<Genre> genresOf(const QByteArray& body);

struct LiveAnswer {
    QList<StreamCategory> categories;
    QList<LiveChannelItem> items;
    bool isList = false;
};
// get_all_channels (js.data) with its genres. A channel's guide key is its xmltv_id, or
// its own id when it has none (the portal's guide knows every channel by its id).
LiveAnswer assembleLive(const QByteArray& genres, const QByteArray& channels, const QString& api);

// One page of get_ordered_list: its films, and its series (is_series "1"), whose
// episodes are the numbers in "series", one season.
struct VodPage {
    qint64 totalItems = 0;
    qint64 maxPageItems = 0;
    QList<VodMovieItem> movies;
    QList<SeriesItem> series;
    bool isList = false;
};
VodPage vodPageOf(const QByteArray& body, const Genre& category, const QString& api);
// How many pages a category has, from its first page (never fewer than 1, and bounded:
// a portal's wrong total does not make a load ask forever).
int pageCount(const VodPage& first);

// js.cmd of create_link without the player name a portal puts in front ("ffmpeg ",
// "auto "); empty when there is none.
QString linkOf(const QByteArray& body);

// get_epg_info: js.data maps a channel id to its programmes (name, start_timestamp,
// stop_timestamp); they are filed under the channel's guide key (its epgChannelId), given
// here by channel id.
EpgGuide guideOf(const QByteArray& body, const QHash<QString, QString>& guideKeys);

} // namespace kivo::portal
