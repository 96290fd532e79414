/*
 * Drives the player screen controller with a scripted engine and a hand-moved clock, then checks
 * which commands reached the engine and what the screen shows. A test fills a PlayRequest, opens a
 * screen from it, feeds playback states, tracks or failures through the fake engine, and sends
 * remote keys or activates controls and panel rows. The engine belongs to the process-wide
 * KivoPlayer, so it outlives the single screens and its command log has to be cleared between
 * tests. Timed behaviour moves on when the clock is advanced, while futures and HTTP replies need
 * the event loop, hence the QTRY checks.
 */
#include "fake_player_engine.h"
#include "player/kivo_player.h"
#include "player/screen/player_controller.h"
#include "player_screen_fixture.h"
#include "state_fixture.h"
#include "support/manual_clock.h"
#include "support/test_http_server.h"

#include <QAbstractItemModelTester>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <httplib.h>

using namespace std::chrono_literals;
using kivo::KeyPhase;
using kivo::KivoPlayer;
using kivo::PlayerController;
using kivo::PlayerPanels;
using kivo::PlayItem;
using kivo::PlayRequest;
using kivo::RemoteKey;
using kivo::test::FakePlayerEngine;
using kivo::test::ManualClock;

namespace {

// A borrowed pointer: the factory in initTestCase hands ownership away and keeps this address. It
// is null until that factory has run, and the helpers below dereference it unchecked, so they
// can't be used earlier.
FakePlayerEngine* fake = nullptr;

// Ended wins over the playing flag, and playing wins over paused. So state(600000, 600000, false,
// false, true) is an ended item, and state(300000, 3600000, false, true) is a paused one that is
// buffering.
kivo::PlaybackState state(qint64 positionMs, qint64 durationMs, bool playing = true, bool buffering = false,
                          bool ended = false) {
    using Status = kivo::PlaybackState::Status;
    return kivo::test::stateAt(positionMs, durationMs,
                               ended     ? Status::Ended
                               : playing ? Status::Playing
                                         : Status::Paused,
                               buffering);
}

// An empty codec stands for a track whose format was not given. Tracks are unselected unless a
// test asks for it.
kivo::TrackInfo textTrack(int id, const QString& language, const QString& codec = {}, bool selected = false) {
    return kivo::TrackInfo({.id = id,
                            .kind = kivo::TrackInfo::Kind::Subtitle,
                            .language = language,
                            .codec = codec,
                            .selected = selected});
}

// The id is also the last part of the URL, which lets a test tell from the opened URLs which
// channel was played.
kivo::LiveChannelItem channel(const QString& id) {
    return {.streamId = id, .name = "Channel " + id, .streamUrl = "http://127.0.0.1/live/" + id};
}

PlayItem movie(const QString& id = "7") {
    return PlayItem::movie(
        {.streamId = id, .name = "Film " + id, .streamUrl = "http://127.0.0.1/movie/" + id});
}

// The id doubles as the episode number, so it has to be numeric: toInt() turns any other text into
// 0. Id "2" gives season 1, episode 2 and a URL ending in /ep/2. All these episodes share series
// "9".
PlayItem episode(const QString& id) {
    return PlayItem::episode(
        {.seriesId = "9", .name = "Show"},
        {.id = id, .season = 1, .episodeNum = id.toInt(), .streamUrl = "http://127.0.0.1/ep/" + id});
}

using Command = kivo::test::EngineCommand;

// Lists the opens in the order they were made since the last clear(). Reopening the same item adds
// its URL again, so retries are visible here too.
QStringList openedUrls() {
    QStringList urls;
    for (const Command& open : fake->commandsOf(Command::Open))
        urls << open.request.url;
    return urls;
}

QList<Command> commandsOf(Command::Kind kind) {
    return fake->commandsOf(kind);
}

// Seek targets are absolute positions in milliseconds, not distances from the current position.
QList<qint64> seeksMs() {
    QList<qint64> seeks;
    for (const Command& seek : fake->commandsOf(Command::SeekTo))
        seeks << seek.ms.count();
    return seeks;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// the slot with the same name without the suffix, which then runs once per row.
class TestPlayerController : public QObject {
    Q_OBJECT

    kivo::test::PlayerScreens _screens;

private slots:
    void initTestCase() {
        kivo::test::setApplicationNames();
        // The factory has to be in place before the player creates its engine. The check after it
        // proves that the player really holds this fake; otherwise the tests would script one
        // engine while the screens used another.
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            fake = engine.get();
            return engine;
        });
        QVERIFY(KivoPlayer::instance().engine() == fake);
    }

