/*
 * Holds the profile list and the active profile, and separates changing them from announcing the
 * change. A setter that sees a real difference stores it and raises a pending flag; flush later
 * turns the flags into signals. The map builders give QML its view of the same data.
 */
#include "state/profile_state.h"

namespace kivo {

std::optional<QString> ProfileState::activeId() const {
    return _active ? std::optional<QString>(_active->id) : std::nullopt;
}

std::optional<IptvProfile> ProfileState::profileById(const QString& id) const {
    for (const IptvProfile& profile : _profiles) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

void ProfileState::setProfiles(QList<IptvProfile> profiles) {
    // An equal list raises no flag, so reloading unchanged profiles causes no signal.
    if (profiles == _profiles)
        return;
    _profiles = std::move(profiles);
    _profilesPending = true;
}

void ProfileState::setActive(std::optional<IptvProfile> profile) {
    if (profile == _active)
        return;
    _active = std::move(profile);
    _activePending = true;
}

void ProfileState::flush() {
    // The flag is cleared before the signal goes out, so a change made by a connected slot stays
    // pending for the next flush.
    if (std::exchange(_profilesPending, false))
        emit profilesChanged();
    if (std::exchange(_activePending, false))
        emit activeChanged();
}

QVariantList ProfileState::list() const {
    QVariantList list;
    for (const IptvProfile& profile : _profiles)
        list.append(publicMapOf(profile));
    return list;
}

QVariantMap ProfileState::activeMap() const {
    return _active ? publicMapOf(*_active) : QVariantMap();
}

QVariantMap ProfileState::publicMapOf(const IptvProfile& profile) {
    // The fields are listed by hand: a field added to IptvProfile stays hidden from QML until it
    // is added here.
    return {{QStringLiteral("id"), profile.id},
            {QStringLiteral("name"), profile.name},
            {QStringLiteral("type"), playlistProfileTypeName(profile.type)},
            {QStringLiteral("serverUrl"), profile.serverUrl},
            {QStringLiteral("username"), profile.username},
            {QStringLiteral("m3uUrl"), profile.m3uUrl},
            {QStringLiteral("epgUrl"), profile.epgUrl}};
}

} // namespace kivo
