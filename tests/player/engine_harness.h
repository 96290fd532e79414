#pragma once

#include "manual_timer.h"
#include "player/desktop_player.h"

#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>

namespace kivo::test {

// A real libmpv engine without video output (and without audio output unless asked), and
// every event it sent.
class EngineHarness {
public:
    struct Seen {
        QVariantMap event;
        qint64 atMs;
    };

    // With `reconnectTimer`, reconnections wait on a timer the test fires by hand; with
    // `stallTimer`, so does the stall watch of live streams, and with `cutShortTimer` the
    // reports of a film cut short. With `audioOutput`, mpv opens a real audio output.
    explicit EngineHarness(std::chrono::milliseconds reconnectStep = std::chrono::milliseconds(2000),
                           std::shared_ptr<ManualTimer::Record> reconnectTimer = nullptr,
                           std::shared_ptr<ManualTimer::Record> stallTimer = nullptr,
                           std::shared_ptr<ManualTimer::Record> cutShortTimer = nullptr,
                           bool audioOutput = false) {
        _clock.start();
        DesktopPlayer::Settings settings{
            .videoOutput = false, .audioOutput = audioOutput, .reconnectStep = reconnectStep};
        if (reconnectTimer)
            settings.reconnectTimer = [reconnectTimer] {
                return std::make_unique<ManualTimer>(reconnectTimer);
            };
        if (stallTimer)
            settings.stallTimer = [stallTimer] { return std::make_unique<ManualTimer>(stallTimer); };
        if (cutShortTimer)
            settings.cutShortTimer = [cutShortTimer] { return std::make_unique<ManualTimer>(cutShortTimer); };
        engine = std::make_unique<DesktopPlayer>(
            [this](const QVariant& event) {
                seen.append(Seen{event.toMap(), _clock.elapsed()});
            },
            std::move(settings));
    }

    QList<QVariantMap> ofType(const QString& type) const {
        QList<QVariantMap> result;
        for (const Seen& entry : seen)
            if (entry.event.value(QStringLiteral("type")).toString() == type)
                result.append(entry.event);
        return result;
    }
    QList<Seen> seenOfType(const QString& type) const {
        QList<Seen> result;
        for (const Seen& entry : seen)
            if (entry.event.value(QStringLiteral("type")).toString() == type)
                result.append(entry);
        return result;
    }
    QVariantMap last(const QString& type) const {
        const QList<QVariantMap> all = ofType(type);
        return all.isEmpty() ? QVariantMap() : all.constLast();
    }
    // Waits for an event of the type that satisfies the test.
    bool waitFor(const QString& type, const std::function<bool(const QVariantMap&)>& test,
                 int timeoutMs = 15000) {
        return QTest::qWaitFor(
            [&] {
                for (const Seen& entry : seen)
                    if (entry.event.value(QStringLiteral("type")).toString() == type && test(entry.event))
                        return true;
                return false;
            },
            timeoutMs);
    }
    bool waitForPlaying(int timeoutMs = 15000) {
        return waitFor(
            QStringLiteral("state"), [](const QVariantMap& e) { return e.value("playing").toBool(); },
            timeoutMs);
    }

    // Waits until nothing the engine asked of mpv is still unanswered or loading.
    bool waitUntilSettled(int timeoutMs = 15000) {
        return QTest::qWaitFor([&] { return engine->client().waiting() == 0; }, timeoutMs);
    }

    std::unique_ptr<DesktopPlayer> engine;
    QList<Seen> seen;

private:
    QElapsedTimer _clock;
};

} // namespace kivo::test
