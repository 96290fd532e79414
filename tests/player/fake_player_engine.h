#pragma once

#include "player/player_engine.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorofuture.h>

namespace kivo::test {

// An engine behind the player protocol that records every command and sends
// the events a test gives it. Install it with KivoPlayer::setEngineFactory
// before the facade's engine is first used.
class FakePlayerEngine : public PlayerEngine {
    Q_OBJECT

public:
    explicit FakePlayerEngine(EventSink sink) : _sink(std::move(sink)) {}

    QList<QPair<QString, QVariantMap>> commands;
    // While set, an open completes only when this does, as the desktop engine's open
    // completes once mpv has loaded the file; events sent meanwhile arrive during the open.
    std::optional<QFuture<void>> openGate;

    void send(const QVariant& event) { _sink(event); }
    void setSubtitleText(const QString& text) {
        _subtitleText = text;
        emit subtitleTextChanged();
    }
    void clear() { commands.clear(); }

    QCoro::Task<void> open(QVariantMap arguments) override {
        const std::optional<QFuture<void>> gate = openGate;
        co_await record("open", arguments);
        if (gate)
            co_await *gate;
    }
    QCoro::Task<void> play() override { return record("play"); }
    QCoro::Task<void> pause() override { return record("pause"); }
    QCoro::Task<void> seekTo(qint64 ms) override { return record("seekTo", {{"ms", ms}}); }
    QCoro::Task<void> stop() override { return record("stop"); }
    QCoro::Task<void> selectTrack(QVariantMap arguments) override { return record("selectTrack", arguments); }
    QCoro::Task<void> addSubtitle(QVariantMap arguments) override { return record("addSubtitle", arguments); }
    QCoro::Task<void> setSubtitleOffset(qint64 ms) override {
        return record("setSubtitleOffset", {{"ms", ms}});
    }
    QCoro::Task<void> setSubtitleScale(double scale) override {
        _scale = scale;
        _sink(QVariantMap{{"type", "state"}, {"positionMs", 0}, {"durationMs", 0}, {"bufferedMs", 0}});
        return record("setSubtitleScale", {{"scale", scale}});
    }
    double subtitleScale() const override { return _scale; }
    QString subtitleText() const override { return _subtitleText; }

private:
    QCoro::Task<void> record(QString name, QVariantMap arguments = {}) {
        commands.append({name, arguments});
        co_return;
    }

    EventSink _sink;
    double _scale = 1.0;
    QString _subtitleText;
};

} // namespace kivo::test
