// The player screen's answers where the engine's reports lag behind the user or one
// another: OK on the error box with the bars up, quick seek presses before the engine has
// caught up, the end of the previous episode reported while the next one opens, and which
// subtitle track an item starts with. The media engine is the fake; time is a manual clock.

#include "fake_player_engine.h"
#include "player/kivo_player.h"
#include "player/screen/player_controller.h"
#include "player_screen_fixture.h"
#include "state_fixture.h"
#include "support/manual_clock.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using kivo::KeyPhase;
using kivo::KivoPlayer;
using kivo::PlayerController;
using kivo::PlayItem;
using kivo::PlayRequest;
using kivo::RemoteKey;
using kivo::test::FakePlayerEngine;
using kivo::test::ManualClock;
namespace playback = kivo::playback;

namespace {

FakePlayerEngine* fake = nullptr;

QVariantMap state(qint64 positionMs, qint64 durationMs, bool playing = true, bool ended = false) {
    return {{"type", "state"},    {"positionMs", positionMs}, {"durationMs", durationMs}, {"bufferedMs", 0},
            {"playing", playing}, {"buffering", false},       {"ended", ended},           {"live", false}};
}

QVariantMap textTrack(int track, const QString& language, bool selected) {
    return {
        {"group", 2}, {"track", track}, {"language", language}, {"codec", "subrip"}, {"selected", selected}};
}

QVariantMap tracks(const QVariantList& text, bool textOn = true) {
    return {{"type", "tracks"}, {"audio", QVariantList{}}, {"text", text}, {"textOn", textOn}};
}

PlayItem movie() {
    return PlayItem::movie({.streamId = "7", .name = "Film 7", .streamUrl = "http://127.0.0.1/movie/7"});
}

PlayItem episode(const QString& id) {
    return PlayItem::episode(
        {.seriesId = "9", .name = "Show"},
        {.id = id, .season = 1, .episodeNum = id.toInt(), .streamUrl = "http://127.0.0.1/ep/" + id});
}

QList<QVariantMap> commandsNamed(const QString& wanted) {
    QList<QVariantMap> found;
    for (const auto& [name, arguments] : fake->commands) {
        if (name == wanted)
            found << arguments;
    }
    return found;
}

QList<qint64> seekTargets() {
    QList<qint64> targets;
    for (const QVariantMap& seek : commandsNamed("seekTo"))
        targets << seek.value("ms").toLongLong();
    return targets;
}

} // namespace

class TestPlayerControls : public QObject {
    Q_OBJECT

    kivo::test::PlayerScreens _screens;

private slots:
    void initTestCase() {
        kivo::test::setApplicationNames();
        KivoPlayer::setEngineFactory([](kivo::PlayerEngine::EventSink sink) {
            auto engine = std::make_unique<FakePlayerEngine>(std::move(sink));
            fake = engine.get();
            return engine;
        });
        QVERIFY(KivoPlayer::instance().desktop() == fake);
    }

    void init() {
        _screens.start();
        fake->clear();
    }

    void cleanup() { _screens.stop(); }

    // An arrow brings the bars over the error box with a control focused: OK still tries
    // again where playback stopped, and does not reach the control.
    void okRetriesWhileTheErrorShows_data() {
        QTest::addColumn<QList<int>>("arrows");
        QTest::newRow("Down: Play focused") << QList<int>{int(RemoteKey::Down)};
        QTest::newRow("Down, Right: Forward focused")
            << QList<int>{int(RemoteKey::Down), int(RemoteKey::Right)};
        QTest::newRow("Down, Up: the progress bar focused")
            << QList<int>{int(RemoteKey::Down), int(RemoteKey::Up)};
    }
    void okRetriesWhileTheErrorShows() {
        QFETCH(QList<int>, arrows);
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        fake->send(state(40000, 600000));
        fake->send(QVariantMap{{"type", "error"}, {"message", "Broken"}});
        QVERIFY(!screen->overlayVisible());
        for (int arrow : arrows)
            _screens.press(*screen, RemoteKey(arrow));
        QVERIFY(screen->overlayVisible());
        fake->clear();
        _screens.press(*screen, RemoteKey::Ok);
        QCOMPARE(commandsNamed("open").size(), 1);
        QCOMPARE(commandsNamed("open").last().value("startMs").toLongLong(), 40000);
        QVERIFY(commandsNamed("pause").isEmpty()); // Play/Pause was not pressed
        QVERIFY(commandsNamed("play").isEmpty());
        QVERIFY(!screen->hasError());
        // Without the error, OK on Play is Play/Pause again.
        fake->send(state(40000, 600000));
        if (screen->focusedControl() == int(playback::playPause)) {
            _screens.press(*screen, RemoteKey::Ok);
            QCOMPARE(commandsNamed("pause").size(), 1);
        }
    }

