#pragma once

#include <QString>
#include <QStringView>

namespace kivo {

// Why an item could not be opened, in words for the person watching. mpv ends a failed
// file with a bare code ("loading failed"); the cause, when there is one, is in the lines
// its protocols and demuxers log while opening. Those lines are read here and only a
// known cause is kept, so nothing of them (addresses, credentials) reaches the screen.
class PlaybackFailure {
public:
    // A new item starts opening: the causes of the last one no longer apply.
    void reset() { _cause.clear(); }
    // A line of mpv's log. The first recognised cause is kept: later lines are
    // consequences of it ("Failed to open…", "Opening failed").
    void noteLogLine(QStringView text);
    // The message for a file that ended with mpv's error code `mpvError`.
    QString message(int mpvError) const;

private:
    QString _cause;
};

} // namespace kivo
