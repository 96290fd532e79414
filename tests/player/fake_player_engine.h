#pragma once

#include "player/player_engine.h"

#include <QFuture>
#include <QList>
#include <chrono>
#include <optional>
#include <qcoro/qcorofuture.h>

namespace kivo::test {

// One command the fake engine received, with what it carried.
struct EngineCommand {
    enum Kind {
        Open,
        Play,
        Pause,
        SeekTo,
        Stop,
        SetAudioTrack,
        SetSubtitleTrack,
        AddSubtitle,
        SetSubtitleDelay,
        SetSubtitleScale,
    };
    Kind kind = Play;
    PlaybackRequest request;         // Open
    std::chrono::milliseconds ms{0}; // SeekTo, SetSubtitleDelay
    std::optional<int> trackId;      // SetAudioTrack, SetSubtitleTrack (none: off)
    SubtitleFile subtitle;           // AddSubtitle
    double scale = 0;                // SetSubtitleScale
};

// A state as an engine reports it; a length under 1 ms is none, as for a live stream.
inline PlaybackState stateAt(qint64 positionMs, qint64 durationMs, PlaybackState::Status status,
                             bool buffering = false) {
    return {.status = status,
            .position = std::chrono::milliseconds(positionMs),
            .duration = durationMs < 1 ? std::nullopt : std::optional(std::chrono::milliseconds(durationMs)),
            .buffering = buffering};
}

// An engine that records every command and sends the reports a test gives it. Install it
// with KivoPlayer::setEngineFactory before the facade's engine is first used.
class FakePlayerEngine : public PlayerEngine {
    Q_OBJECT

public:
    QList<EngineCommand> commands;
    // While set, an open completes only when this does, as the desktop engine's open
    // completes once mpv has loaded the file; reports sent meanwhile arrive during the open.
    std::optional<QFuture<void>> openGate;

    // The commands of one kind, oldest first.
    QList<EngineCommand> commandsOf(EngineCommand::Kind kind) const {
        QList<EngineCommand> found;
        for (const EngineCommand& command : commands)
            if (command.kind == kind)
                found.append(command);
        return found;
    }

    // A whole state, as the engine reports it.
    void report(const PlaybackState& state) {
        _reported = state;
        emit playbackStateChanged(state);
    }
    // The last state with an error, as the engine reports a failure.
    void fail(const QString& message) {
        _reported.error = message;
        emit playbackStateChanged(_reported);
    }
    // The last state, not playing, with the attempt of a reconnection under way.
    void reconnecting(int attempt) {
        _reported.status = PlaybackState::Status::Paused;
        _reported.reconnectAttempt = attempt;
        emit playbackStateChanged(_reported);
    }
    void reportTracks(const TrackList& tracks) { emit tracksChanged(tracks); }
    void setSubtitleText(const QString& text) {
        _subtitleText = text;
        emit subtitleTextChanged();
    }
    void clear() { commands.clear(); }

    QCoro::Task<void> open(PlaybackRequest request) override {
        const std::optional<QFuture<void>> gate = openGate;
        commands.append(EngineCommand{.kind = EngineCommand::Open, .request = std::move(request)});
        _reported = PlaybackState{.position = commands.last().request.start};
        if (gate)
            co_await *gate;
    }
    QCoro::Task<void> play() override { return record({.kind = EngineCommand::Play}); }
    QCoro::Task<void> pause() override { return record({.kind = EngineCommand::Pause}); }
    QCoro::Task<void> seekTo(std::chrono::milliseconds position) override {
        return record({.kind = EngineCommand::SeekTo, .ms = position});
    }
    QCoro::Task<void> stop() override { return record({.kind = EngineCommand::Stop}); }
    QCoro::Task<void> setAudioTrack(int id) override {
        return record({.kind = EngineCommand::SetAudioTrack, .trackId = id});
    }
    QCoro::Task<void> setSubtitleTrack(std::optional<int> id) override {
        return record({.kind = EngineCommand::SetSubtitleTrack, .trackId = id});
    }
    QCoro::Task<void> addSubtitle(SubtitleFile file) override {
        return record({.kind = EngineCommand::AddSubtitle, .subtitle = std::move(file)});
    }
    QCoro::Task<void> setSubtitleDelay(std::chrono::milliseconds delay) override {
        return record({.kind = EngineCommand::SetSubtitleDelay, .ms = delay});
    }
    QCoro::Task<void> setSubtitleScale(double scale) override {
        _scale = scale;
        // As the desktop engine does, so that the video surface redraws.
        emit playbackStateChanged(PlaybackState{.buffering = false});
        return record({.kind = EngineCommand::SetSubtitleScale, .scale = scale});
    }
    double subtitleScale() const override { return _scale; }
    QString subtitleText() const override { return _subtitleText; }

private:
    QCoro::Task<void> record(EngineCommand command) {
        commands.append(std::move(command));
        co_return;
    }

    PlaybackState _reported;
    double _scale = 1.0;
    QString _subtitleText;
};

} // namespace kivo::test
