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

kivo::PlaybackState state(qint64 positionMs, qint64 durationMs, bool playing = true, bool ended = false) {
    using Status = kivo::PlaybackState::Status;
    return kivo::test::stateAt(positionMs, durationMs,
                               ended     ? Status::Ended
                               : playing ? Status::Playing
                                         : Status::Paused);
}

kivo::TrackInfo textTrack(int id, const QString& language, bool selected) {
    return kivo::TrackInfo({.id = id,
                            .kind = kivo::TrackInfo::Kind::Subtitle,
                            .language = language,
                            .codec = "subrip",
                            .selected = selected});
}

kivo::TrackList tracks(const QList<kivo::TrackInfo>& text, bool textOn = true) {
    return {.text = text, .textOn = textOn};
}

PlayItem movie() {
    return PlayItem::movie({.streamId = "7", .name = "Film 7", .streamUrl = "http://127.0.0.1/movie/7"});
}

PlayItem episode(const QString& id) {
    return PlayItem::episode(
        {.seriesId = "9", .name = "Show"},
        {.id = id, .season = 1, .episodeNum = id.toInt(), .streamUrl = "http://127.0.0.1/ep/" + id});
}

using Command = kivo::test::EngineCommand;

QList<Command> commandsOf(Command::Kind kind) {
    return fake->commandsOf(kind);
}

QList<qint64> seekTargets() {
    QList<qint64> targets;
    for (const Command& seek : commandsOf(Command::SeekTo))
        targets << seek.ms.count();
    return targets;
}

} // namespace

class TestPlayerControls : public QObject {
    Q_OBJECT

