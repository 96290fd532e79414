/*
 * Checks the decisions behind the player screen as plain calculations: what an item is called and
 * keyed by, which position is kept, when the end or the next-episode prompt is reached, how a held
 * key moves the seek target, and when a stall leads to a restart. No player runs here. The seek
 * and stall objects get the current time as an argument, so a test covers minutes of playback
 * without waiting, and the order and spacing of those times is part of what is tested. Each test
 * builds its own objects and shares nothing with the others.
 */
#include "player/screen/hold_to_seek.h"
#include "player/screen/play_item.h"
#include "player/screen/playback_rules.h"

#include <QTest>

using namespace std::chrono_literals;
using kivo::HoldToSeek;
using kivo::PlayItem;
using std::chrono::milliseconds;
using Opt = std::optional<milliseconds>;
namespace playback = kivo::playback;

// Test columns travel as QVariant, so a column type from outside Qt has to be known to its
// meta-type system. An empty Opt is a real expected value in the tables below, distinct from 0 ms.
Q_DECLARE_METATYPE(Opt)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

class TestPlaybackRules : public QObject {
    Q_OBJECT

private slots:
    // An absent part takes its decoration with it: without a year there is no " · " and no "()",
    // and without a rating no star. The rating goes into the detail only, never into the title
    // used for searching.
    void movieItem_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("searchTitle");
        QTest::newRow("year and rating") << "2019"
                                         << "7.5"
                                         << "2019 · ★ 7.5"
                                         << "Name (2019)";
        QTest::newRow("neither") << ""
                                 << ""
                                 << ""
                                 << "Name";
        QTest::newRow("rating only") << ""
                                     << "6"
                                     << "★ 6"
                                     << "Name";
    }
    void movieItem() {
        QFETCH(QString, year);
        QFETCH(QString, rating);
        const PlayItem item = PlayItem::movie({.streamId = "7",
                                               .name = "Name",
                                               .posterUrl = "p",
                                               .streamUrl = "u",
                                               .rating = rating,
                                               .year = year});
        // The key is the kind and the stream id joined by a colon, the same form historyItem hands
        // back to fromHistory.
        QCOMPARE(item.key, QString("movie:7"));
        QFETCH(QString, detail);
        QFETCH(QString, searchTitle);
        QCOMPARE(item.detail, detail);
        QCOMPARE(item.searchTitle, searchTitle);
    }

    // The episode is season 1, number 2 in every row; only its title varies. Whatever the title
    // looks like, the detail must come out as the code, then " · " and the name if there is one.
    void episodeItem_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("code and name") << "S01E02 – The Start"
                                       << "S01E02 · The Start";
        QTest::newRow("code only") << "S01E02"
                                   << "S01E02";
        QTest::newRow("show, code, name") << "Show s01e02 - Pilot"
                                          << "S01E02 · Pilot";
        // With no code in the title, the code is built from the season and episode numbers, padded
        // to two digits, and the blanks around the name are dropped.
        QTest::newRow("no code") << "  Pilot  "
                                 << "S01E02 · Pilot";
        // The name is what follows the last code, so "recap" between the two mentions is lost
        // along with the first one.
        QTest::newRow("last mention wins") << "S01E02 recap S01E02: Again"
                                           << "S01E02 · Again";
    }
    void episodeItem() {
        QFETCH(QString, title);
        QFETCH(QString, detail);
        const kivo::SeriesItem series{.seriesId = "9", .name = "Show", .coverUrl = "c"};
        const kivo::SeriesEpisodeItem episode{.id = "44",
                                              .season = 1,
                                              .episodeNum = 2,
                                              .title = title,
                                              .streamUrl = "e",
                                              .subtitleSources = {{.url = "s"}}};
        const PlayItem item = PlayItem::episode(series, episode);
        QCOMPARE(item.detail, detail);
        QCOMPARE(item.key, QString("episode:9:44"));
        QCOMPARE(item.title, QString("Show"));
        // The search title is built from the show and the code alone, so the same text is expected
        // for every row, however the episode is titled.
        QCOMPARE(item.searchTitle, QString("Show S01E02"));
        QCOMPARE(item.subtitleSources.size(), 1);
        // The code must be readable back out of the detail, also when the detail is nothing but
        // the code.
        QCOMPARE(item.episodeCodeOfDetail(), QString("S01E02"));
    }

    void historyItem() {
        // The stored title is split at its first " · " only: the rest keeps its own separator and
        // becomes the detail. storedTitle() must join the two to exactly the stored text, or
        // saving a resumed episode would change its title.
        const PlayItem episode = PlayItem::fromHistory(
            "episode:9:44",
            {.title = "Show · S01E02 · The Start", .posterUrl = "c", .streamUrl = "e", .positionSec = 90});
        QCOMPARE(episode.title, QString("Show"));
        QCOMPARE(episode.detail, QString("S01E02 · The Start"));
        QCOMPARE(episode.searchTitle, QString("Show S01E02"));
        QCOMPARE(episode.kind, kivo::StreamContentKind::series);
        QCOMPARE(episode.storedTitle(), QString("Show · S01E02 · The Start"));

        // Neither history entry states a kind, yet this one must come back as a movie and the one
        // above as a series. A title without a separator leaves the detail empty.
        const PlayItem movie = PlayItem::fromHistory("movie:7", {.title = "Name"});
        QCOMPARE(movie.detail, QString());
        QCOMPARE(movie.searchTitle, QString("Name"));
        QCOMPARE(movie.kind, kivo::StreamContentKind::movie);
    }

    // Seasons go in as 10, 2, 1 and must come out as 1, 2, 10. Sorted as text, "10" would land
    // before "2" and the next episode after season 1 would be the wrong one.
    void playListSortsSeasonsNumerically() {
        kivo::SeriesItem series{.seriesId = "1", .name = "S"};
        series.seasons.insert(10, {{.id = "c", .season = 10, .episodeNum = 1}});
        series.seasons.insert(
            2, {{.id = "b1", .season = 2, .episodeNum = 1}, {.id = "b2", .season = 2, .episodeNum = 2}});
        series.seasons.insert(1, {{.id = "a", .season = 1, .episodeNum = 1}});
        const QList<PlayItem> list = kivo::episodePlayList(series);
        QStringList keys;
        for (const PlayItem& item : list)
            keys << item.key;
        QCOMPARE(keys, QStringList({"episode:1:a", "episode:1:b1", "episode:1:b2", "episode:1:c"}));
        QCOMPARE(kivo::indexOfKey(list, "episode:1:b2"), 2);
        QCOMPARE(kivo::indexOfKey(list, "episode:1:zz"), -1);
    }

    // Three results are told apart: an empty value (no position to save), 0 ms (start from the
    // beginning next time) and the position itself. At 4999 ms the result is empty, at 5000 ms it
    // is 5000 ms. Without a duration there is no end to compare with, so the position is kept.
    void savedPosition_data() {
        QTest::addColumn<bool>("live");
        QTest::addColumn<Opt>("duration");
        QTest::addColumn<milliseconds>("position");
        QTest::addColumn<Opt>("saved");
        QTest::newRow("a glance of 4 s") << false << Opt(600s) << milliseconds(4999) << Opt();
        QTest::newRow("5 s is kept") << false << Opt(600s) << milliseconds(5000) << Opt(5000ms);
        QTest::newRow("96 % keeps its place") << false << Opt(100s) << milliseconds(96000) << Opt(96000ms);
        QTest::newRow("98 % starts over") << false << Opt(100s) << milliseconds(98000) << Opt(0ms);
        QTest::newRow("unknown duration") << false << Opt() << milliseconds(50000) << Opt(50000ms);
        QTest::newRow("live never") << true << Opt() << milliseconds(50000) << Opt();
    }
    void savedPosition() {
        QFETCH(bool, live);
        QFETCH(Opt, duration);
        QFETCH(milliseconds, position);
        QFETCH(Opt, saved);
        QCOMPARE(playback::positionToSave(live, duration, position), saved);
    }

    // The two answers follow different limits. Near the end is a share of the length: 2669 of 2700
    // s is 98.9 %, which counts, while 2619 s is 97 % and does not. The prompt goes by time left:
    // 2700 − 2670 = 30 s shows it, 31 s does not. Each also needs a minimum length: a 60.9 s clip
    // has no near end even at 99.8 %, and a 90 s clip has one but gets no prompt.
    void endAndPrompt_data() {
        QTest::addColumn<Opt>("duration");
        QTest::addColumn<milliseconds>("position");
        QTest::addColumn<bool>("nearEnd");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("2-minute episode at 99 %") << Opt(120s) << milliseconds(118900) << true << true;
        QTest::newRow("45-minute episode, 30 s left") << Opt(2700s) << milliseconds(2670000) << true << true;
        QTest::newRow("45-minute episode, 31 s left") << Opt(2700s) << milliseconds(2669000) << true << false;
        QTest::newRow("45-minute episode at 97 %") << Opt(2700s) << milliseconds(2619000) << false << false;
        QTest::newRow("90-second clip at the end") << Opt(90s) << milliseconds(89000) << true << false;
        QTest::newRow("60.9 s clip is too short") << Opt(60900ms) << milliseconds(60800) << false << false;
        QTest::newRow("unknown duration") << Opt() << milliseconds(5000000) << false << false;
    }
    void endAndPrompt() {
        QFETCH(Opt, duration);
        QFETCH(milliseconds, position);
        QFETCH(bool, nearEnd);
        QFETCH(bool, prompt);
        QCOMPARE(playback::nearEnd(false, duration, position), nearEnd);
        // The flags can only rule an answer out. With the first one set nothing is near its end,
        // and the prompt needs its first flag true and its third false, whatever the position.
        QCOMPARE(playback::nearEnd(true, duration, position), false);
        QCOMPARE(playback::showNextPrompt(true, duration, false, position), prompt);
        QCOMPARE(playback::showNextPrompt(false, duration, false, position), false);
        QCOMPARE(playback::showNextPrompt(true, duration, true, position), false);
    }

    void zapWrapsBothWays() {
        // Channels [A, B, C] playing A: up plays C, down plays B.
        QCOMPARE(playback::wrapIndex(0, -1, 3), 2);
        QCOMPARE(playback::wrapIndex(0, +1, 3), 1);
        // Last to first, and below, a list of one stays where it is. In C++ −1 % 3 is −1, so a
        // bare remainder would fail the upward step from index 0.
        QCOMPARE(playback::wrapIndex(2, +1, 3), 0);
        QCOMPARE(playback::wrapIndex(0, -1, 1), 0);
    }

    void controls() {
        using C = kivo::PlayerControl;
        // The lists are compared in order, so moving a control fails here too. The first flag
        // takes Replay and Forward away, the second adds Favorite; two audio tracks bring up
        // Audio, one or none does not. PlayPause and Subtitles are in all three lists.
        QCOMPARE(playback::visibleControls(false, true, 2, true),
                 QList<int>({C::Replay, C::PlayPause, C::Forward, C::Favorite, C::Audio, C::Subtitles,
                             C::NextEpisode}));
        QCOMPARE(playback::visibleControls(true, true, 1, false),
                 QList<int>({C::PlayPause, C::Favorite, C::Subtitles}));
        QCOMPARE(playback::visibleControls(false, false, 0, false),
                 QList<int>({C::Replay, C::PlayPause, C::Forward, C::Subtitles}));
    }

    // Offsets are in milliseconds and shown with one decimal and a sign, except for a plain "0 s".
    // The minus is the character U+2212, not a hyphen, so a comparison with "-1.5 s" would fail.
    void subtitleTiming() {
        QCOMPARE(playback::offsetLabel(0), QString("0 s"));
        QCOMPARE(playback::offsetLabel(500), QString("+0.5 s"));
        QCOMPARE(playback::offsetLabel(-1500), QString("\u22121.5 s"));
        QCOMPARE(playback::offsetLabel(60000), QString("+60.0 s"));
        // Moves stop at one minute either way: 59800 + 500 would be 60300 and becomes 60000.
        QCOMPARE(playback::movedOffset(59800, 500), 60000);
        QCOMPARE(playback::movedOffset(-59800, -500), -60000);
        // A step of 0 means reset, not "stay": 1500 goes to 0.
        QCOMPARE(playback::movedOffset(1500, 0), 0);
    }

    void subtitleSizeCycles() {
        double factor = 1.0;
        QStringList names;
        // The name is taken before each step, so four rounds show all three sizes and the return
        // to the first.
        for (int i = 0; i < 4; ++i) {
            names << playback::subtitleSizeName(factor);
            factor = playback::nextSubtitleScale(factor);
        }
        QCOMPARE(names, QStringList({"Medium", "Large", "Small", "Medium"}));
    }

    // Holding Right: 10 s at once, nothing for 0.4 s, 3 s per tick until 2.5 s, then 9 s,
    // from 6 s on 30 s; one seek on release.
    void holdToSeekSteps() {
        HoldToSeek seek;
        const Opt duration = 3600s;
        seek.start(+1, 0ms, 100s, duration);
        QCOMPARE(seek.target(), Opt(110s));
        QList<qint64> moves;
        milliseconds last = *seek.target();
        // Starting at 100 ms with 100 ms ticks, entry i of moves belongs to (i + 1) × 100 ms, so
        // entry 24 is 2500 ms. The total is 110 + 21 × 3 + 35 × 9 + 6 × 30 = 668 s, far enough
        // from the end of the 3600 s that the limit there does not shorten a step.
        for (milliseconds now = 100ms; now <= 6500ms; now += HoldToSeek::tickInterval) {
            seek.tick(now, duration);
            moves << (*seek.target() - last).count() / 1000;
            last = *seek.target();
        }
        QCOMPARE(moves.mid(0, 3), QList<qint64>({0, 0, 0})); // 100–300 ms
        QCOMPARE(moves.at(3), 3);                            // 400 ms
        QCOMPARE(moves.at(23), 3);                           // 2400 ms
        QCOMPARE(moves.at(24), 9);                           // 2500 ms
        QCOMPARE(moves.at(58), 9);                           // 5900 ms
        QCOMPARE(moves.at(59), 30);                          // 6000 ms
        // Releasing hands out the target once and ends the hold; a second release gives nothing,
        // so it cannot cause another seek.
        QCOMPARE(seek.end(6500ms), Opt(last));
        QVERIFY(!seek.holding());
        QCOMPARE(seek.end(6600ms), Opt());
    }

    // Quick presses while the engine still reports the old position: each adds to the
    // target sent last, until that seek has had time to land.
    void quickPressesAddUpOnThePendingTarget() {
        HoldToSeek seek;
        const Opt duration = 600s;
        const milliseconds reported = 60s; // what the engine says throughout
        milliseconds now = 0ms;
        for (int press = 1; press <= 4; ++press) {
            // The reported position stays 60 s, so only the pending target can make the presses
            // add up: 70, 80, 90, 100 s. The 150 ms between a release and the next press is
            // shorter than the settling time.
            seek.start(+1, now, reported, duration);
            now += 80ms;
            QCOMPARE(seek.end(now), Opt(reported + 10s * press));
            now += 150ms;
        }
        QCOMPARE(seek.base(now, reported), 100s);
        // A seek sent from elsewhere (the forward button) is pending as well.
        seek.noteSeek(110s, now);
        // Back 10 s from the noted 110 s gives 100 s. Counting from the reported 60 s would give
        // 50 s.
        seek.start(-1, now + 100ms, reported, duration);
        QCOMPARE(seek.end(now + 200ms), Opt(100s));
        // Once it has had time to land, the engine's position counts again.
        const milliseconds later = now + 200ms + HoldToSeek::settleTime;
        // Exactly settleTime after the release the pending target no longer counts; the limit
        // itself belongs to the landed side.
        QCOMPARE(seek.base(later, 101s), 101s);
        seek.noteSeek(50s, later);
        // Forgetting drops a pending target at once: without it, base() would still answer 50 s
        // here.
        seek.forgetSeek();
        QCOMPARE(seek.base(later, 101s), 101s);
    }

    void holdToSeekStaysInside() {
        HoldToSeek back;
        // 4 − 10 s is held at 0. Forwards, 595 + 10 = 605 s is held at 598 s, 2 s short of the
        // end, and further ticks at the larger steps must not push it past that.
        back.start(-1, 0ms, 4s, Opt(600s));
        QCOMPARE(back.target(), Opt(0ms));
        HoldToSeek forward;
        forward.start(+1, 0ms, 595s, Opt(600s));
        QCOMPARE(forward.target(), Opt(598s));
        for (milliseconds now = 0ms; now < 8s; now += 100ms)
            forward.tick(now, Opt(600s));
        QCOMPARE(forward.target(), Opt(598s));
    }

    void stallRestartsTwiceThenEnds() {
        playback::StallWatch watch;
        using A = playback::StallWatch::Action;
        playback::StallWatch::Facts buffering{.buffering = true, .duration = 3600s, .position = 600s};
        // The first buffering check only starts the count, and 25 s later the restart is due. The
        // check at 26 s starts the next count, hence 26 + 25 = 51 s for the second restart.
        QCOMPARE(watch.check(buffering, 0s, false), A::none);
        QCOMPARE(watch.check(buffering, 24s, false), A::none);
        QCOMPARE(watch.check(buffering, 25s, false), A::restart);
        QCOMPARE(watch.check(buffering, 26s, false), A::none); // a new stall starts counting
        QCOMPARE(watch.check(buffering, 51s, false), A::restart);
        QCOMPARE(watch.check(buffering, 76s, false), A::none); // two restarts are all
        QCOMPARE(watch.restarts(), 2);

        // Playing again forgets the restarts.
        QCOMPARE(watch.check({.playing = true, .duration = 3600s, .position = 700s}, 80s, false), A::none);
        QCOMPARE(watch.restarts(), 0);

        // A second stall within 90 s of the end ends the item.
        playback::StallWatch nearEnd;
        // Here 3600 − 3550 = 50 s are left. Even so the first stall still restarts; only the
        // second, counted from 30 s to 55 s, ends the item.
        playback::StallWatch::Facts late{.buffering = true, .duration = 3600s, .position = 3550s};
        nearEnd.check(late, 0s, false);
        QCOMPARE(nearEnd.check(late, 25s, false), A::restart);
        nearEnd.check(late, 30s, false);
        QCOMPARE(nearEnd.check(late, 55s, false), A::end);

        // Live streams, errors and a hold-to-seek never count as a stall.
        playback::StallWatch other;
        // All three have buffering set, so the one other flag in each is what must keep the stall
        // from counting. They share one watch, which works because none of them may leave a count
        // behind for the next.
        for (const auto& facts : {playback::StallWatch::Facts{.live = true, .buffering = true},
                                  playback::StallWatch::Facts{.error = true, .buffering = true},
                                  playback::StallWatch::Facts{.buffering = true, .scrubbing = true}}) {
            QCOMPARE(other.check(facts, 0s, false), A::none);
            QCOMPARE(other.check(facts, 100s, false), A::none);
            QVERIFY(!other.stalled());
        }
    }
};

QTEST_APPLESS_MAIN(TestPlaybackRules)
#include "test_playback_rules.moc"
