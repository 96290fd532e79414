#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace kivo {

// The time zone a provider's server keeps its archive in. Archive addresses name a
// programme's start in the server's own wall-clock time, which is neither the viewer's
// zone nor UTC in general: every place that builds one reads this value.
//
// It is a named zone ("Europe/Berlin", with its daylight-saving rules) when the server
// names one, else a fixed offset from UTC ("UTC+03:00"). Stored with the profile as that
// text (the zone's id).
class ProviderClock {
public:
    // UTC: what a server that tells nothing about its clock is taken to keep.
    ProviderClock() : _zone(QTimeZone::utc()) {}

    static ProviderClock utc() { return {}; }
    // A named zone; none when this computer's zone database does not know the name.
    static std::optional<ProviderClock> ofZone(const QString& zoneId);
    static ProviderClock ofOffset(int offsetSeconds);

    // The clock of an Xtream account answer's "server_info": its "timezone" when it names a
    // known zone, otherwise the offset between "time_now" (the server's wall clock, as
    // "yyyy-MM-dd HH:mm:ss") and "timestamp_now" (seconds since 1970, UTC), rounded to the
    // nearest quarter hour (the clocks are read a moment apart); none when it tells neither.
    static std::optional<ProviderClock> fromServerInfo(const QJsonObject& serverInfo);
    // The same from a whole account answer (the object holding "server_info").
    static std::optional<ProviderClock> fromAccountAnswer(const QByteArray& body);

    // The stored form, and back; an unknown or empty text is none.
    QString text() const;
    static std::optional<ProviderClock> fromText(const QString& text);

    // The instant as the server's wall clock shows it.
    QDateTime wallClock(const QDateTime& instant) const { return instant.toTimeZone(_zone); }
    // The instant on the server's wall clock, as QDateTime::toString() formats it.
    QString format(const QDateTime& instant, const QString& pattern) const {
        return wallClock(instant).toString(pattern);
    }

    bool operator==(const ProviderClock& other) const { return _zone.id() == other._zone.id(); }

private:
    explicit ProviderClock(QTimeZone zone) : _zone(std::move(zone)) {}
    QTimeZone _zone;
};

} // namespace kivo
