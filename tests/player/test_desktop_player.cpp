#include "engine_harness.h"
#include "player/mpv_library.h"
#include "player_media.h"
#include "support/run_sync.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;
using kivo::DesktopPlayer;
using kivo::MpvClient;
using kivo::test::EngineHarness;
using kivo::test::LiveStreamServer;
using kivo::test::ManualClock;
using kivo::test::PlayerMedia;
using kivo::test::Reply;
using kivo::test::runSync;
using kivo::test::TestHttpServer;

namespace {

using Seen = EngineHarness::Seen;

kivo::PlaybackRequest openArgs(const QString& url, bool live, qint64 startMs = 0) {
    return {.url = url, .live = live, .start = std::chrono::milliseconds(startMs)};
}

QString joined(const QVariant& list) {
    return list.toStringList().join(QLatin1Char(','));
}

int count(const EngineHarness& harness, Seen::Kind kind) {
    return harness.count(kind);
}

// The position in the list of the track in use, or -1.
int selectedIn(const QList<kivo::TrackInfo>& tracks) {
    for (qsizetype i = 0; i < tracks.size(); ++i)
        if (tracks[i].selected())
            return int(i);
    return -1;
}

// Awaits a task and notes that it completed: a free function, so that nothing
// it reads lives outside its own frame.
QCoro::Task<void> noteDone(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

} // namespace

class TestDesktopPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(PlayerMedia::get().ok(), "ffmpeg could not make the test media"); }

    void subDelayText_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("half a second") << qint64(500) << "0.5";
        QTest::newRow("minus one second") << qint64(-1000) << "-1.0";
        QTest::newRow("zero") << qint64(0) << "0.0";
        QTest::newRow("minus one and a half") << qint64(-1500) << "-1.5";
        QTest::newRow("quarter") << qint64(1250) << "1.25";
        QTest::newRow("below a second, negative") << qint64(-40) << "-0.04";
    }
    void subDelayText() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(DesktopPlayer::subDelayText(ms), text);
    }

    // Every open resets the timing and hands mpv the language preference list.
    void openSetsSubtitleTimingAndLanguages_data() {
        QTest::addColumn<QVariant>("textLang");
        QTest::addColumn<QString>("slang");
        QTest::newRow("none") << QVariant() << "en,eng,en,eng";
        QTest::newRow("fa") << QVariant("fa") << "fa,per,fas,en,eng";
        QTest::newRow("fr") << QVariant("fr") << "fr,fre,fra,en,eng";
        QTest::newRow("pt, not in the table") << QVariant("pt") << "pt,pt,en,eng";
    }
    void openSetsSubtitleTimingAndLanguages() {
        QFETCH(QVariant, textLang);
        QFETCH(QString, slang);
        EngineHarness harness;
        runSync(harness.engine->setSubtitleDelay(-1500ms));
        QCOMPARE(harness.engine->propertyValue("sub-delay").toDouble(), -1.5);

        kivo::PlaybackRequest args = openArgs(PlayerMedia::get().film(), false);
        if (textLang.isValid())
            args.textLang = textLang.toString();
        runSync(harness.engine->open(args));
        QCOMPARE(joined(harness.engine->propertyValue("slang")), slang);
        QCOMPARE(harness.engine->propertyValue("sub-delay").toDouble(), 0.0);
        QCOMPARE(harness.engine->propertyValue("hr-seek").toBool(), false); // mpv reads "no" back as false
        QCOMPARE(harness.engine->propertyValue("hr-seek-framedrop").toBool(), true);
        QCOMPARE(harness.engine->propertyValue("cache-on-disk").toBool(), false);
    }

    // A film starts where it was left; a live stream always joins at the live point.
    void startPosition_data() {
        QTest::addColumn<bool>("live");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("minMs");
        QTest::addColumn<qint64>("maxMs");
        // Seeks land on key frames (one a second in the test film).
        QTest::newRow("film from 5 s") << false << qint64(5000) << qint64(3900) << qint64(7000);
        QTest::newRow("film from the start") << false << qint64(0) << qint64(0) << qint64(1500);
        QTest::newRow("live ignores the start") << true << qint64(5000) << qint64(0) << qint64(1500);
    }
    void startPosition() {
        QFETCH(bool, live);
        QFETCH(qint64, startMs);
        QFETCH(qint64, minMs);
        QFETCH(qint64, maxMs);
        EngineHarness harness;
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), live, startMs)));
        QVERIFY(harness.waitForPlaying());
        const kivo::PlaybackState first = harness.lastState();
        const qint64 position = first.positionMs();
        QVERIFY2(position >= minMs && position <= maxMs, qPrintable(QString::number(position)));
        QCOMPARE(first.live, live);
    }

    void filmPlaysToItsEnd() {
        EngineHarness harness;
        harness.engine->setPropertyNow("speed", "8");
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), false)));
        QVERIFY(harness.waitForState([](const kivo::PlaybackState& e) { return e.ended(); }));
        QVERIFY(harness.caughtUp());
        const kivo::PlaybackState last = harness.lastState();
        QCOMPARE(last.ended(), true);
        QVERIFY(qAbs(last.durationMs().toLongLong() - 12000) < 500);
        QCOMPARE(last.playing(), false);
        QCOMPARE(count(harness, Seen::Error), 0);
    }

    // mpv reads addresses of its own that are no stream: a generated picture, a
    // descriptor, an edit list reading any file. The engine plays none of them, live or not.
    void addressesThatAreNoStreamAreRefused_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("live");
        QTest::newRow("lavfi") << "av://lavfi:testsrc=duration=30" << false;
        QTest::newRow("lavfi, live") << "av://lavfi:testsrc=duration=30" << true;
        QTest::newRow("edit list") << "edl://" + PlayerMedia::get().film() + ",0,2" << false;
        QTest::newRow("descriptor") << "fd://0" << false;
        QTest::newRow("memory") << "memory://#EXTM3U" << false;
        QTest::newRow("data") << "data:video/mp4;base64,AAAA" << false;
        QTest::newRow("smb") << "smb://nas/share/film.mkv" << false;
    }
    void addressesThatAreNoStreamAreRefused() {
        QFETCH(QString, url);
        QFETCH(bool, live);
        EngineHarness harness(50ms);
        runSync(harness.engine->open(openArgs(url, live)));
        QVERIFY(harness.waitFor(Seen::Error));
        QCOMPARE(harness.lastError(), QString("This address cannot be played."));
        QCOMPARE(count(harness, Seen::Reconnecting), 0);
        for (const kivo::PlaybackState& state : harness.states())
            QVERIFY(!state.playing());
    }

    // A live item never reports a length or an end; its end is a reason to reconnect.
    void liveStateHasNoDurationAndNoEnd() {
        EngineHarness harness(50ms);
        harness.engine->setPropertyNow("speed", "8");
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), true)));
        QVERIFY(harness.waitFor(Seen::Reconnecting));
        QVERIFY(count(harness, Seen::State) > 10);
        for (const kivo::PlaybackState& state : harness.states()) {
            QCOMPARE(state.duration, std::nullopt);
            QCOMPARE(state.ended(), false);
        }
        runSync(harness.engine->stop());
    }

    // Two provider files are loaded, then mpv picks by the language list.
    void tracksWithExternalSubtitles() {
        EngineHarness harness;
        kivo::PlaybackRequest args = openArgs(PlayerMedia::get().film(), false);
        args.textLang = "fa";
        args.subtitles = {
            {.path = PlayerMedia::get().persianSrt(), .label = "Provider", .lang = "fa"},
            {.path = PlayerMedia::get().germanSrt()},
        };
        runSync(harness.engine->open(args));
        QVERIFY(harness.waitForTracks([](const kivo::TrackList& e) { return e.text.size() == 3; }));
        // Adding the German file selects it first; "auto" then settles on Persian. Wait for
        // the settled list rather than the first one that has subtitles on.
        QVERIFY(harness.waitForTracks(
            [](const kivo::TrackList& e) { return e.textOn && e.text.size() == 3 && e.text[1].selected(); }));
        const kivo::TrackList tracks = harness.lastTracks();

        const QList<kivo::TrackInfo>& audio = tracks.audio;
        QCOMPARE(audio.size(), 2);
        QCOMPARE(audio[0].language(), "eng");
        QCOMPARE(audio[0].label(), "Main");
        QCOMPARE(audio[0].selected(), true);
        QCOMPARE(audio[0].kind(), kivo::TrackInfo::Kind::Audio);
        QCOMPARE(audio[1].language(), "per");
        QCOMPARE(audio[1].channelCount(), -1);
        // mpv's own ids: what selecting a track names.
        QCOMPARE(audio[0].id(), 1);
        QCOMPARE(audio[1].id(), 2);

        const QList<kivo::TrackInfo>& text = tracks.text;
        QCOMPARE(text[0].language(), "eng");
        QCOMPARE(text[0].external(), false);
        QCOMPARE(text[1].language(), "fa");
        QCOMPARE(text[1].label(), "Provider");
        QCOMPARE(text[1].external(), true);
        QCOMPARE(text[2].language(), "und");
        QCOMPARE(text[2].external(), true);
        QCOMPARE(text[2].kind(), kivo::TrackInfo::Kind::Subtitle);
        // The German file was selected when it was added; "auto" then chose Persian.
        QCOMPARE(text[1].selected(), true);
        QCOMPARE(text[2].selected(), false);

        QVERIFY(QTest::qWaitFor([&] { return harness.engine->subtitleText().startsWith("Persian line"); },
                                10000));
        // Text subtitles are drawn by the video surface, not by mpv.
        QCOMPARE(harness.engine->propertyValue("sub-visibility").toBool(), false);
    }

    // The next file opened after one that reached its end (an episode moving on): none of
    // its states says ended, from its first one, and it plays from its start.
    void theNextFileIsNotEnded() {
        EngineHarness harness;
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), false, 11000)));
        QVERIFY(harness.waitForState([](const kivo::PlaybackState& e) { return e.ended(); }));
        const qsizetype before = harness.seen.size();
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), false)));
        QTRY_VERIFY_WITH_TIMEOUT(harness.lastState().playing() && harness.lastState().positionMs() > 1000,
                                 15000);
        for (qsizetype i = before; i < harness.seen.size(); ++i) {
            const Seen& event = harness.seen[i];
            if (event.kind != Seen::State)
                continue;
            // Only the old file's last states, at its end, may still say so.
            QVERIFY2(!event.state.ended() || event.state.positionMs() >= 11000,
                     qPrintable(QString::number(event.state.positionMs())));
        }
    }

    // A computer whose audio device cannot be opened (none there, or the one chosen gone):
    // the film plays on in silence with its audio track still the one in use, so that the
    // audio chip and panel name and check it.
    void audioTrackStaysSelectedWithoutAnAudioDevice() {
        EngineHarness harness(2000ms, EngineHarness::Timers::real, /*audioOutput=*/true);
        harness.engine->setPropertyNow("audio-device", "alsa/kivo-no-such-device");
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), false)));
        QVERIFY(harness.waitForPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(harness.lastState().positionMs() > 1500, 15000);
        const QList<kivo::TrackInfo> audio = harness.lastTracks().audio;
        QCOMPARE(audio.size(), 2);
        QCOMPARE(audio[0].selected(), true);
        QCOMPARE(audio[1].selected(), false);
    }

    void selectTrack_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index"); // in the reported list; past its end: an id mpv does not know
        QTest::addColumn<int>("selectedAudio");
        QTest::addColumn<int>("selectedText"); // -1: subtitles off
        // Before: first audio track and the added file (selected when added).
        QTest::newRow("second audio") << "audio" << 1 << 1 << 1;
        QTest::newRow("audio out of range does nothing") << "audio" << 5 << 0 << 1;
        QTest::newRow("embedded subtitles") << "text" << 0 << 0 << 0;
        QTest::newRow("text out of range turns subtitles off") << "text" << 7 << 0 << -1;
        QTest::newRow("text -1 turns subtitles off") << "text" << -1 << 0 << -1;
    }
    void selectTrack() {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(int, selectedAudio);
        QFETCH(int, selectedText);
        EngineHarness harness;
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), false)));
        runSync(harness.engine->addSubtitle({.path = PlayerMedia::get().persianSrt(), .lang = "fa"}));
        QVERIFY(harness.waitForTracks(
            [](const kivo::TrackList& e) { return e.text.size() == 2 && e.text[1].selected(); }));

        // The id of the track at `index` as reported; past the list's end, one mpv does not know.
        const kivo::TrackList before = harness.lastTracks();
        const QList<kivo::TrackInfo>& list = kind == "audio" ? before.audio : before.text;
        const auto idAt = [&list](int at) { return at < list.size() ? list[at].id() : 1000 + at; };
        if (kind == "audio")
            runSync(harness.engine->setAudioTrack(idAt(index)));
        else
            runSync(harness.engine->setSubtitleTrack(index < 0 ? std::nullopt : std::optional(idAt(index))));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const kivo::TrackList tracks = harness.lastTracks();
                return selectedIn(tracks.audio) == selectedAudio && selectedIn(tracks.text) == selectedText;
            },
            5000));
        QVERIFY(harness.caughtUp());
        const kivo::TrackList tracks = harness.lastTracks();
        QCOMPARE(selectedIn(tracks.audio), selectedAudio);
        QCOMPARE(selectedIn(tracks.text), selectedText);
        QCOMPARE(tracks.textOn, selectedText >= 0);
    }

    void addSubtitleWithEmptyPathDoesNothing() {
        EngineHarness harness;
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), false)));
        QVERIFY(harness.waitForPlaying());
        runSync(harness.engine->addSubtitle({.path = "", .lang = "fa"}));
        QVERIFY(harness.caughtUp());
        QCOMPARE(harness.lastTracks().text.size(), 1);
    }

    void pauseSeekAndPlay() {
        EngineHarness harness;
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), false)));
        QVERIFY(harness.waitForPlaying());
        runSync(harness.engine->pause());
        QVERIFY(QTest::qWaitFor([&] { return !harness.lastState().playing(); }, 5000));
        runSync(harness.engine->seekTo(6000ms));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const kivo::PlaybackState state = harness.lastState();
                return state.positionMs() >= 5000 && !state.buffering;
            },
            5000));
        runSync(harness.engine->play());
        QVERIFY(QTest::qWaitFor([&] { return harness.lastState().playing(); }, 5000));
    }

    void subtitleScaleIsReportedAtOnce() {
        EngineHarness harness;
        QCOMPARE(harness.engine->subtitleScale(), 1.0);
        runSync(harness.engine->setSubtitleScale(1.25));
        QCOMPARE(harness.engine->subtitleScale(), 1.25);
        QCOMPARE(count(harness, Seen::State), 1);
    }

    // A film's failure is reported once, never retried, and says in plain words what went
    // wrong; nothing of mpv's log (the address, its credentials) reaches the message.
    void filmErrorSaysWhatWentWrong_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "file"
                                      << "The file does not exist.";
        QTest::newRow("HTTP 404") << "/missing.mkv"
                                  << "The server answered 404 Not Found.";
        QTest::newRow("HTTP 403") << "/forbidden.mkv"
                                  << "The server answered 403 Forbidden.";
        QTest::newRow("not a media file") << "/page.mkv"
                                          << "The stream's format is not supported.";
        QTest::newRow("closed port") << "closed"
                                     << "The server refused the connection.";
    }
    void filmErrorSaysWhatWentWrong() {
        QFETCH(QString, where);
        QFETCH(QString, message);
        TestHttpServer server;
        server.route("/forbidden.mkv", Reply{.status = 403, .body = "no"});
        server.route("/page.mkv", Reply{.body = QByteArray(64 * 1024, 'x'), .contentType = "text/html"});
        const QString url = where == "file" ? QStringLiteral("/no/such/film.mkv")
                            : where == "closed"
                                ? QStringLiteral("http://user:Secret1@127.0.0.1:9/film.mkv")
                                : server.url(where).replace("http://", "http://user:Secret1@");
        EngineHarness harness(50ms, EngineHarness::Timers::byHand);
        runSync(harness.engine->open(openArgs(url, false)));
        QVERIFY(harness.waitFor(Seen::Error, 20000));
        QCOMPARE(harness.lastError(), message);
        QVERIFY(harness.caughtUp());
        QVERIFY(!harness.reconnectTimer().pending());
        QCOMPARE(count(harness, Seen::Error), 1);
        QCOMPARE(count(harness, Seen::Reconnecting), 0);
    }

    // Six reconnections 1 to 6, each waiting attempt × step, then the final error.
    void liveReconnectsThenGivesUp() {
        LiveStreamServer server;
        server.setDropping(true);
        const auto step = 100ms;
        EngineHarness harness(step, EngineHarness::Timers::byHand);
        ManualClock::Timer& reconnect = harness.reconnectTimer();
        runSync(harness.engine->open(openArgs(server.url(), true)));
        for (int attempt = 1; attempt <= 6; ++attempt) {
            QVERIFY(harness.waitFor(
                Seen::Reconnecting, [attempt](const Seen& e) { return e.state.reconnectAttempt == attempt; },
                30000));
            QCOMPARE(reconnect.lastDelay(), attempt * step);
            QVERIFY(reconnect.fire());
        }
        QVERIFY(harness.waitFor(Seen::Error, 30000));
        const QList<Seen> attempts = harness.ofKind(Seen::Reconnecting);
        QCOMPARE(attempts.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(attempts[i].state.reconnectAttempt, i + 1);
        QCOMPARE(harness.lastError(), "The channel stopped and could not reconnect.");
        QVERIFY(harness.caughtUp());
        QVERIFY(!reconnect.pending());
        QCOMPARE(count(harness, Seen::Error), 1);
        QCOMPARE(count(harness, Seen::Reconnecting), 6);
    }

    // Once the stream plays again, the next failure counts from 1.
    void liveCountResetsOncePlaying() {
        LiveStreamServer server;
        server.setDropping(true);
        EngineHarness harness(150ms);
        runSync(harness.engine->open(openArgs(server.url(), true)));
        QVERIFY(
            harness.waitFor(Seen::Reconnecting, [](const Seen& e) { return e.state.reconnectAttempt == 2; }));
        server.setDropping(false);
        QVERIFY(harness.waitForPlaying(20000));
        const qsizetype before = harness.count(Seen::Reconnecting);
        server.setDropping(true);
        QVERIFY(QTest::qWaitFor([&] { return harness.count(Seen::Reconnecting) > before; }, 60000));
        QCOMPARE(harness.ofKind(Seen::Reconnecting).at(before).state.reconnectAttempt, 1);
        runSync(harness.engine->stop());
    }

    void secondErrorWhilePendingSendsNothing() {
        LiveStreamServer server;
        server.setDropping(true);
        EngineHarness harness(5000ms, EngineHarness::Timers::byHand);
        runSync(harness.engine->open(openArgs(server.url(), true)));
        QVERIFY(harness.waitFor(Seen::Reconnecting));
        const size_t requests = server.requestCount();
        // Another failure of the same stream while the reconnection waits.
        harness.engine->commandNow({"loadfile", server.url()});
        QVERIFY(QTest::qWaitFor([&] { return server.requestCount() > requests; }, 5000));
        QVERIFY(harness.idleAgain());
        QCOMPARE(harness.reconnectTimer().starts(), 1);
        QCOMPARE(count(harness, Seen::Reconnecting), 1);
        QCOMPARE(count(harness, Seen::Error), 0);
        runSync(harness.engine->stop());
    }

    // A stop while open waits for mpv wins, whichever answer open waits for:
    // nothing plays afterwards. The file is asked for after the third answer.
    void stopWhileOpening_data() {
        QTest::addColumn<int>("answers");
        QTest::newRow("before any answer") << 0;
        QTest::newRow("at the sub-delay answer") << 1;
        QTest::newRow("at the slang answer") << 2;
        QTest::newRow("at the pause answer, before the file is asked for") << 3;
        QTest::newRow("at the loadfile answer") << 4;
    }
    void stopWhileOpening() {
        QFETCH(int, answers);
        EngineHarness harness;
        auto done = std::make_shared<bool>(false);
        qsizetype stoppedAt = -1;
        int answered = 0;
        QCoro::Task<void> stopping;
        const auto stopNow = [&] {
            stoppedAt = harness.seen.size();
            stopping = harness.engine->stop();
        };
        // Runs before the coroutine waiting for that answer resumes.
        connect(&harness.engine->client(), &MpvClient::answered, this, [&] {
            if (++answered == answers)
                stopNow();
        });
        QCoro::Task<void> opening =
            noteDone(harness.engine->open(openArgs(PlayerMedia::get().film(), false)), done);
        if (answers == 0)
            stopNow();
        QVERIFY(QTest::qWaitFor([&] { return *done; }, 15000));
        QVERIFY(harness.waitUntilSettled());
        QVERIFY(stoppedAt >= 0);
        QCOMPARE(harness.engine->propertyValue("idle-active").toBool(), true);
        QCOMPARE(harness.engine->propertyValue("playlist-count").toInt(), 0);
        for (qsizetype i = stoppedAt; i < harness.seen.size(); ++i)
            QVERIFY(!harness.seen[i].state.playing());
    }

    // Another item opened while the first one waits for mpv: both opens complete,
    // and the newer item is the one that plays.
    void newerOpenWins_data() {
        QTest::addColumn<int>("answers");
        QTest::newRow("at the pause answer, before the file is asked for") << 3;
        QTest::newRow("at the loadfile answer") << 4;
    }
    void newerOpenWins() {
        QFETCH(int, answers);
        EngineHarness harness;
        auto firstDone = std::make_shared<bool>(false);
        auto secondDone = std::make_shared<bool>(false);
        int answered = 0;
        QCoro::Task<void> second;
        connect(&harness.engine->client(), &MpvClient::answered, this, [&] {
            if (++answered == answers)
                second = noteDone(harness.engine->open(openArgs(PlayerMedia::get().film(), false, 5000)),
                                  secondDone);
        });
        QCoro::Task<void> first =
            noteDone(harness.engine->open(openArgs(PlayerMedia::get().film(), false)), firstDone);
        QVERIFY(QTest::qWaitFor([&] { return *firstDone && *secondDone; }, 15000));
        // The first item may show a frame or two before mpv replaces it; the
        // newer one starts at 5 s (the keyframe before it, at 4 s), so the
        // position jumps there instead of playing through the seconds before it.
        const auto position = [](const kivo::PlaybackState& e) { return e.positionMs(); };
        QVERIFY(harness.waitForState(
            [&](const kivo::PlaybackState& e) { return e.playing() && position(e) >= 3900; }));
        for (const kivo::PlaybackState& state : harness.states()) {
            if (position(state) >= 3900)
                break;
            QVERIFY2(position(state) < 1500, "the first item played on");
        }
        QCOMPARE(harness.engine->propertyValue("playlist-count").toInt(), 1);
        runSync(harness.engine->stop());
    }

    // Back just as a live stream's reconnection fires: the stream stays stopped.
    void stopAsReconnectionFires() {
        EngineHarness harness(2000ms, EngineHarness::Timers::byHand);
        ManualClock::Timer& timer = harness.reconnectTimer();
        harness.engine->setPropertyNow("speed", "8");
        runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), true)));
        QVERIFY(harness.waitFor(Seen::Reconnecting));
        QCOMPARE(timer.lastDelay(), 2000ms);
        QVERIFY(timer.fire()); // the stream is being opened again
        const qsizetype stoppedAt = harness.seen.size();
        QCoro::Task<void> stopping = harness.engine->stop();
        QVERIFY(harness.waitUntilSettled());
        QCOMPARE(harness.engine->propertyValue("idle-active").toBool(), true);
        QCOMPARE(harness.engine->propertyValue("playlist-count").toInt(), 0);
        for (qsizetype i = stoppedAt; i < harness.seen.size(); ++i)
            QVERIFY(!harness.seen[i].state.playing());
        QCOMPARE(count(harness, Seen::Reconnecting), 1);
        QVERIFY(!timer.pending());
    }

    // Destroying the engine ends every operation still waiting for mpv: each
    // completes, and nothing is left to resume into the freed engine.
    void destroyedWhileWaiting_data() {
        QTest::addColumn<QString>("waiting");
        QTest::newRow("open at its first reply") << "open";
        QTest::newRow("open while the file loads") << "load";
        QTest::newRow("a seek") << "seek";
    }
    void destroyedWhileWaiting() {
        QFETCH(QString, waiting);
        // A server that answers late, so that the file is still loading when the engine goes.
        TestHttpServer server;
        QFile film(PlayerMedia::get().film());
        QVERIFY(film.open(QIODevice::ReadOnly));
        server.route("/film.mkv",
                     Reply{.body = film.readAll(), .contentType = "video/x-matroska", .delayMs = 1500});
        EngineHarness harness;
        auto done = std::make_shared<bool>(false);
        QCoro::Task<void> task;
        if (waiting == "seek") {
            runSync(harness.engine->open(openArgs(PlayerMedia::get().film(), false)));
            task = noteDone(harness.engine->seekTo(6000ms), done);
        } else {
            task = noteDone(harness.engine->open(openArgs(server.url("/film.mkv"), false)), done);
            // The start of the file is reported while open waits for it to load.
            if (waiting == "load")
                QVERIFY(harness.waitFor(Seen::State));
        }
        QVERIFY(!*done);
        QVERIFY(harness.engine->client().waiting() > 0);
        harness.engine.reset();
        QVERIFY(*done);
        QCoreApplication::processEvents();
    }

    void stopCancelsReconnection() {
        LiveStreamServer server;
        server.setDropping(true);
        EngineHarness harness(300ms, EngineHarness::Timers::byHand);
        runSync(harness.engine->open(openArgs(server.url(), true)));
        QVERIFY(harness.waitFor(Seen::Reconnecting));
        runSync(harness.engine->stop());
        const size_t requests = server.requestCount();
        QVERIFY(!harness.reconnectTimer().pending());
        harness.clock.advance(10s); // long past the wait
        QVERIFY(harness.caughtUp());
        QCOMPARE(server.requestCount(), requests);
        // A late failure after stop reopens nothing and reports nothing.
        harness.engine->commandNow({"loadfile", server.url()});
        QVERIFY(QTest::qWaitFor([&] { return server.requestCount() > requests; }, 5000));
        QVERIFY(harness.idleAgain());
        QVERIFY(!harness.reconnectTimer().pending());
        harness.clock.advance(10s);
        QVERIFY(harness.caughtUp());
        QCOMPARE(count(harness, Seen::Reconnecting), 1);
        QCOMPARE(count(harness, Seen::Error), 0);
    }
};

QTEST_GUILESS_MAIN(TestDesktopPlayer)
#include "test_desktop_player.moc"