    // Quick presses while the engine still reports where it was: each adds 10 s to the
    // target already sent.
    void quickSeekPressesAddUp_data() {
        QTest::addColumn<bool>("barsShown"); // the progress bar focused rather than nothing shown
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("step");
        QTest::newRow("Right, bars hidden") << false << int(RemoteKey::Right) << 10000;
        QTest::newRow("Left, bars hidden") << false << int(RemoteKey::Left) << -10000;
        QTest::newRow("Fast forward, progress bar focused") << true << int(RemoteKey::FastForward) << 10000;
    }
    void quickSeekPressesAddUp() {
        QFETCH(bool, barsShown);
        QFETCH(int, key);
        QFETCH(int, step);
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        fake->send(state(300000, 3600000));
        if (barsShown)
            _screens.press(*screen, RemoteKey::Up); // from Play to the progress bar
        else
            _screens.hideBars(*screen);
        QVERIFY(screen->focusedControl() < 0);
        for (int i = 0; i < 4; ++i) {
            _screens.press(*screen, RemoteKey(key));
            _screens.clock.advance(150ms);
            fake->send(state(300000 + (i + 1) * 150, 3600000)); // still before the first seek
        }
        QCOMPARE(seekTargets(),
                 QList<qint64>({300000 + step, 300000 + 2 * step, 300000 + 3 * step, 300000 + 4 * step}));
        // Once the seek has landed, a press starts from where playback is.
        _screens.clock.advance(3s);
        fake->send(state(341000, 3600000));
        _screens.press(*screen, RemoteKey(key));
        QCOMPARE(seekTargets().last(), 341000 + step);
    }

