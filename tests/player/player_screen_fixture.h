#pragma once

// What the player screen's tests share: a fresh state with its database in a temporary
// folder, a manual clock, and screens opened as a launcher opens them (the media engine
// behind KivoPlayer is each test's fake).

#include "player/kivo_player.h"
#include "player/screen/player_controller.h"
#include "state_fixture.h"
#include "support/manual_clock.h"

#include <QTest>
#include <memory>

namespace kivo::test {

struct PlayerScreens {
    std::unique_ptr<StateFixture> fixture;
    std::unique_ptr<TestState> app;
    ManualClock clock;

    // Before each test: no film looks for subtitles online unless the test asks for it.
    void start() {
        fixture = std::make_unique<StateFixture>();
        app = std::make_unique<TestState>();
        runSync(app->initStorage());
        app->preferences()->setAutoSubtitles(false);
    }

    void stop() {
        app.reset();
        fixture.reset();
    }

    // A screen as a launcher opens it, its first frame drawn.
    std::unique_ptr<PlayerController> open(PlayRequest& request) {
        auto screen = std::make_unique<PlayerController>(KivoPlayer::instance(), clock);
        screen->setState(app.get());
        screen->setRequest(&request);
        screen->firstFrame();
        return screen;
    }

    static void press(PlayerController& screen, RemoteKey key) {
        screen.remoteKey(key, KeyPhase::Press);
        screen.remoteKey(key, KeyPhase::Release);
    }

    void hideBars(PlayerController& screen) {
        clock.advance(PlayerController::hideDelay);
        QVERIFY(!screen.overlayVisible());
    }
};

} // namespace kivo::test
