#pragma once

#include "data/iptv_models.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace kivo {

// The name of a playable or favourite thing, independent of the profile: a channel, a
// film, a series or one episode of a series. Its text ("live:7", "movie:12",
// "series:3", "episode:3:1001") is what the database and the kept files store, so
// the text is made and read here only.
class ItemKey {
public:
    enum class Kind { live, movie, series, episode };

    static ItemKey live(const QString& streamId) { return ItemKey(Kind::live, streamId); }
    static ItemKey movie(const QString& streamId) { return ItemKey(Kind::movie, streamId); }
    static ItemKey series(const QString& seriesId) { return ItemKey(Kind::series, seriesId); }
    static ItemKey episode(const QString& seriesId, const QString& episodeId) {
        return ItemKey(Kind::episode, seriesId, episodeId);
    }
    // The key a text names; none for a text of another form. An episode's ids part at
    // the first ':' after "episode:" (an episode id may hold more).
    static std::optional<ItemKey> parse(QStringView text);

    Kind kind() const { return _kind; }
    // The stream id of a channel or film, the series id of a series or an episode.
    const QString& id() const { return _id; }
    // An episode's own id; empty for the other kinds.
    const QString& episodeId() const { return _episodeId; }
    // The kind of stream the database files it under (an episode is part of a series).
    StreamContentKind contentKind() const;
    // The kind's word, the text before the first ':' ("live", "movie", ...).
    QString word() const;
    QString text() const;

    bool operator==(const ItemKey&) const = default;

private:
    ItemKey(Kind kind, QString id, QString episodeId = {})
        : _kind(kind), _id(std::move(id)), _episodeId(std::move(episodeId)) {}

    Kind _kind;
    QString _id;
    QString _episodeId;
};

namespace itemkeys {

// Stored keys are scoped by the active profile: id + "::" + raw key ("none" without a profile).
inline QString scopePrefix(const std::optional<QString>& profileId) {
    return (profileId ? *profileId : QStringLiteral("none")) + QStringLiteral("::");
}
inline QString scoped(const std::optional<QString>& profileId, const QString& rawKey) {
    return scopePrefix(profileId) + rawKey;
}
// The raw key of a stored key under this prefix (the key as it is when it has another).
inline QString unscoped(const QString& scopedKey, const QString& prefix) {
    return scopedKey.startsWith(prefix) ? scopedKey.sliced(prefix.size()) : scopedKey;
}

} // namespace itemkeys

} // namespace kivo
