#pragma once

#include "base/property_signal.h"
#include "data/iptv_models.h"

#include <QObject>
#include <QProperty>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace kivo {

class Preferences;

// The stored profiles (newest save first) and the active one. The account operations
// that span the parts (add, switch, delete) are AppState's; choose is the one of its
// own, for headless tools that select an account without loading it.
class ProfileState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of AppState.")
    Q_PROPERTY(int count READ count NOTIFY profilesChanged)
    // Every profile as a map of what a screen may show (never the password).
    Q_PROPERTY(QVariantList list READ list NOTIFY profilesChanged)
    Q_PROPERTY(bool hasActive READ hasActive NOTIFY activeChanged)
    Q_PROPERTY(QVariantMap active READ activeMap NOTIFY activeChanged)
    Q_PROPERTY(QString activeId READ activeIdText NOTIFY activeChanged)
    Q_PROPERTY(QString activeName READ activeName NOTIFY activeChanged)
public:
    using QObject::QObject;

    const QList<IptvProfile>& profiles() const { return _profiles.value(); }
    const std::optional<IptvProfile>& active() const { return _active.value(); }
    std::optional<QString> activeId() const;
    std::optional<IptvProfile> profileById(const QString& id) const;

    void setProfiles(QList<IptvProfile> profiles) { _profiles = std::move(profiles); }
    void setActive(std::optional<IptvProfile> profile) { _active = std::move(profile); }
    // The store that remembers the active profile for the next start, and the profile
    // active for this run only (never remembered).
    void useStore(Preferences* store) { _store = store; }
    void useForThisRun(std::optional<QString> profileId) { _runOnlyId = std::move(profileId); }
    bool isForThisRunOnly(const QString& profileId) const { return _runOnlyId == profileId; }
    // Makes the profile active and remembers it; nothing loads. False when the choice
    // could not be written (the profile is active for this run only).
    bool choose(const IptvProfile& profile);

    int count() const { return static_cast<int>(_profiles.value().size()); }
    QVariantList list() const;
    bool hasActive() const { return _active.value().has_value(); }
    QVariantMap activeMap() const;
    QString activeIdText() const { return activeId().value_or(QString()); }
    QString activeName() const { return hasActive() ? _active.value()->name : QString(); }
    // What a screen may show of a profile: everything but the password.
    static QVariantMap publicMapOf(const IptvProfile& profile);

    QBindable<QList<IptvProfile>> bindableProfiles() { return &_profiles; }
    QBindable<std::optional<IptvProfile>> bindableActive() { return &_active; }

signals:
    void profilesChanged();
    void activeChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY(ProfileState, QList<IptvProfile>, _profiles)
    QPropertyNotifier _profilesSignal = signalOnChange(_profiles, this, &ProfileState::profilesChanged);
    Q_OBJECT_BINDABLE_PROPERTY(ProfileState, std::optional<IptvProfile>, _active)
    QPropertyNotifier _activeSignal = signalOnChange(_active, this, &ProfileState::activeChanged);
    Preferences* _store = nullptr;
    std::optional<QString> _runOnlyId;
};

} // namespace kivo
