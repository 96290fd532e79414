#include "shown_profile.h"

#include "net/secrets.h"

namespace kivo::cli {

QJsonObject shownProfile(const IptvProfile& profile, bool active) {
    QJsonObject object = profile.toJson();
    object.insert(QStringLiteral("password"), profile.password.isEmpty() ? QString() : QStringLiteral("•••"));
    const QStringList secrets{profile.password, profile.password.trimmed()};
    for (const QString& key :
         {QStringLiteral("serverUrl"), QStringLiteral("m3uUrl"), QStringLiteral("epgUrl")}) {
        if (object.contains(key))
            object.insert(key, maskAddress(object.value(key).toString(), secrets));
    }
    // The MAC is a portal account's only key: its maker's part (the first three pairs) is
    // shown, the device's own part is not.
    if (!profile.macAddress.isEmpty())
        object.insert(QStringLiteral("macAddress"), profile.macAddress.left(9) + QStringLiteral("•••"));
    object.insert(QStringLiteral("active"), active);
    return object;
}

} // namespace kivo::cli
