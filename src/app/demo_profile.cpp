/*
 * Reuses the first stored profile of the demo type, so repeated runs add no second one, and
 * selects it through the preferences.
 */
#include "app/demo_profile.h"

#include "state/local_cache_db.h"
#include "state/preferences.h"

#include <QDateTime>

namespace kivo {

void prepareDemoProfile() {
    LocalCacheDb db;
    db.init();
    std::optional<IptvProfile> demo;
    for (const IptvProfile& profile : db.loadProfiles()) {
        if (profile.type == PlaylistProfileType::demo) {
            demo = profile;
            break;
        }
    }
    if (!demo) {
        demo = IptvProfile{.id = QString::number(QDateTime::currentMSecsSinceEpoch()),
                           .name = QStringLiteral("Kivo demo"),
                           .type = PlaylistProfileType::demo};
        // Keeps what the database hands back, so the id selected below is the stored profile's.
        demo = db.addProfile(*demo);
    }
    // Comes last, so a database call that throws leaves the previous choice in place.
    Preferences().setText(Preferences::activeProfileKey, demo->id);
}

} // namespace kivo
