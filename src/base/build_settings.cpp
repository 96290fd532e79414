/*
 * Resolves each endpoint from its environment variable or a built-in default through one helper,
 * anew on every call.
 */
#include "base/build_settings.h"

#include <QByteArray>

namespace kivo::settings {

namespace {

QString fromEnvironment(const char* variable, const char* fallback, bool trimSlash = false) {
    QString value = qEnvironmentVariable(variable);
    // Unset, empty or blank values give the default; any other value keeps its surrounding spaces,
    // since trimmed() only serves the test.
    if (value.trimmed().isEmpty())
        value = QString::fromLatin1(fallback);
    // Removes every trailing slash, so "base//" becomes "base"; a space after the slash stops it.
    while (trimSlash && value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

} // namespace

QString remoteConfigUrl() {
    return fromEnvironment("KIVO_REMOTE_CONFIG_URL", "https://kivo-player.app/kivo-player/config.json");
}
QString defaultUpdateUrl() {
    return fromEnvironment("KIVO_UPDATE_URL", "https://kivo-player.app");
}
QString privacyUrl() {
    return fromEnvironment("KIVO_PRIVACY_URL", "https://kivo-player.app/privacy");
}
QString catalogueAddonBase() {
    return fromEnvironment("KIVO_CATALOGUE_ADDON_BASE", "https://v3-cinemeta.strem.io", true);
}
QString subtitlesAddonBase() {
    return fromEnvironment("KIVO_SUBTITLES_ADDON_BASE", "https://opensubtitles-v3.strem.io", true);
}
QString freePlaylistBase() {
    return fromEnvironment("KIVO_FREE_PLAYLIST_BASE", "https://iptv-org.github.io", true);
}

} // namespace kivo::settings
