// The player screen over the real engine (libmpv without video or audio output) on media
// made by ffmpeg, with online subtitles from a local add-on server and a real database:
// open, choose the second audio track, fetch a Persian subtitle, move it 1.5 s later,
// hold-to-seek, close — and the position is in the database file afterwards.

#include "player/desktop_player.h"
#include "player/kivo_player.h"
#include "player/screen/player_controller.h"
#include "player_media.h"
#include "state_fixture.h"
#include "support/manual_clock.h"
#include "support/test_http_server.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <httplib.h>

using namespace std::chrono_literals;
using namespace kivo;
using kivo::test::ManualClock;

class TestPlayerEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        kivo::test::setApplicationNames();
        KivoPlayer::setEngineFactory([] {
            return std::make_unique<DesktopPlayer>(
                DesktopPlayer::Settings{.videoOutput = false, .audioOutput = false});
        });
        QVERIFY(kivo::test::PlayerMedia::get().ok());
    }

    void watchAFilmWithEveryControl() {
        kivo::test::StateFixture fixture;
        kivo::test::TestState app;
        kivo::test::runSync(app.initStorage());
        app.preferences()->setSubtitleLang("fa");
        app.preferences()->setAutoSubtitles(false);

        kivo::test::TestHttpServer addons;
        qputenv("KIVO_CATALOGUE_ADDON_BASE", addons.url("/catalogue").toUtf8());
        qputenv("KIVO_SUBTITLES_ADDON_BASE", addons.url("/subs").toUtf8());
        QFile persian(kivo::test::PlayerMedia::get().persianSrt());
        QVERIFY(persian.open(QIODevice::ReadOnly));
        const QByteArray persianText = persian.readAll();
        const QByteArray fileUrl = addons.url("/files/fa.srt").toUtf8();
        addons.fallback([&](const httplib::Request& r) {
            if (r.path.rfind("/catalogue/", 0) == 0)
                return kivo::test::Reply{.body = R"({"metas":[{"id":"tt7"}]})"};
            if (r.path.rfind("/subs/", 0) == 0)
                return kivo::test::Reply{.body =
                                             R"({"subtitles":[{"lang":"per","url":")" + fileUrl + R"("}]})"};
            return kivo::test::Reply{.body = persianText, .contentType = "text/plain"};
        });

        KivoPlayer& player = KivoPlayer::instance();
        auto* engine = qobject_cast<DesktopPlayer*>(player.engine());
        QVERIFY(engine);
        ManualClock clock;
        PlayRequest request;
        request.item = PlayItem::movie(
            {.streamId = "1", .name = "Test Film", .streamUrl = kivo::test::PlayerMedia::get().film()});
        {
            PlayerController screen(player, clock);
            screen.setState(&app);
            screen.setRequest(&request);
            screen.firstFrame();
            QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 15000);
            // Paused from here on, so that the 12 s film cannot end under a slow machine:
            // tracks, subtitles and seeks all work on a paused film.
            kivo::test::runSync(player.pause());
            QTRY_VERIFY(!player.playing());

            // The second audio track, from the audio panel.
            QTRY_COMPARE(player.audioTracks().size(), 2);
            screen.activateControl(PlayerControl::Audio);
            QCOMPARE(screen.panels()->rowTexts().size(), 2);
            screen.panels()->activateRow(1);
            QTRY_VERIFY(player.audioTracks().at(1).selected());

            // A Persian subtitle found online, then shown 1.5 s later.
            screen.activateControl(PlayerControl::Subtitles);
            PlayerPanels& panels = *screen.panels();
            panels.activateRow(int(panels.rowTexts().indexOf("Search online now…")));
            QTRY_VERIFY_WITH_TIMEOUT(!panels.searching(), 15000);
            QCOMPARE(panels.rowTexts(), QStringList({"Persian · Online #1"}));
            panels.activateFocused();
            QTRY_COMPARE_WITH_TIMEOUT(screen.toast(), QString("Persian subtitles downloaded"), 15000);
            QTRY_VERIFY(
                std::any_of(player.textTracks().begin(), player.textTracks().end(),
                            [](const TrackInfo& t) { return t.selected() && t.language() == "per"; }));
            screen.activateControl(PlayerControl::Subtitles);
            const int later = int(panels.rowTexts().indexOf("Show later  (+0.5 s)"));
            QVERIFY(later >= 0);
            for (int i = 0; i < 3; ++i)
                panels.activateRow(later);
            clock.advance(150ms);
            QTRY_COMPARE(engine->propertyValue("sub-delay").toDouble(), 1.5);

            // Hold-to-seek with the bars away: one seek, on release.
            QVERIFY(screen.back()); // the panel
            QVERIFY(screen.back()); // the bars
            const auto before = player.position();
            screen.remoteKey(RemoteKey::Right, KeyPhase::Press);
            clock.advance(500ms); // 0.4 s of holding: one step of 3 s after the first 10 s
            screen.remoteKey(RemoteKey::Right, KeyPhase::Release);
            QTRY_VERIFY_WITH_TIMEOUT(player.position() >= std::min(before + 9s, 9500ms), 15000);
            QCOMPARE(player.error(), std::nullopt);
        }
        kivo::test::runSync(app.flushed());
        LocalCacheDb db;
        db.init();
        const QHash<QString, qint64> positions = db.loadSavedPositions(app.library()->scopePrefix());
        QVERIFY2(positions.value((app.library()->scopePrefix() + "movie:1")) >= 9,
                 qPrintable(QString::number(positions.value((app.library()->scopePrefix() + "movie:1")))));
        qunsetenv("KIVO_CATALOGUE_ADDON_BASE");
        qunsetenv("KIVO_SUBTITLES_ADDON_BASE");
    }

    // Episodes that end by themselves, one after the other, on the real engine: each end
    // moves on exactly once (the end of the previous file, reported while the next one
    // opens, is not taken for the end of the next), with the bars up and Play focused.
    void episodesMoveOnByThemselves() {
        kivo::test::StateFixture fixture;
        kivo::test::TestState app;
        kivo::test::runSync(app.initStorage());
        app.preferences()->setAutoSubtitles(false);
        KivoPlayer& player = KivoPlayer::instance();
        // Episodes played without sound (a file with only a picture, or its audio left
        // out): mpv's pause at the end of one may come after the next was asked for.
        auto* engine = qobject_cast<DesktopPlayer*>(player.engine());
        QVERIFY(engine);
        engine->setPropertyNow("aid", "no");
        const auto soundAgain = qScopeGuard([engine] { engine->setPropertyNow("aid", "auto"); });
        ManualClock clock;
        const QString film = kivo::test::PlayerMedia::get().film();
        PlayRequest request;
        for (const QString id : {"1", "2", "3"})
            request.list << PlayItem::episode(
                {.seriesId = "5", .name = "Show"},
                {.id = id, .season = 1, .episodeNum = id.toInt(), .streamUrl = film});
        request.item = request.list[0];
        request.start = 10500ms; // 1.5 s before the end of the 12 s film
        PlayerController screen(player, clock);
        screen.setState(&app);
        screen.setRequest(&request);
        screen.firstFrame();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 15000);
        QVERIFY(screen.back()); // the bars go away
        QVERIFY(!screen.overlayVisible());
        QTRY_COMPARE_WITH_TIMEOUT(screen.index(), 1, 15000);
        QVERIFY(screen.overlayVisible());
        QCOMPARE(screen.focusedControl(), int(PlayerControl::PlayPause));
        // The second episode starts from its beginning and keeps playing.
        QTRY_VERIFY_WITH_TIMEOUT(player.playing() && player.position() > 1500ms, 15000);
        const auto reached = player.position();
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > reached + 1000ms, 15000);
        QVERIFY(player.playing());
        QVERIFY(!player.ended());
        QCOMPARE(screen.index(), 1);
        QVERIFY(screen.overlayVisible());
        QCOMPARE(screen.title(), QString("Show"));
        QCOMPARE(screen.subtitleLine(), QString("S01E02"));
    }

    // An episode with the provider's file of unknown language and an embedded English
    // track, preference English: the English track is the one shown once the engine has
    // added the file and chosen again.
    void anEpisodeShowsItsTrackOfThePreferredLanguage() {
        kivo::test::StateFixture fixture;
        kivo::test::TestState app;
        kivo::test::runSync(app.initStorage());
        app.preferences()->setSubtitleLang("en");
        app.preferences()->setAutoSubtitles(false);
        KivoPlayer& player = KivoPlayer::instance();
        ManualClock clock;
        PlayRequest request;
        request.item = PlayItem::episode(
            {.seriesId = "5", .name = "Show"},
            {.id = "1",
             .season = 1,
             .episodeNum = 1,
             .streamUrl = kivo::test::PlayerMedia::get().film(),
             .subtitleSources = {
                 {.url = kivo::test::PlayerMedia::get().germanSrt(), .title = "", .lang = ""}}});
        PlayerController screen(player, clock);
        screen.setState(&app);
        screen.setRequest(&request);
        screen.firstFrame();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 15000);
        kivo::test::runSync(player.pause());
        QTRY_COMPARE_WITH_TIMEOUT(player.textTracks().size(), 2, 15000);
        const auto shown = [&player] {
            for (const TrackInfo& track : player.textTracks())
                if (track.selected())
                    return track.language();
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QString("eng"), 15000);
        QVERIFY(player.textOn());
    }
};

QTEST_GUILESS_MAIN(TestPlayerEndToEnd)
#include "test_player_end_to_end.moc"
