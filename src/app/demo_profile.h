#pragma once

namespace kivo {

// For "--demo": stores the built-in demo profile when no demo profile is stored yet and
// makes it the active one, so the player can be tried at once without an account.
// Runs before start-up reads the database and preferences.
void prepareDemoProfile();

} // namespace kivo
