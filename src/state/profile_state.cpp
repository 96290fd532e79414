/*
 * Answers lookups on the stored profiles and the active one, and turns them into maps for QML.
 * Both live in bindable properties, so replacing either is what triggers its signal. The maps are
 * built afresh on each call and hold copies.
 */
#include "state/profile_state.h"

#include "state/preferences.h"

namespace kivo {

std::optional<QString> ProfileState::activeId() const {
    const std::optional<IptvProfile>& active = _active.value();
    return active ? std::optional<QString>(active->id) : std::nullopt;
}

std::optional<IptvProfile> ProfileState::profileById(const QString& id) const {
    for (const IptvProfile& profile : _profiles.value()) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

bool ProfileState::choose(const IptvProfile& profile) {
    // Comes before the write, so the profile is active even when choose returns false.
    setActive(profile);
    if (isForThisRunOnly(profile.id))
        return true; // the next start opens the account chosen before
    // Having no store counts as success; false means only that a write was tried and failed.
    return !_store || _store->setText(Preferences::activeProfileKey, profile.id);
}

QVariantList ProfileState::list() const {
    QVariantList list;
    for (const IptvProfile& profile : _profiles.value())
        list.append(publicMapOf(profile));
    return list;
}

QVariantMap ProfileState::activeMap() const {
    const std::optional<IptvProfile>& active = _active.value();
    return active ? publicMapOf(*active) : QVariantMap();
}

// Fields are listed by hand, so a new profile field stays hidden from screens until it is added
// here.
QVariantMap ProfileState::publicMapOf(const IptvProfile& profile) {
    return {{QStringLiteral("id"), profile.id},
            {QStringLiteral("name"), profile.name},
            {QStringLiteral("type"), playlistProfileTypeName(profile.type)},
            {QStringLiteral("serverUrl"), profile.serverUrl},
            {QStringLiteral("username"), profile.username},
            {QStringLiteral("m3uUrl"), profile.m3uUrl},
            {QStringLiteral("epgUrl"), profile.epgUrl}};
}

} // namespace kivo
