#pragma once

namespace kivo {

class AppState;

// For "--demo": the built-in demo profile becomes the active one for this run only, so
// the player can be tried at once without an account. Nothing of it is stored: no
// profile row, no kept catalogue, and the user's own active account stays the one the
// next start opens. Call before the state's start-up.
void prepareDemoProfile(AppState& state);

} // namespace kivo
