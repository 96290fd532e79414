#pragma once

#include "kivo_version.h"

#include <QString>

namespace kivo::settings {

// Internet endpoints of the build. Each has a real default and an environment
// variable that overrides it (tests point them at local servers).
QString remoteConfigUrl();    // KIVO_REMOTE_CONFIG_URL
QString defaultUpdateUrl();   // KIVO_UPDATE_URL
QString privacyUrl();         // KIVO_PRIVACY_URL
QString catalogueAddonBase(); // KIVO_CATALOGUE_ADDON_BASE, no trailing "/"
QString subtitlesAddonBase(); // KIVO_SUBTITLES_ADDON_BASE, no trailing "/"
QString freePlaylistBase();   // KIVO_FREE_PLAYLIST_BASE, no trailing "/"

// The application's own build number, compared with the remote configuration.
inline constexpr qint64 appBuildNumber = KIVO_BUILD_NUMBER;

} // namespace kivo::settings
