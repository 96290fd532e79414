#include "data/provider_clock.h"

#include "data/json_reader.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>

namespace kivo {

namespace {

// A JSON number or a number written as text (servers send both).
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

std::optional<ProviderClock> ProviderClock::ofZone(const QString& zoneId) {
    const QByteArray id = zoneId.trimmed().toUtf8();
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id))
        return std::nullopt;
    const QTimeZone zone(id);
    if (!zone.isValid())
        return std::nullopt;
    return ProviderClock(zone);
}

ProviderClock ProviderClock::ofOffset(int offsetSeconds) {
    return offsetSeconds == 0 ? utc() : ProviderClock(QTimeZone(offsetSeconds));
}

std::optional<ProviderClock> ProviderClock::fromServerInfo(const QJsonObject& serverInfo) {
    if (const QJsonValue zone = serverInfo.value(QLatin1StringView("timezone")); zone.isString()) {
        if (std::optional<ProviderClock> named = ofZone(zone.toString()))
            return named;
    }
    const std::optional<qint64> timestamp = wholeNumber(serverInfo.value(QLatin1StringView("timestamp_now")));
    const QString wall = serverInfo.value(QLatin1StringView("time_now")).toString().trimmed();
    if (!timestamp || wall.isEmpty())
        return std::nullopt;
    // The wall clock read as if it were UTC: its distance from the true instant is the offset.
    QDateTime asUtc = QDateTime::fromString(wall, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!asUtc.isValid())
        return std::nullopt;
    asUtc.setTimeZone(QTimeZone::utc());
    const qint64 difference = asUtc.toSecsSinceEpoch() - *timestamp;
    constexpr qint64 quarterHour = 15 * 60;
    const qint64 rounded = qint64(std::llround(double(difference) / quarterHour)) * quarterHour;
    // Real zones lie between UTC-12 and UTC+14.
    if (rounded < -12 * 3600 || rounded > 14 * 3600)
        return std::nullopt;
    return ofOffset(int(rounded));
}

std::optional<ProviderClock> ProviderClock::fromAccountAnswer(const QByteArray& body) {
    const QJsonValue decoded = decodeJson(body);
    const QJsonValue info = decoded.toObject().value(QLatin1StringView("server_info"));
    if (!info.isObject())
        return std::nullopt;
    return fromServerInfo(info.toObject());
}

QString ProviderClock::text() const {
    const QByteArray id = _zone.id();
    if (id == "UTC" || !id.startsWith("UTC"))
        return QString::fromUtf8(id);
    // Qt writes whole hours as "UTC+03"; the stored form always has the minutes.
    const int offset = _zone.offsetFromUtc(QDateTime::currentDateTimeUtc());
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<ProviderClock> ProviderClock::fromText(const QString& text) {
    if (text == QLatin1StringView("UTC"))
        return utc();
    // "UTC+03:00", the id of a fixed offset: read here, since the zone database knows only
    // the usual ones.
    static const QRegularExpression offsetId(QStringLiteral("^UTC([+-])(\\d{2})(?::(\\d{2}))?$"));
    if (const QRegularExpressionMatch match = offsetId.match(text); match.hasMatch()) {
        const int seconds = match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60;
        return ofOffset(match.captured(1) == QLatin1StringView("-") ? -seconds : seconds);
    }
    return ofZone(text);
}

} // namespace kivo