    kivo::test::PlayerScreens _screens;

private slots:
    void initTestCase() {
        kivo::test::setApplicationNames();
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            fake = engine.get();
            return engine;
        });
        QVERIFY(KivoPlayer::instance().engine() == fake);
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
        fake->report(state(40000, 600000));
        fake->fail("Broken");
        QVERIFY(!screen->overlayVisible());
        for (int arrow : arrows)
            _screens.press(*screen, RemoteKey(arrow));
        QVERIFY(screen->overlayVisible());
        fake->clear();
        _screens.press(*screen, RemoteKey::Ok);
        QCOMPARE(commandsOf(Command::Open).size(), 1);
        QCOMPARE(commandsOf(Command::Open).last().request.start.count(), 40000);
        QVERIFY(commandsOf(Command::Pause).isEmpty()); // Play/Pause was not pressed
        QVERIFY(commandsOf(Command::Play).isEmpty());
        QVERIFY(!screen->hasError());
        // Without the error, OK on Play is Play/Pause again.
        fake->report(state(40000, 600000));
        if (screen->focusedControl() == int(kivo::PlayerControl::PlayPause)) {
            _screens.press(*screen, RemoteKey::Ok);
            QCOMPARE(commandsOf(Command::Pause).size(), 1);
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
        fake->report(state(300000, 3600000));
        if (barsShown)
            _screens.press(*screen, RemoteKey::Up); // from Play to the progress bar
        else
            _screens.hideBars(*screen);
        QVERIFY(screen->focusedControl() < 0);
        for (int i = 0; i < 4; ++i) {
            _screens.press(*screen, RemoteKey(key));
            _screens.clock.advance(150ms);
            fake->report(state(300000 + (i + 1) * 150, 3600000)); // still before the first seek
        }
        QCOMPARE(seekTargets(),
                 QList<qint64>({300000 + step, 300000 + 2 * step, 300000 + 3 * step, 300000 + 4 * step}));
        // Once the seek has landed, a press starts from where playback is.
        _screens.clock.advance(3s);
        fake->report(state(341000, 3600000));
        _screens.press(*screen, RemoteKey(key));
        QCOMPARE(seekTargets().last(), 341000 + step);
    }

    void quickButtonPressesAddUp() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        fake->report(state(300000, 3600000));
        screen->activateControl(kivo::PlayerControl::Forward);
        fake->report(state(300100, 3600000));
        screen->activateControl(kivo::PlayerControl::Forward);
        fake->report(state(300200, 3600000));
        screen->activateControl(kivo::PlayerControl::Replay);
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
        fake->report(state(1000, 600000));
        _screens.hideBars(*screen);
        QPromise<void> opening;
        opening.start();
        fake->openGate = opening.future();
        fake->report(state(600000, 600000, false, true));
        QCOMPARE(screen->index(), 1);
        // The old file's last report, before the engine has taken the new one.
        fake->report(state(600000, 600000, false, true));
        opening.finish();
        fake->openGate.reset();
        QCoreApplication::processEvents(); // the open completes
        fake->report(state(0, 600000, false, false));
        fake->report(state(500, 600000));
        QCOMPARE(commandsOf(Command::Open).size(), 2);
        QCOMPARE(screen->index(), 1);
        QCOMPARE(screen->subtitleLine(), QString("S01E02"));
        QVERIFY(screen->overlayVisible());
        QCOMPARE(screen->focusedControl(), int(kivo::PlayerControl::PlayPause));
        QCOMPARE(closing.size(), 0);
        // Its own end moves on once more.
        fake->report(state(600000, 600000, false, true));
        QCOMPARE(screen->index(), 2);
    }

    // An item starts with a subtitle track of the preferred language when it has one,
    // rather than the provider's file of unknown language that the engine took first.
    void theStartingTrackIsOfThePreferredLanguage_data() {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QList<kivo::TrackInfo>>("text");
        QTest::addColumn<int>("chosen"); // -1: nothing is chosen for the engine
        QTest::newRow("English over und")
            << "en" << QList<kivo::TrackInfo>{textTrack(0, "eng", false), textTrack(1, "und", true)} << 0;
        QTest::newRow("Persian over und")
            << "fa"
            << QList<kivo::TrackInfo>{textTrack(0, "eng", false), textTrack(1, "per", false),
                                      textTrack(2, "und", true)}
            << 1;
        QTest::newRow("Persian over English")
            << "fa" << QList<kivo::TrackInfo>{textTrack(0, "eng", true), textTrack(1, "fa", false)} << 1;
        QTest::newRow("already the preferred")
            << "en" << QList<kivo::TrackInfo>{textTrack(0, "eng", true), textTrack(1, "und", false)} << -1;
        QTest::newRow("none of the preferred")
            << "fa" << QList<kivo::TrackInfo>{textTrack(0, "eng", false), textTrack(1, "und", true)} << -1;
    }
    void theStartingTrackIsOfThePreferredLanguage() {
        QFETCH(QString, preferred);
        QFETCH(QList<kivo::TrackInfo>, text);
        QFETCH(int, chosen);
        _screens.app->preferences()->setSubtitleLang(preferred);
        PlayRequest request;
        request.list = {episode("1")};
        request.item = request.list[0];
        auto screen = _screens.open(request);
        fake->reportTracks(tracks(text));
        const QList<Command> selections = commandsOf(Command::SetSubtitleTrack);
        if (chosen < 0) {
            QVERIFY(selections.isEmpty());
            QVERIFY(commandsOf(Command::SetAudioTrack).isEmpty());
            return;
        }
        QCOMPARE(selections.size(), 1);
        QCOMPARE(selections[0].trackId, std::optional<int>(chosen));
    }

    // The engine adds the provider's files one after the other and chooses again after
    // them; the user's own choice in the panel is never undone.
    void thePreferredTrackHoldsUntilTheUserChooses() {
        _screens.app->preferences()->setSubtitleLang("en");
        PlayRequest request;
        request.item = episode("1");
        auto screen = _screens.open(request);
        fake->reportTracks(tracks({textTrack(0, "eng", true)}));
        fake->reportTracks(tracks({textTrack(0, "eng", false), textTrack(1, "und", true)}));
        QCOMPARE(commandsOf(Command::SetSubtitleTrack).size(), 1);
        fake->reportTracks(tracks({textTrack(0, "eng", true), textTrack(1, "und", false)}));
        fake->reportTracks(
            tracks({textTrack(0, "eng", false), textTrack(1, "und", true)})); // "auto" after the files
        QCOMPARE(commandsOf(Command::SetSubtitleTrack).size(), 2);
        fake->reportTracks(tracks({textTrack(0, "eng", true), textTrack(1, "und", false)}));

        // The user picks the unknown one, then turns subtitles off: both stay.
        screen->activateControl(kivo::PlayerControl::Subtitles);
        kivo::PlayerPanels& panels = *screen->panels();
        panels.activateRow(2); // Off, the English track, the unknown one
        QCOMPARE(commandsOf(Command::SetSubtitleTrack).size(), 3);
        QCOMPARE(commandsOf(Command::SetSubtitleTrack).last().trackId, std::optional<int>(1));
        fake->reportTracks(tracks({textTrack(0, "eng", false), textTrack(1, "und", true)}));
        panels.activateRow(0);
        fake->reportTracks(tracks({textTrack(0, "eng", false), textTrack(1, "und", false)}, false));
        QCOMPARE(commandsOf(Command::SetSubtitleTrack).size(), 4);
        QCOMPARE(commandsOf(Command::SetSubtitleTrack).last().trackId, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPlayerControls)
#include "test_player_controls.moc"