    void init() {
        _screens.start();
        // A search that does start reaches a closed local port, never the internet.
        qputenv("KIVO_CATALOGUE_ADDON_BASE", "http://127.0.0.1:9");
        // Both addresses are set again before each test because the online search tests point them
        // at a server that lives just as long as the test. A later test would otherwise inherit a
        // dead address.
        qputenv("KIVO_SUBTITLES_ADDON_BASE", "http://127.0.0.1:9");
        // Drops the commands logged by the previous test, so exact counts such as one Open or one
        // Stop hold.
        fake->clear();
    }

    void cleanup() { _screens.stop(); }

    void startsAfterTheFirstFrameWithTheEpisodesSubtitles() {
        // This screen is put together by hand instead of through the fixture's open(), so the test
        // can look between setRequest() and firstFrame(). Nothing may be opened until the first
        // frame is reported.
        PlayRequest request;
        // Two sources cover two rules: the one with an empty title gets the label "Provider", and
        // the one with an empty URL is left out. One of the two therefore reaches the engine.
        kivo::SeriesEpisodeItem withFiles{
            .id = "4",
            .season = 2,
            .episodeNum = 3,
            .streamUrl = "http://127.0.0.1/ep/4",
            .subtitleSources = {{.url = "http://127.0.0.1/fa.srt", .title = "", .lang = "fa"},
                                {.url = "", .title = "Empty", .lang = "en"}}};
        request.item = PlayItem::episode({.seriesId = "9", .name = "Show"}, withFiles);
        request.start = 90s;
        auto screen = std::make_unique<PlayerController>(KivoPlayer::instance(), _screens.clock);
        screen->setState(_screens.app.get());
        screen->setRequest(&request);
        QVERIFY(openedUrls().isEmpty());
        screen->firstFrame();

        const QList<Command> opens = commandsOf(Command::Open);
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens[0].request.start, 90000ms);
        QCOMPARE(opens[0].request.live, false);
        const QList<kivo::SubtitleFile> subtitles = opens[0].request.subtitles;
        QCOMPARE(subtitles.size(), 1);
        QVERIFY(subtitles[0] ==
                (kivo::SubtitleFile{.path = "http://127.0.0.1/fa.srt", .label = "Provider", .lang = "fa"}));
        QVERIFY(screen->overlayVisible());
        QCOMPARE(screen->focusedControl(), int(kivo::PlayerControl::PlayPause));
    }

    // Closing saves once with the position reached, following the glance and finish rules.
    void closingSavesTheWatchPosition_data() {
        // The test reports a duration of 100000 ms, so a position in seconds equals its
        // percentage. 96000 ms is 96 % and is kept as 96 s; 98000 ms counts as finished and is
        // kept as 0 s, but the film stays in the history.
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<qint64>("saved"); // -1: no history entry
        QTest::newRow("4 s glance") << qint64(4000) << qint64(-1);
        QTest::newRow("96 %") << qint64(96000) << qint64(96);
        QTest::newRow("98 % starts over") << qint64(98000) << qint64(0);
    }
    void closingSavesTheWatchPosition() {
        QFETCH(qint64, positionMs);
        QFETCH(qint64, saved);
        PlayRequest request;
        request.item = movie();
        {
            // Leaving this block destroys the screen, and that is the closing under test. The
            // checks have to stay outside the block, since the stop and the save come with the
            // destruction.
            auto screen = _screens.open(request);
            fake->report(state(positionMs, 100000));
        }
        QCOMPARE(commandsOf(Command::Stop).size(), 1);
        // The saved position alone can't tell the cases apart: it reads 0 s both for a finished
        // film and for one that was not saved. Looking for the entry in the history separates
        // them.
        const bool inHistory =
            std::any_of(_screens.app->library()->history().begin(), _screens.app->library()->history().end(),
                        [](const kivo::WatchHistoryEntry& e) { return e.itemKey.endsWith("movie:7"); });
        QCOMPARE(inHistory, saved >= 0);
        if (saved >= 0)
            QCOMPARE(_screens.app->library()->savedPosition(kivo::ItemKey::movie("7")),
                     std::chrono::seconds(saved));
    }

    void savesEveryFifteenSeconds() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        // The position is reported once and stays at 30 s while the clock moves, so the value
        // saved after 14 + 1 seconds is the last reported position, not one worked out from the
        // elapsed time.
        fake->report(state(30000, 600000));
        _screens.clock.advance(14s);
        QCOMPARE(_screens.app->library()->savedPosition(kivo::ItemKey::movie("7")), 0s);
        _screens.clock.advance(1s);
        QCOMPARE(_screens.app->library()->savedPosition(kivo::ItemKey::movie("7")), 30s);
    }

    void channelsWrapBothWays() {
        PlayRequest request;
        request.channels = {channel("A"), channel("B"), channel("C")};
        request.item = PlayItem::channel(request.channels[0]);
        auto screen = _screens.open(request);
        // The bars have to be hidden before each key, because with the bars up the arrows work on
        // the buttons. Each channel change brings the bars back, so they are hidden again every
        // time.
        _screens.hideBars(*screen);
        _screens.press(*screen, RemoteKey::Up);
        _screens.hideBars(*screen);
        _screens.press(*screen, RemoteKey::ChannelDown);
        _screens.hideBars(*screen);
        // Up goes back and Down goes forward: A to C by wrapping, C to A by wrapping, then A to B.
        // This last step is sent as a Repeat with no Press before it, so a held key changes
        // channels as well.
        screen->remoteKey(RemoteKey::Down, KeyPhase::Repeat);
        QCOMPARE(openedUrls(), QStringList({"http://127.0.0.1/live/A", "http://127.0.0.1/live/C",
                                            "http://127.0.0.1/live/A", "http://127.0.0.1/live/B"}));
        // A channel change shows the bars without taking the focus to the buttons.
        QVERIFY(screen->overlayVisible());
        QCOMPARE(screen->focusedControl(), -1);
    }

    void liveKeysWithTheBarsShown() {
        PlayRequest request;
        request.channels = {channel("A"), channel("B")};
        request.item = PlayItem::channel(request.channels[0]);
        auto screen = _screens.open(request);
        QCOMPARE(screen->visibleControls(),
                 QList<int>({kivo::PlayerControl::PlayPause, kivo::PlayerControl::Favorite,
                             kivo::PlayerControl::Subtitles}));
        // With the bars up and the focus on the first button, these three keys have nowhere to go
        // on a live channel. They must neither change the channel nor seek.
        _screens.press(*screen, RemoteKey::Up);
        _screens.press(*screen, RemoteKey::Down);
        _screens.press(*screen, RemoteKey::Left);
        QCOMPARE(openedUrls().size(), 1); // no channel change, no seek
        QVERIFY(seeksMs().isEmpty());
        QCOMPARE(screen->focusedControl(), int(kivo::PlayerControl::PlayPause));
        _screens.press(*screen, RemoteKey::Right);
        QCOMPARE(screen->focusedControl(), int(kivo::PlayerControl::Favorite));
        // Subtitles is one step from Favorite, so the first press reaches it and the second finds
        // no further button. The focus does not wrap round to PlayPause.
        _screens.press(*screen, RemoteKey::Right);
        _screens.press(*screen, RemoteKey::Right);
        QCOMPARE(screen->focusedControl(), int(kivo::PlayerControl::Subtitles)); // stops at the last
    }

    // What the end of an item does depends on whether another one follows and whether the bars are
    // up. With a next item it opens that one; without one it closes the screen if the bars are
    // hidden, or just hides them if they are shown.
    void endOfAnEpisodeMovesOnOrCloses() {
        {
            PlayRequest single;
            single.item = movie();
            auto alone = _screens.open(single);
            QSignalSpy closed(alone.get(), &PlayerController::closeRequested);
            _screens.hideBars(*alone);
            fake->report(state(600000, 600000, false, false, true));
            QCOMPARE(closed.size(), 1); // nothing shown: the end of the last item closes the screen
        }
        // The film's Open is still in the log; without this the comparison of opened URLs below
        // would start with the film.
        fake->clear();
        PlayRequest request;
        request.list = {episode("1"), episode("2")};
        request.item = request.list[0];
        auto screen = _screens.open(request);
        QSignalSpy closing(screen.get(), &PlayerController::closeRequested);
        _screens.hideBars(*screen);
        fake->report(state(600000, 600000, false, false, true));
        QCOMPARE(openedUrls(), QStringList({"http://127.0.0.1/ep/1", "http://127.0.0.1/ep/2"}));
        // The next episode starts from 0, not from the 600000 ms where the previous one ended.
        QCOMPARE(commandsOf(Command::Open).last().request.start.count(), 0);
        QCOMPARE(screen->index(), 1);
        QCOMPARE(closing.size(), 0);

        // The last one ends with the bars up: they only go away; the item stays.
        fake->report(state(600000, 600000, false, false, true));
        QCOMPARE(closing.size(), 0);
        QVERIFY(!screen->overlayVisible());
        // The engine reports playing from the start and then ends again with the bars hidden,
        // which would close the screen if it were a first end. It does not, since this opened item
        // has already had its end handled.
        fake->report(state(0, 600000, true));
        fake->report(state(600000, 600000, false, false, true));
        QCOMPARE(closing.size(), 0); // the end of one item is handled once
    }

    void anErrorInTheLastPercentsEndsTheItem() {
        PlayRequest request;
        request.list = {episode("1"), episode("2")};
        request.item = request.list[0];
        auto screen = _screens.open(request);
        // At 119000 of 120000 ms the item is over 99 % done, so the failure is taken as its end:
        // the next episode opens and no error is shown. The following test fails at under 7 % and
        // does get the error box.
        fake->report(state(119000, 120000));
        fake->fail("Connection lost");
        QCOMPARE(openedUrls().last(), QString("http://127.0.0.1/ep/2"));
        QVERIFY(!screen->hasError());
    }

    void okOnAnErrorTriesAgainWhereItStopped() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        fake->report(state(40000, 600000));
        fake->fail("Broken");
        QVERIFY(screen->hasError());
        QVERIFY(!screen->overlayVisible()); // the error box stands alone
        QCOMPARE(screen->errorText(), QString("Broken"));
        // OK on the error box opens the same film a second time. The start is the last position
        // reported before the failure, 40000 ms, though the request itself gave none.
        _screens.press(*screen, RemoteKey::Ok);
        QCOMPARE(commandsOf(Command::Open).size(), 2);
        QCOMPARE(commandsOf(Command::Open).last().request.start.count(), 40000);
    }

    void aStallReopensTheItemTwiceAtMost() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        fake->report(state(300000, 3600000, true));
        // Each round reports buffering at an unchanged position on both sides of a 25 s wait.
        // Rounds one and two reopen the film at 300000 ms; round three finds the allowance used
        // up. That makes three opens: the first one plus two restarts.
        for (int restart = 1; restart <= 3; ++restart) {
            fake->report(state(300000, 3600000, false, true));
            _screens.clock.advance(25s);
            fake->report(state(300000, 3600000, false, true));
        }
        QCOMPARE(commandsOf(Command::Open).size(), 3);
        QCOMPARE(commandsOf(Command::Open).last().request.start.count(), 300000);
        QCOMPARE(screen->stallRestarts(), 2);
    }

    void aQuickSeekPressMovesTenSecondsOnRelease() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        fake->report(state(60000, 600000));
        _screens.hideBars(*screen);
        // The press already moves the shown position by 10 s, from 1:00 to 1:10, but the engine is
        // not told yet. Waiting for the release lets a longer hold end in one seek instead of
        // many.
        screen->remoteKey(RemoteKey::Right, KeyPhase::Press);
        QVERIFY(seeksMs().isEmpty());
        QCOMPARE(screen->positionText(), QString("1:10"));
        screen->remoteKey(RemoteKey::Right, KeyPhase::Release);
        QCOMPARE(seeksMs(), QList<qint64>({70000}));
        QVERIFY(screen->overlayVisible());
        // As with a channel change, seeking shows the bars without focusing a button, so the next
        // arrow key can seek again.
        QCOMPARE(screen->focusedControl(), -1);
    }

    void holdingRightScrubsAndSeeksOnce() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        fake->report(state(60000, 3600000));
        _screens.hideBars(*screen);
        screen->remoteKey(RemoteKey::Right, KeyPhase::Press);
        // Thirty ticks of 100 ms make a hold of 3.0 s. The ticks at 0.1 to 0.3 s add nothing,
        // which leaves 21 + 6 that count. The target is 60000 + 10000 + 63000 + 54000 = 187000 ms,
        // well inside the one-hour film, so the end does not limit it.
        for (int i = 0; i < 30; ++i) {
            _screens.clock.advance(100ms);
            screen->remoteKey(RemoteKey::Right, KeyPhase::Repeat);
        }
        screen->remoteKey(RemoteKey::Right, KeyPhase::Release);
        // 10 s at once, then 3 s a tick from 0.4 s to 2.4 s (21 ticks), 9 s a tick from 2.5 s to 3.0 s (6
        // ticks).
        QCOMPARE(seeksMs(), QList<qint64>({60000 + 10000 + 21 * 3000 + 6 * 9000}));
    }

    void focusLostEndsAHold() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        fake->report(state(60000, 3600000));
        _screens.hideBars(*screen);
        screen->remoteKey(RemoteKey::Left, KeyPhase::Press);
        // When the keyboard focus goes away, no Release will arrive, so this call has to finish
        // the hold. It seeks to 60000 - 10000 = 50000 ms, and the further second on the clock
        // shows that the scrubbing has really stopped.
        screen->keyboardLost();
        QCOMPARE(seeksMs(), QList<qint64>({50000}));
        _screens.clock.advance(1s);
        QCOMPARE(seeksMs().size(), 1);
    }

    void upFocusesTheProgressBarOnAFilm() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        QVERIFY(!screen->barFocused());
        // On a film Up leaves the buttons for the progress bar, and Down comes back to PlayPause.
        // On a live channel the same key leaves the focus where it is.
        _screens.press(*screen, RemoteKey::Up);
        QVERIFY(screen->barFocused());
        _screens.press(*screen, RemoteKey::Down);
        QCOMPARE(screen->focusedControl(), int(kivo::PlayerControl::PlayPause));
    }

    // back() closes one layer per call and returns true when it had something to close. The order
    // is panel, then bars; false means that nothing was left and the screen itself may go.
    void backWalksPanelBarsThenCloses() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        screen->activateControl(kivo::PlayerControl::Subtitles);
        QCOMPARE(screen->panels()->panel(), PlayerPanels::Panel::Subtitles);
        QCOMPARE(screen->panels()->focusedRow(), 0);
        _screens.clock.advance(30s);
        QVERIFY(screen->overlayVisible()); // the bars stay while a panel is open
        QVERIFY(screen->back());
        QCOMPARE(screen->panels()->panel(), PlayerPanels::Panel::None);
        QCOMPARE(screen->focusedControl(), int(kivo::PlayerControl::PlayPause));
        QVERIFY(screen->back());
        QVERIFY(!screen->overlayVisible());
        QVERIFY(!screen->back());
    }

    void subtitlePanelRowsAndTiming() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        // The selected track "fa" gives the chip its language name. No audio track is reported, so
        // the audio chip falls back to Auto.
        fake->reportTracks({.text = {textTrack(0, "fa", "subrip", true)}, .textOn = true});
        QCOMPARE(screen->subtitlesChipText(), QString("Subtitles · Persian"));
        QCOMPARE(screen->audioChipText(), QString("Audio · Auto"));
        // The tester watches the panel model for the rest of the test and fails it if a change of
        // rows or data breaks the rules of Qt item models.
        QAbstractItemModelTester tester(screen->panels(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen->activateControl(kivo::PlayerControl::Subtitles);
        PlayerPanels& panels = *screen->panels();
        QStringList rows = panels.rowTexts();
        QCOMPARE(rows.first(), QString("Off"));
        // The row is found by its text, and the index is then used for all three presses, so the
        // rows must keep their places while the timing changes. Off is row 0 and a missing text
        // gives -1, so the check for more than 0 rules out both.
        const qsizetype later = rows.indexOf("Show later  (+0.5 s)");
        QVERIFY(later > 0);
        QVERIFY(rows.contains("Search online now…"));
        QVERIFY(rows.contains("Size · Medium"));

        QStringList toasts;
        connect(screen.get(), &PlayerController::toastChanged, this, [&] { toasts << screen->toast(); });
        // Each press shows its new total at once, but the engine is not told about the single
        // steps. 150 ms after the first press nothing has been sent; 150 ms later one command
        // carries the sum, 3 x 0.5 s = 1500 ms.
        for (int i = 0; i < 3; ++i) {
            panels.activateRow(int(later));
            _screens.clock.advance(50ms);
        }
        QCOMPARE(toasts,
                 QStringList({"Subtitle timing +0.5 s", "Subtitle timing +1.0 s", "Subtitle timing +1.5 s"}));
        QVERIFY(commandsOf(Command::SetSubtitleDelay).isEmpty());
        _screens.clock.advance(150ms);
        QCOMPARE(commandsOf(Command::SetSubtitleDelay).size(), 1);
        QCOMPARE(commandsOf(Command::SetSubtitleDelay)[0].ms, 1500ms);
        QVERIFY(panels.rowTexts().contains("Timing +1.5 s · OK to reset"));

        // Size steps are stored and sent at once.
        panels.activateRow(int(panels.rowTexts().indexOf("Size · Medium")));
        QCOMPARE(_screens.app->preferences()->subtitleScale(), 1.25);
        QVERIFY(panels.rowTexts().contains("Size · Large"));
        // The toast goes after 4 s.
        _screens.clock.advance(4s);
        QCOMPARE(screen->toast(), QString());
    }

    void aLiveSubtitlePanelHasNoSearchAndNoSwitch() {
        PlayRequest request;
        request.item = PlayItem::channel(channel("A"));
        auto screen = _screens.open(request);
        // No tracks are reported, and the exact comparison below leaves no room for further rows:
        // neither the online search nor the timing steps are offered.
        fake->reportTracks({});
        screen->activateControl(kivo::PlayerControl::Subtitles);
        QCOMPARE(screen->panels()->rowTexts(), QStringList({"Off", "Size · Medium"}));
    }

    void aResumedEpisodeGainsItsNextEpisodeWhenTheListArrives() {
        // The promise stays unanswered while the screen opens, so playback starts with a single
        // item and no next one. When the list comes in, the running episode "2" is found in it at
        // index 1, and "3" becomes its next episode.
        QPromise<QList<PlayItem>> promise;
        PlayRequest request;
        request.item = episode("2");
        request.pendingList = promise.future();
        auto screen = _screens.open(request);
        QVERIFY(!screen->hasNext());
        promise.start();
        promise.addResult(QList<PlayItem>{episode("1"), episode("2"), episode("3")});
        promise.finish();
        QTRY_VERIFY(screen->hasNext());
        QCOMPARE(screen->index(), 1);
        QVERIFY(screen->visibleControls().contains(kivo::PlayerControl::NextEpisode));
    }

    void theNextEpisodePromptNearTheEnd() {
        PlayRequest request;
        request.list = {episode("1"), episode("2")};
        request.item = request.list[0];
        auto screen = _screens.open(request);
        // 30 s remain of 45 minutes, which is near enough to the end for the prompt. Hiding the
        // bars makes it appear with no new report from the engine.
        fake->report(state(2670000, 2700000));
        QVERIFY(!screen->nextPromptVisible()); // never while the bars are shown
        _screens.hideBars(*screen);
        QVERIFY(screen->nextPromptVisible());
        QCOMPARE(screen->nextPromptText(), QString("Next episode  ·  S01E02  (OK)"));
        // While the prompt is shown, OK means play the next episode, though the current one has
        // not ended.
        _screens.press(*screen, RemoteKey::Ok);
        QCOMPARE(openedUrls().last(), QString("http://127.0.0.1/ep/2"));
    }

    void favouritesFromThePlayer() {
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        QVERIFY(!screen->favorite());
        screen->activateControl(kivo::PlayerControl::Favorite);
        QVERIFY(screen->favorite());
        QCOMPARE(screen->toast(), QString("Added to favorites"));
        screen->activateControl(kivo::PlayerControl::Favorite);
        QCOMPARE(screen->toast(), QString("Removed from favorites"));

        // The favourite button belongs to films and channels; an episode does not offer it.
        PlayRequest episodes;
        episodes.item = episode("1");
        auto other = _screens.open(episodes);
        QVERIFY(!other->visibleControls().contains(kivo::PlayerControl::Favorite));
    }

    // With the preference Persian, a film without Persian subtitles takes the provider's
    // Persian file; one that carries a Persian track fetches nothing.
    void theAutomaticFetchPrefersTheProvidersFile_data() {
        QTest::addColumn<QString>("embeddedLanguage");
        QTest::addColumn<bool>("added");
        QTest::newRow("nothing embedded") << "eng" << true;
        // "per" is the three-letter code for Persian and "fa" the two-letter one. The embedded
        // track has to match the preference although the codes differ.
        QTest::newRow("a per track is there") << "per" << false;
    }
    void theAutomaticFetchPrefersTheProvidersFile() {
        QFETCH(QString, embeddedLanguage);
        QFETCH(bool, added);
        _screens.app->preferences()->setSubtitleLang("fa");
        _screens.app->preferences()->setAutoSubtitles(true);
        // The lookup is started but left without a result, so the tracks and the first position
        // arrive before the provider's files are known. The automatic choice has to wait for this
        // future.
        QPromise<QList<kivo::SubtitleSource>> lookup;
        lookup.start();
        PlayRequest request;
        request.item = movie();
        request.pendingSubtitles = lookup.future();
        auto screen = _screens.open(request);
        fake->reportTracks({.text = {textTrack(0, embeddedLanguage)}});
        fake->report(state(1500, 600000));
        // The English file comes first in the list, so taking the first entry would fail the test.
        // The Persian one has to be picked by its language.
        lookup.addResult(
            QList<kivo::SubtitleSource>{{.url = "http://127.0.0.1:9/en.srt", .title = "EN", .lang = "en"},
                                        {.url = "http://127.0.0.1:9/fa.srt", .title = "", .lang = "fa"}});
        lookup.finish();
        if (added) {
            QTRY_COMPARE(commandsOf(Command::AddSubtitle).size(), 1);
            QVERIFY(
                commandsOf(Command::AddSubtitle)[0].subtitle ==
                (kivo::SubtitleFile{.path = "http://127.0.0.1:9/fa.srt", .label = "Provider", .lang = "fa"}));
        } else {
            QCoreApplication::processEvents(); // the fetch stops before it awaits anything
            QVERIFY(commandsOf(Command::AddSubtitle).isEmpty());
        }
    }

    // The online search asks Persian then English, lists what it found, and the chosen
    // result is downloaded and shown.
    void onlineSearchFindsDownloadsAndShows() {
        // The server is declared before the screen, so it is destroyed after it and is still there
        // for any request the screen makes.
        kivo::test::TestHttpServer server;
        qputenv("KIVO_CATALOGUE_ADDON_BASE", server.url("/catalogue").toUtf8());
        qputenv("KIVO_SUBTITLES_ADDON_BASE", server.url("/subs").toUtf8());
        const QByteArray file = server.url("/files/fa.srt").toUtf8();
        // One handler plays three services, told apart by how the path begins; rfind(prefix, 0) ==
        // 0 is a starts-with test. The catalogue gives the id tt7, the subtitle service gives one
        // Persian entry that links to /files/fa.srt, and any other path returns the subtitle text.
        server.fallback([file](const httplib::Request& r) {
            if (r.path.rfind("/catalogue/", 0) == 0)
                return kivo::test::Reply{.body = R"({"metas":[{"id":"tt7"}]})"};
            if (r.path.rfind("/subs/", 0) == 0)
                return kivo::test::Reply{.body = R"({"subtitles":[{"lang":"per","url":")" + file + R"("}]})"};
            return kivo::test::Reply{.body = "1\n00:00:01,000 --> 00:00:02,000\nHello\n",
                                     .contentType = "text/plain"};
        });
        _screens.app->preferences()->setSubtitleLang("fa");
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        screen->activateControl(kivo::PlayerControl::Subtitles);
        PlayerPanels& panels = *screen->panels();
        panels.activateRow(int(panels.rowTexts().indexOf("Search online now…")));
        // The results panel opens at once in its searching state, before the event loop has run.
        // The rows are therefore compared only after searching() has turned false.
        QCOMPARE(panels.panel(), PlayerPanels::Panel::OnlineResults);
        QVERIFY(panels.searching());
        QTRY_VERIFY(!panels.searching());
        QCOMPARE(panels.rowTexts(), QStringList({"Persian · Online #1"}));
        QCOMPARE(panels.focusedRow(), 0);

        _screens.press(*screen, RemoteKey::Ok);
        QTRY_COMPARE(commandsOf(Command::AddSubtitle).size(), 1);
        QCOMPARE(commandsOf(Command::AddSubtitle)[0].subtitle.label, QString("Online"));
        QCOMPARE(commandsOf(Command::AddSubtitle)[0].subtitle.lang, QString("per"));
        // An online result is handed to the engine as a downloaded local file, whereas a
        // provider's file is passed by its URL.
        QVERIFY(QFile::exists(commandsOf(Command::AddSubtitle)[0].subtitle.path));
        QTRY_COMPARE(screen->toast(), QString("Persian subtitles downloaded"));
        QCOMPARE(panels.panel(), PlayerPanels::Panel::None);
        // The new file starts with no delay, so a timing set for an earlier subtitle does not
        // carry over.
        QCOMPARE(commandsOf(Command::SetSubtitleDelay).last().ms, 0ms);
    }

    void anEmptySearchOffersBack() {
        kivo::test::TestHttpServer server;
        qputenv("KIVO_CATALOGUE_ADDON_BASE", server.url("/catalogue").toUtf8());
        qputenv("KIVO_SUBTITLES_ADDON_BASE", server.url("/subs").toUtf8());
        // A well-formed answer with an empty list means that the title is unknown. This is the
        // case that may say nothing was found, unlike the failures in the next test.
        server.fallback([](const httplib::Request&) { return kivo::test::Reply{.body = R"({"metas":[]})"}; });
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        screen->activateControl(kivo::PlayerControl::Subtitles);
        PlayerPanels& panels = *screen->panels();
        panels.activateRow(int(panels.rowTexts().indexOf("Search online now…")));
        QTRY_VERIFY(!panels.searching());
        QCOMPARE(panels.message(), QString("Nothing found for this title."));
        QCOMPARE(panels.rowTexts(), QStringList({"Back"}));
        // The results panel sits on top of the subtitles panel, so one back() goes up a single
        // level instead of closing the panels altogether.
        QVERIFY(screen->back()); // Back returns to the subtitles panel
        QCOMPARE(panels.panel(), PlayerPanels::Panel::Subtitles);
        QCOMPARE(panels.focusedRow(), 0);
    }

    // Services that could not be asked say nothing about the title: the panel does not
    // claim that nothing exists.
    void aSearchThatCannotBeMadeSaysSo_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("busy");
        // A success status is not enough: a 200 reply whose body is a web page instead of JSON has
        // to be reported like the 500, and not as an empty result.
        QTest::newRow("not an answer") << 200 << QByteArray("<html>sign in</html>");
    }
    void aSearchThatCannotBeMadeSaysSo() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        kivo::test::TestHttpServer server;
        qputenv("KIVO_CATALOGUE_ADDON_BASE", server.url("/catalogue").toUtf8());
        qputenv("KIVO_SUBTITLES_ADDON_BASE", server.url("/subs").toUtf8());
        server.fallback([status, body](const httplib::Request&) {
            return kivo::test::Reply{.status = status, .body = body, .contentType = "text/html"};
        });
        PlayRequest request;
        request.item = movie();
        auto screen = _screens.open(request);
        screen->activateControl(kivo::PlayerControl::Subtitles);
        PlayerPanels& panels = *screen->panels();
        panels.activateRow(int(panels.rowTexts().indexOf("Search online now…")));
        QTRY_VERIFY(!panels.searching());
        QCOMPARE(panels.message(), QString("Could not search online subtitles."));
        QCOMPARE(panels.rowTexts(), QStringList({"Back"}));
    }
};

// The guiless main creates a QCoreApplication, which supplies the event loop without needing a
// display. The .moc include after it is required because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestPlayerController)
#include "test_player_controller.moc"
