#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// Where a middleware portal (a MAG set-top box portal) is asked, and how a device
// introduces itself to it. Pure: IptvClientService (iptv_client_service_portal.cpp) does
// the transfers, portal_answers reads what comes back.
namespace kivo::portal {

// The portal's root as typed: blanks trimmed, "http://" when no scheme, and a trailing
// "/c/" or "/c" (the set-top box's own page) dropped, as is a trailing "/".
// "host/stalker_portal/c/" gives "http://host/stalker_portal"; a bare host is its own root.
QString rootOf(const QString& typed);

// The API addresses to try, in order: root + "/portal.php", root + "/server/load.php",
// then the usual place on the same host, "/stalker_portal/server/load.php". Each once.
QStringList apiCandidates(const QString& typed);

// The MAC address as portals compare it: six pairs of hexadecimal digits in upper case,
// joined by ":" ("00:1a:79-12-34-56" gives "00:1A:79:12:34:56"). None when it is not one.
std::optional<QString> normalizedMac(const QString& typed);

// A MAC address of the form portals hand out to set-top boxes, for the add-account
// screen to start from.
inline constexpr const char* macPrefix = "00:1A:79:";

// Sent on every call: the device the portal expects (a MAG250 set-top box) and the
// cookie with its MAC, language and time zone; Authorization once there is a token.
using Headers = QList<QPair<QByteArray, QByteArray>>;
Headers deviceHeaders(const QString& mac, const QString& token);
// The system's time zone as portals take it ("Europe/Berlin"), "UTC" when unknown.
QByteArray timeZoneName();

// api + "?" + query + "&JsHttpRequest=1-xml".
QString call(const QString& api, const QString& query);

// A portal item's stream address is no address yet: the portal makes one, right before
// it plays, from the item's command (create_link). The catalogue keeps what that call
// needs in an address of its own, which the media engine refuses to play as it is.
struct LinkRequest {
    enum class Kind { live, vod } kind = Kind::live;
    QString cmd;
    // The episode of a series (vod only); 0 for a film.
    int series = 0;

    // "portal:itv?cmd=..." or "portal:vod?cmd=...[&series=N]"
    QString address() const;
    static std::optional<LinkRequest> of(const QString& address);
    // The query of its create_link call.
    QString createLinkQuery() const;
};

bool isLinkRequest(const QString& address);

} // namespace kivo::portal
