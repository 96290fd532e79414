/*
 * Converts an item key to text and back: a kind word, ':' and an id, with a further ':' and
 * episode id for episodes. Both directions use one table of words.
 */
#include "data/item_keys.h"

#include <array>
#include <utility>

namespace kivo {

namespace {

// Each kind's word before the first ':' of the text.
constexpr std::array<std::pair<ItemKey::Kind, QStringView>, 4> words{{
    {ItemKey::Kind::live, u"live"},
    {ItemKey::Kind::movie, u"movie"},
    {ItemKey::Kind::series, u"series"},
    {ItemKey::Kind::episode, u"episode"},
}};

QStringView wordOf(ItemKey::Kind kind) {
    for (const auto& [each, word] : words) {
        if (each == kind)
            return word;
    }
    return {};
}

} // namespace

std::optional<ItemKey> ItemKey::parse(QStringView text) {
    // Only the first ':' ends the word, so "movie:a:b" has the id "a:b", and "live:" is accepted
    // with an empty id.
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QStringView word = text.first(colon);
    const QStringView rest = text.sliced(colon + 1);
    for (const auto& [kind, each] : words) {
        if (word != each)
            continue;
        if (kind != Kind::episode)
            return ItemKey(kind, rest.toString());
        // "episode:7:12" gives "7" and "12"; "episode:7" lacks the second part and is rejected.
        const qsizetype split = rest.indexOf(u':');
        if (split < 0)
            return std::nullopt;
        return episode(rest.first(split).toString(), rest.sliced(split + 1).toString());
    }
    return std::nullopt;
}

StreamContentKind ItemKey::contentKind() const {
    switch (_kind) {
    case Kind::live:
        return StreamContentKind::live;
    case Kind::movie:
        return StreamContentKind::movie;
    case Kind::series:
    // StreamContentKind has no value for episodes, so they count as series.
    case Kind::episode:
        break;
    }
    return StreamContentKind::series;
}

QString ItemKey::word() const {
    return wordOf(_kind).toString();
}

QString ItemKey::text() const {
    QString text = word() + u':' + _id;
    if (_kind == Kind::episode)
        text += u':' + _episodeId;
    return text;
}

} // namespace kivo
