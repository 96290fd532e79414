#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <optional>

namespace kivo {

// What the engine last reported about the item it plays, as one value: a report replaces
// the whole of it. The engine keeps the error and the reconnection attempt in it until
// the next item, so that every report is complete by itself.
struct PlaybackState {
    Q_GADGET
    Q_PROPERTY(Status status MEMBER status)
    Q_PROPERTY(qint64 positionMs READ positionMs)
    Q_PROPERTY(QVariant durationMs READ durationMs)
    Q_PROPERTY(bool buffering MEMBER buffering)
    Q_PROPERTY(bool live MEMBER live)
    Q_PROPERTY(int reconnectAttempt MEMBER reconnectAttempt)
    Q_PROPERTY(QVariant error READ errorValue)

public:
    using Duration = std::chrono::milliseconds;

    enum class Status {
        Paused,  // not moving: paused, loading, or stopped
        Playing, // moving forward
        Ended,   // a film or episode stands at its end (a live stream never ends)
    };
    Q_ENUM(Status)

    Status status = Status::Paused;
    Duration position{0};
    // None while unknown, and always for a live stream.
    std::optional<Duration> duration;
    // How far ahead of the position the engine has read.
    Duration buffered{0};
    // Waiting for data: opening, seeking, the cache ran dry, or a film cut short.
    bool buffering = true;
    bool live = false;
    // The live stream is being reopened for the n-th time in a row; 0 when not.
    int reconnectAttempt = 0;
    // Why the item cannot play, in words for the person watching.
    std::optional<QString> error;

    bool playing() const { return status == Status::Playing; }
    bool ended() const { return status == Status::Ended; }
    qint64 positionMs() const { return position.count(); }
    QVariant durationMs() const { return duration ? QVariant(qint64(duration->count())) : QVariant(); }
    QVariant errorValue() const { return error ? QVariant(*error) : QVariant(); }

    friend bool operator==(const PlaybackState&, const PlaybackState&) = default;
};

} // namespace kivo

Q_DECLARE_METATYPE(kivo::PlaybackState)
