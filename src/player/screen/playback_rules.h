#pragma once

#include "player/screen/player_control.h"
#include "player/track_info.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace kivo::playback {

using std::chrono::milliseconds;

// A film or episode of more than 60 whole seconds whose position is past 98 %: a failure
// there counts as the end of the item rather than an error.
bool nearEnd(bool live, std::optional<milliseconds> duration, milliseconds position);

// The position to store for an item, or none when nothing is stored: live items never,
// a glance of under 5 s neither. A finished item (past 97 %) is stored at zero so that it
// starts from the beginning next time.
std::optional<milliseconds> positionToSave(bool live, std::optional<milliseconds> duration,
                                           milliseconds position);

// The next-episode prompt shows in the last 30 s of an item of at least two minutes
// that has a next episode and no error.
bool showNextPrompt(bool hasNext, std::optional<milliseconds> duration, bool error, milliseconds position);

// index moved by delta among count entries, wrapping both ways.
qsizetype wrapIndex(qsizetype index, int delta, qsizetype count);

// The controls of the bottom bar that are shown, left to right (PlayerControl::Control values).
QList<int> visibleControls(bool live, bool canFavorite, qsizetype audioTrackCount, bool hasNext);

// Whether a track's language is the preferred one (a two-letter code): its code begins with
// it, so "en" matches "eng"; for "fa" the code "per" counts too.
bool languageMatches(const QString& trackLanguage, const QString& lang);
// The subtitle track to show instead of the one the engine chose (the engine takes the
// provider's files first, whatever their language): the first track of the preferred
// language when one is there and the chosen one is not of it. None: keep the choice.
std::optional<qsizetype> preferredTextTrack(const QList<TrackInfo>& tracks, bool textOn, const QString& lang);

// Subtitle timing: "0 s", "+0.5 s", "−1.5 s" (with the Unicode minus sign).
QString offsetLabel(int ms);
constexpr int maxSubtitleOffsetMs = 60000;
// The offset after a press: 0 resets, anything else moves within ±60 s.
int movedOffset(int current, int deltaMs);

// Subtitle size steps: the name shown for a stored factor and the factor OK moves to.
QString subtitleSizeName(double factor);
double nextSubtitleScale(double factor);

// Stall detection for films and episodes: a buffering spell of 25 s reopens the item at
// the position reached, at most twice; a second stall within 90 s of the end ends it.
class StallWatch {
public:
    struct Facts {
        bool live = false;
        bool error = false;
        bool ended = false;
        bool buffering = false;
        bool playing = false;
        bool scrubbing = false; // a hold-to-seek is being prepared
        std::optional<milliseconds> duration;
        milliseconds position{0};
    };
    enum class Action { none, restart, end };
    static constexpr milliseconds patience{25000};
    static constexpr milliseconds closeToEnd{90000};
    static constexpr int maxRestarts = 2;

    // now: any monotonic clock reading. endHandled: the item's end was dealt with.
    Action check(const Facts& facts, milliseconds now, bool endHandled);
    int restarts() const { return _restarts; }
    bool stalled() const { return _since.has_value(); }

private:
    std::optional<milliseconds> _since;
    int _restarts = 0;
};

} // namespace kivo::playback
