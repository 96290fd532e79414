#include "data/portal_address.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

namespace kivo::portal {

namespace {

const QString linkScheme = QStringLiteral("portal:");

QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString rootOf(const QString& typed) {
    QString root = typed.trimmed();
    if (root.isEmpty())
        return root;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!scheme.match(root).hasMatch())
        root.prepend(QStringLiteral("http://"));
    if (root.endsWith(QLatin1String("/c/")))
        root.chop(3);
    else if (root.endsWith(QLatin1String("/c")))
        root.chop(2);
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QStringList apiCandidates(const QString& typed) {
    const QString root = rootOf(typed);
    if (root.isEmpty())
        return {};
    QStringList candidates{root + QStringLiteral("/portal.php"), root + QStringLiteral("/server/load.php")};
    const QUrl url(root);
    if (url.isValid() && !url.host().isEmpty()) {
        const QString origin =
            url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                .toString();
        const QString usual = origin + QStringLiteral("/stalker_portal/server/load.php");
        if (!candidates.contains(usual))
            candidates.append(usual);
    }
    return candidates;
}

std::optional<QString> normalizedMac(const QString& typed) {
    static const QRegularExpression mac(
        QStringLiteral("^([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]"
                       "([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})$"));
    const QRegularExpressionMatch match = mac.match(typed.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QStringList pairs;
    for (int i = 1; i <= 6; ++i)
        pairs.append(match.captured(i).toUpper());
    return pairs.join(QLatin1Char(':'));
}

QByteArray timeZoneName() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // A cookie value takes no blanks nor separators; a zone id never has them, an odd
    // system setting might.
    static const QRegularExpression zone(QStringLiteral("^[A-Za-z0-9_+/-]+$"));
    if (id.isEmpty() || !zone.match(QString::fromLatin1(id)).hasMatch())
        return "UTC";
    return id;
}

Headers deviceHeaders(const QString& mac, const QString& token) {
    Headers headers{
        {"User-Agent", "Mozilla/5.0 (QtEmbedded; U; Linux; C) AppleWebKit/533.3 (KHTML, like Gecko) MAG200 "
                       "stbapp ver: 2 rev: 250 Safari/533.3"},
        {"X-User-Agent", "Model: MAG250; Link: WiFi"},
        {"Cookie", "mac=" + mac.toLatin1() + "; stb_lang=en; timezone=" + timeZoneName()},
    };
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toLatin1()});
    return headers;
}

QString call(const QString& api, const QString& query) {
    return api + QLatin1Char('?') + query + QStringLiteral("&JsHttpRequest=1-xml");
}

QString LinkRequest::address() const {
    QString address = linkScheme + (kind == Kind::live ? QStringLiteral("itv") : QStringLiteral("vod")) +
                      QStringLiteral("?cmd=") + encoded(cmd);
    if (series > 0)
        address += QStringLiteral("&series=") + QString::number(series);
    return address;
}

std::optional<LinkRequest> LinkRequest::of(const QString& address) {
    if (!address.startsWith(linkScheme))
        return std::nullopt;
    const QStringView rest = QStringView(address).mid(linkScheme.size());
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question < 0)
        return std::nullopt;
    LinkRequest request;
    const QStringView kind = rest.left(question);
    if (kind == QLatin1String("itv"))
        request.kind = Kind::live;
    else if (kind == QLatin1String("vod"))
        request.kind = Kind::vod;
    else
        return std::nullopt;
    const QUrlQuery query(rest.mid(question + 1).toString());
    request.cmd = query.queryItemValue(QStringLiteral("cmd"), QUrl::FullyDecoded);
    request.series = query.queryItemValue(QStringLiteral("series")).toInt();
    if (request.cmd.isEmpty())
        return std::nullopt;
    return request;
}

QString LinkRequest::createLinkQuery() const {
    QString query = (kind == Kind::live ? QStringLiteral("type=itv") : QStringLiteral("type=vod")) +
                    QStringLiteral("&action=create_link&cmd=") + encoded(cmd);
    if (series > 0)
        query += QStringLiteral("&series=") + QString::number(series);
    return query;
}

bool isLinkRequest(const QString& address) {
    return address.startsWith(linkScheme);
}

} // namespace kivo::portal
