#pragma once

#include <QString>
#include <optional>

namespace kivo::itemkeys {

// Raw keys name a playable or favourite thing independently of the profile.
inline QString live(const QString& streamId) {
    return QStringLiteral("live:") + streamId;
}
inline QString movie(const QString& streamId) {
    return QStringLiteral("movie:") + streamId;
}
inline QString series(const QString& seriesId) {
    return QStringLiteral("series:") + seriesId;
}
inline QString episode(const QString& seriesId, const QString& episodeId) {
    return QStringLiteral("episode:") + seriesId + QLatin1Char(':') + episodeId;
}

// Stored keys are scoped by the active profile: id + "::" + raw key ("none" without a profile).
inline QString scopePrefix(const std::optional<QString>& profileId) {
    return (profileId ? *profileId : QStringLiteral("none")) + QStringLiteral("::");
}
inline QString scoped(const std::optional<QString>& profileId, const QString& rawKey) {
    return scopePrefix(profileId) + rawKey;
}

struct EpisodeKeyParts {
    QString seriesId;
    QString episodeId;
};
// Splits "episode:<series>:<episode>" after the prefix at the first ':'.
std::optional<EpisodeKeyParts> splitEpisode(const QString& rawKey);

} // namespace kivo::itemkeys
