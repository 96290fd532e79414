/*
 * Activates the built-in profile through AppState::useForThisRun, under an id that is the same in
 * every run.
 */
#include "app/demo_profile.h"

#include "state/app_state.h"

namespace kivo {

void prepareDemoProfile(AppState& state) {
    state.useForThisRun(IptvProfile{.id = QStringLiteral("kivo-demo"),
                                    .name = QStringLiteral("Kivo demo"),
                                    .type = PlaylistProfileType::demo});
}

} // namespace kivo
