#pragma once

#include "player/player_engine.h"

#include <QList>
#include <QPair>
#include <QVariantMap>

namespace kivo::test {

// An engine behind the player protocol that records every command and sends
// the events a test gives it. Install it with KivoPlayer::setEngineFactory
// before the facade's engine is first used.
class FakePlayerEngine : public PlayerEngine {
    Q_OBJECT

public:
    explicit FakePlayerEngine(EventSink sink) : _sink(std::move(sink)) {}

    QList<QPair<QString, QVariantMap>> commands;

    void send(const QVariant& event) { _sink(event); }
    void setSubtitleText(const QString& text) {
        _subtitleText = text;
        emit subtitleTextChanged();
    }
    void clear() { commands.clear(); }

    QCoro::Task<void> open(QVariantMap arguments) override { co_await record("open", arguments); }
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
