#pragma once

#include "data/iptv_models.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace kivo {

// The stored profiles (newest save first) and the active one. Changed only by
// AppState's operations; its signals fire when AppState notifies.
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

    const QList<IptvProfile>& profiles() const { return _profiles; }
    const std::optional<IptvProfile>& active() const { return _active; }
    std::optional<QString> activeId() const;
    std::optional<IptvProfile> profileById(const QString& id) const;

    void setProfiles(QList<IptvProfile> profiles);
    void setActive(std::optional<IptvProfile> profile);
    // Emits the signals of the changes made since the last call.
    void flush();

    int count() const { return static_cast<int>(_profiles.size()); }
    QVariantList list() const;
    bool hasActive() const { return _active.has_value(); }
    QVariantMap activeMap() const;
    QString activeIdText() const { return _active ? _active->id : QString(); }
    QString activeName() const { return _active ? _active->name : QString(); }
    // What a screen may show of a profile: everything but the password.
    static QVariantMap publicMapOf(const IptvProfile& profile);

signals:
    void profilesChanged();
    void activeChanged();

private:
    QList<IptvProfile> _profiles;
    std::optional<IptvProfile> _active;
    bool _profilesPending = false;
    bool _activePending = false;
};

} // namespace kivo