    void quickButtonPressesAddUp() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        fake->send(state(300000, 3600000));
        screen->activateControl(playback::forward);
        fake->send(state(300100, 3600000));
        screen->activateControl(playback::forward);
        fake->send(state(300200, 3600000));
        screen->activateControl(playback::replay);
        QCOMPARE(seekTargets(), QList<qint64>({310000, 320000, 310000}));
    }

    // The engine tells the end of the previous file while it opens the next (the real
    // engine does, on replacing a file that reached its end): that is not the end of the
    // episode just started. Moving on by itself shows the bars with Play focused.
    void anEpisodeMovesOnOnceWithTheBarsUp() {
        PlayRequest request;
        request.list = {episode("1"), episode("2"), episode("3")};
        request.item = request.list[0];
        auto screen = _screens.open(request);
        QSignalSpy closing(screen.get(), &PlayerController::closeRequested);
        fake->send(state(1000, 600000));
        _screens.hideBars(*screen);
        QPromise<void> opening;
        opening.start();
        fake->openGate = opening.future();
        fake->send(state(600000, 600000, false, true));
        QCOMPARE(screen->index(), 1);
        // The old file's last report, before the engine has taken the new one.
        fake->send(state(600000, 600000, false, true));
        opening.finish();
        fake->openGate.reset();
        QCoreApplication::processEvents(); // the open completes
        fake->send(state(0, 600000, false, false));
        fake->send(state(500, 600000));
        QCOMPARE(commandsNamed("open").size(), 2);
        QCOMPARE(screen->index(), 1);
        QCOMPARE(screen->subtitleLine(), QString("S01E02"));
        QVERIFY(screen->overlayVisible());
        QCOMPARE(screen->focusedControl(), int(playback::playPause));
        QCOMPARE(closing.size(), 0);
        // Its own end moves on once more.
        fake->send(state(600000, 600000, false, true));
        QCOMPARE(screen->index(), 2);
    }

    // An item starts with a subtitle track of the preferred language when it has one,
    // rather than the provider's file of unknown language that the engine took first.
    void theStartingTrackIsOfThePreferredLanguage_data() {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QVariantList>("text");
        QTest::addColumn<int>("chosen"); // -1: nothing is chosen for the engine
        QTest::newRow("English over und")
            << "en" << QVariantList{textTrack(0, "eng", false), textTrack(1, "und", true)} << 0;
        QTest::newRow("Persian over und")
            << "fa"
            << QVariantList{textTrack(0, "eng", false), textTrack(1, "per", false), textTrack(2, "und", true)}
            << 1;
        QTest::newRow("Persian over English")
            << "fa" << QVariantList{textTrack(0, "eng", true), textTrack(1, "fa", false)} << 1;
        QTest::newRow("already the preferred")
            << "en" << QVariantList{textTrack(0, "eng", true), textTrack(1, "und", false)} << -1;
        QTest::newRow("none of the preferred")
            << "fa" << QVariantList{textTrack(0, "eng", false), textTrack(1, "und", true)} << -1;
    }
    void theStartingTrackIsOfThePreferredLanguage() {
        QFETCH(QString, preferred);
        QFETCH(QVariantList, text);
        QFETCH(int, chosen);
        _screens.app->preferences()->setSubtitleLang(preferred);
        PlayRequest request;
        request.list = {episode("1")};
        request.item = request.list[0];
        auto screen = _screens.open(request);
        fake->send(tracks(text));
        const QList<QVariantMap> selections = commandsNamed("selectTrack");
        if (chosen < 0) {
            QVERIFY(selections.isEmpty());
            return;
        }
        QCOMPARE(selections.size(), 1);
        QCOMPARE(selections[0].value("kind").toString(), QString("text"));
        QCOMPARE(selections[0].value("track").toInt(), chosen);
    }

    // The engine adds the provider's files one after the other and chooses again after
    // them; the user's own choice in the panel is never undone.
    void thePreferredTrackHoldsUntilTheUserChooses() {
        _screens.app->preferences()->setSubtitleLang("en");
        PlayRequest request;
        request.item = episode("1");
        auto screen = _screens.open(request);
        fake->send(tracks({textTrack(0, "eng", true)}));
        fake->send(tracks({textTrack(0, "eng", false), textTrack(1, "und", true)}));
        QCOMPARE(commandsNamed("selectTrack").size(), 1);
        fake->send(tracks({textTrack(0, "eng", true), textTrack(1, "und", false)}));
        fake->send(tracks({textTrack(0, "eng", false), textTrack(1, "und", true)})); // "auto" after the files
        QCOMPARE(commandsNamed("selectTrack").size(), 2);
        fake->send(tracks({textTrack(0, "eng", true), textTrack(1, "und", false)}));

        // The user picks the unknown one, then turns subtitles off: both stay.
        screen->activateControl(playback::subtitles);
        kivo::PlayerPanels& panels = *screen->panels();
        panels.activateRow(2); // Off, the English track, the unknown one
        QCOMPARE(commandsNamed("selectTrack").size(), 3);
        QCOMPARE(commandsNamed("selectTrack").last().value("track").toInt(), 1);
        fake->send(tracks({textTrack(0, "eng", false), textTrack(1, "und", true)}));
        panels.activateRow(0);
        fake->send(tracks({textTrack(0, "eng", false), textTrack(1, "und", false)}, false));
        QCOMPARE(commandsNamed("selectTrack").size(), 4);
        QCOMPARE(commandsNamed("selectTrack").last().value("group").toInt(), -1);
    }
};

QTEST_GUILESS_MAIN(TestPlayerControls)
#include "test_player_controls.moc"
