/*
 * Decides what the player shows, stores and does next, from facts the caller passes in. The free
 * functions keep nothing between calls, while StallWatch remembers the current buffering spell and
 * its restarts. It therefore has to be asked repeatedly, with readings of one clock.
 */
#include "player/screen/playback_rules.h"

#include <QCoreApplication>
#include <algorithm>

namespace kivo::playback {

namespace {
// Fractions are cut off: 60.9 s counts as 60, so nearEnd stays false for such an item.
qint64 wholeSeconds(milliseconds d) {
    return d.count() / 1000;
}
} // namespace

bool nearEnd(bool live, std::optional<milliseconds> duration, milliseconds position) {
    if (live || !duration || wholeSeconds(*duration) <= 60)
        return false;
    // Multiplying both sides keeps this in whole numbers. In a 100 s item exactly 98 s is not yet
    // near the end.
    return position.count() * 100 > duration->count() * 98;
}

std::optional<milliseconds> positionToSave(bool live, std::optional<milliseconds> duration,
                                           milliseconds position) {
    if (live || wholeSeconds(position) < 5)
        return std::nullopt;
    const bool finished = duration && position.count() * 100 > duration->count() * 97;
    return finished ? milliseconds(0) : position;
}

bool languageMatches(const QString& trackLanguage, const QString& lang) {
    const QString language = trackLanguage.toLower();
    // Every string starts with an empty one, so an empty lang has to be ruled out first. lang must
    // be lower case, as only the track's code is lowered.
    return (!lang.isEmpty() && language.startsWith(lang)) ||
           (lang == QLatin1String("fa") && language.startsWith(QLatin1String("per")));
}

std::optional<qsizetype> preferredTextTrack(const QList<TrackInfo>& tracks, bool textOn,
                                            const QString& lang) {
    if (!textOn)
        return std::nullopt; // off is a choice too
    const auto chosen =
        std::find_if(tracks.begin(), tracks.end(), [](const TrackInfo& t) { return t.selected(); });
    if (chosen == tracks.end() || languageMatches(chosen->language(), lang))
        return std::nullopt;
    const auto preferred = std::find_if(tracks.begin(), tracks.end(), [&lang](const TrackInfo& t) {
        return languageMatches(t.language(), lang);
    });
    if (preferred == tracks.end())
        return std::nullopt;
    return preferred - tracks.begin();
}

bool showNextPrompt(bool hasNext, std::optional<milliseconds> duration, bool error, milliseconds position) {
    using namespace std::chrono_literals;
    // A 120 s item prompts from 90 s on, and also if the position runs past the duration.
    return hasNext && duration && *duration >= 120s && !error && *duration - position <= 30s;
}

qsizetype wrapIndex(qsizetype index, int delta, qsizetype count) {
    if (count <= 0)
        return 0;
    // % keeps the sign in C++, so count is added before the second one: index 0, delta -1, count 5
    // gives -1, then 4.
    return ((index + delta) % count + count) % count;
}

QList<int> visibleControls(bool live, bool canFavorite, qsizetype audioTrackCount, bool hasNext) {
    QList<int> shown;
    if (!live)
        shown << PlayerControl::Replay;
    shown << PlayerControl::PlayPause;
    if (!live)
        shown << PlayerControl::Forward;
    if (canFavorite)
        shown << PlayerControl::Favorite;
    if (audioTrackCount >= 2)
        shown << PlayerControl::Audio;
    shown << PlayerControl::Subtitles;
    if (hasNext)
        shown << PlayerControl::NextEpisode;
    return shown;
}

QString offsetLabel(int ms) {
    if (ms == 0)
        return QStringLiteral("0 s");
    const QString sign = ms > 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    return QCoreApplication::translate("kivo::playback", "%1%2 s")
        .arg(sign, QString::number(std::abs(ms) / 1000.0, 'f', 1));
}

int movedOffset(int current, int deltaMs) {
    if (deltaMs == 0)
        return 0;
    return std::clamp(current + deltaMs, -maxSubtitleOffsetMs, maxSubtitleOffsetMs);
}

QString subtitleSizeName(double factor) {
    if (factor < 0.95)
        return QCoreApplication::translate("kivo::playback", "Small");
    if (factor <= 1.05)
        return QCoreApplication::translate("kivo::playback", "Medium");
    return QCoreApplication::translate("kivo::playback", "Large");
}

double nextSubtitleScale(double factor) {
    // Steps 0.85 to 1.0 to 1.25 and back. The limits must match those in subtitleSizeName, or the
    // name and the next step disagree.
    if (factor < 0.95)
        return 1.0;
    if (factor <= 1.05)
        return 1.25;
    return 0.85;
}

StallWatch::Action StallWatch::check(const Facts& facts, milliseconds now, bool endHandled) {
    if (facts.live || facts.error || facts.ended || !facts.buffering || facts.scrubbing) {
        _since.reset();
        // Only real playing clears the count. A pause in buffering alone does not, so restarts
        // that never lead to playback still add up to the limit.
        if (facts.playing)
            _restarts = 0;
        return Action::none;
    }
    if (!_since)
        _since = now;
    if (now - *_since < patience)
        return Action::none;
    // Each attempt gets a full wait of its own: with unbroken buffering from 0 s, restarts come at
    // about 25 s and 50 s, and later waits return none.
    _since.reset();
    const bool nearTheEnd = facts.duration && *facts.duration - facts.position < closeToEnd;
    // The first stall near the end still gets a restart, because _restarts is 0 then.
    if (_restarts > 0 && nearTheEnd && !endHandled)
        return Action::end;
    if (_restarts < maxRestarts) {
        ++_restarts;
        return Action::restart;
    }
    return Action::none;
}

} // namespace kivo::playback
