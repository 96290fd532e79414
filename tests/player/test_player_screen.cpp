// The player screen's view over its controller: opened by a launcher on the navigator,
// drawn from the controller's properties, walked with keys in a real (offscreen) window.

#include "../ui/quick_fixture.h"
#include "fake_player_engine.h"
#include "player/kivo_player.h"
#include "player/kivo_video_view.h"
#include "player/screen/play_launcher.h"
#include "player/screen/play_request.h"
#include "player/screen/player_controller.h"
#include "state_fixture.h"

#include <QtTest>

using namespace kivo;
using kivo::test::EngineCommand;
using kivo::test::FakePlayerEngine;
using kivo::test::QuickScene;

namespace {

// Not owned here: KivoPlayer's engine factory hands the object over and keeps this raw pointer,
// through which the tests read the commands sent and push reports back. It is null until the
// factory has run.
FakePlayerEngine* fake = nullptr;

PlaybackState playingAt(qint64 positionMs, qint64 durationMs) {
    return kivo::test::stateAt(positionMs, durationMs, PlaybackState::Status::Playing);
}

// The smallest app shell a launcher can work in: one "home" page, so a navigator depth of 1 means
// no player is open and 2 means it lies on top. The launchers are called without a navigator, so
// the scene must publish its own through Navigation.navigator once built.
const QByteArray scene = R"QML(
import QtQuick
import Kivo.Ui
DesktopKeys {
    onBack: nav.back()
    Navigator { id: nav; objectName: "nav"; anchors.fill: parent; focus: true
        initialRoute: Component { Item { objectName: "home" } } }
    Component.onCompleted: Navigation.navigator = nav
}
)QML";

// Collects texts depth first, parent before children. A hidden item ends its branch, so a text
// counts only if everything above it is visible too. Visibility is the item's flag alone: a text
// with zero opacity or outside the window would still be listed.
QStringList visibleTexts(QQuickItem* item) {
    QStringList texts;
    if (!item || !item->isVisible())
        return texts;
    // Matched by class name because QQuickText is not in Qt's public headers; inherits() also
    // accepts types derived from it.
    if (item->inherits("QQuickText"))
        texts.append(item->property("text").toString());
    for (QQuickItem* child : item->childItems())
        texts += visibleTexts(child);
    return texts;
}

// Returns the first visible item whose whole text equals the one asked for, in the same order as
// visibleTexts, or null when there is none.
QQuickItem* findText(QQuickItem* item, const QString& text) {
    if (!item || !item->isVisible())
        return nullptr;
    if (item->inherits("QQuickText") && item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findText(child, text))
            return found;
    return nullptr;
}

// Searches by C++ type and, unlike the text helpers, goes into hidden items too.
QQuickItem* findVideo(QQuickItem* item) {
    if (!item)
        return nullptr;
    if (qobject_cast<KivoVideoView*>(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findVideo(child))
            return found;
    return nullptr;
}

} // namespace

// Qt Test runs init and cleanup around each test slot, so state and storage are new every time,
// while the player and its fake engine are set up once and shared by all of them.
class TestPlayerScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<kivo::test::StateFixture> _fixture;
    // Declared after the fixture so that it is destroyed first, the same order cleanup follows by
    // hand.
    std::unique_ptr<kivo::test::TestState> _app;

private slots:
    void initTestCase() {
        kivo::test::setApplicationNames();
        // The factory has to be in place before the player creates its engine; the comparison
        // below fails if some other engine was made.
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            fake = engine.get();
            return engine;
        });
        QVERIFY(KivoPlayer::instance().engine() == fake);
    }

    void init() {
        _fixture = std::make_unique<kivo::test::StateFixture>();
        _app = std::make_unique<kivo::test::TestState>();
        kivo::test::runSync(_app->initStorage());
        _app->preferences()->setAutoSubtitles(false); // no online search from these screens
        AppScope::install(_app.get());
        // The engine outlives each test. Commands left from the one before would satisfy the waits
        // for a non-empty list at once.
        fake->clear();
    }

    void cleanup() {
        // The scope was given a bare pointer, so it is cleared before the state behind it is
        // destroyed.
        AppScope::install(nullptr);
        _app.reset();
        _fixture.reset();
    }

    void aChannelPlaysAndBackWalksOut() {
        QuickScene view(scene);
        QVERIFY(view.ok);
        const QList<LiveChannelItem> channels{
            {.streamId = "1", .name = "News One", .streamUrl = "http://127.0.0.1/1"},
            {.streamId = "2", .name = "Sport Two", .streamUrl = "http://127.0.0.1/2"}};
        PlayLauncher::playChannel(channels, 0);
        auto* nav = view.find("nav");
        QCOMPARE(nav->property("depth").toInt(), 2);
        // The page is pushed at once but the open command may come later, hence the wait. The
        // isEmpty test must come first, as last() on an empty list is invalid.
        QTRY_VERIFY(!fake->commands.isEmpty() && fake->commands.last().kind == EngineCommand::Open);

        QQuickItem* screen = view.find("playerScreen");
        QVERIFY(screen);
        QStringList texts = visibleTexts(screen);
        QVERIFY2(texts.contains("News One"), qPrintable(texts.join(" | ")));
        QVERIFY(texts.contains("LIVE"));
        QVERIFY(texts.contains("▲▼ change channel"));
        QVERIFY(texts.contains("Subtitles · Off"));

        // Escape hides the bars, then closes the player; the page beneath is back.
        view.tapKey(Qt::Key_Escape);
        QVERIFY(!visibleTexts(screen).contains("News One"));
        QCOMPARE(nav->property("depth").toInt(), 2);
        view.tapKey(Qt::Key_Down); // bars hidden: the next channel
        QCOMPARE(fake->commands.last().request.url, QString("http://127.0.0.1/2"));
        QTRY_VERIFY(visibleTexts(view.find("playerScreen")).contains("Sport Two"));
        // The channel change brought the bars back, as the name just found shows, so leaving takes
        // two presses again: one for the bars, one for the player.
        view.tapKey(Qt::Key_Escape);
        view.tapKey(Qt::Key_Escape);
        QCOMPARE(nav->property("depth").toInt(), 1);
        QTRY_COMPARE(fake->commands.last().kind, EngineCommand::Stop); // the route goes on the next turn
    }

    // An address from the command line plays outside any account: no history, no favourite.
    void anAddressPlaysWithoutTouchingTheHistory() {
        QuickScene view(scene);
        QVERIFY(view.ok);
        PlayLauncher::playAddress("/media/films/holiday.mkv", std::chrono::seconds(60));
        QTRY_VERIFY(!fake->commands.isEmpty());
        QCOMPARE(fake->commands.last().request.url, QString("/media/films/holiday.mkv"));
        QCOMPARE(fake->commands.last().request.start.count(), 60000);
        QVERIFY(visibleTexts(view.find("playerScreen")).contains("holiday.mkv"));
        // Playback gets to 90 s of 600 s before closing, so the empty history below is not just
        // the result of nothing having played.
        fake->report(playingAt(90000, 600000));
        view.tapKey(Qt::Key_Escape);
        view.tapKey(Qt::Key_Escape);
        QTRY_COMPARE(fake->commands.last().kind, EngineCommand::Stop);
        QVERIFY(_app->library()->history().isEmpty());
    }

    void aFilmShowsItsProgressAndTheErrorBox() {
        QuickScene view(scene);
        QVERIFY(view.ok);
        PlayLauncher::playMovie(*_app, {.streamId = "7",
                                        .name = "The Film",
                                        .streamUrl = "http://127.0.0.1/7",
                                        .rating = "7.5",
                                        .year = "2019"});
        QTRY_VERIFY(!fake->commands.isEmpty());
        // 65000 ms reads 1:05, and the remaining 535000 ms reads -8:55.
        fake->report(playingAt(65000, 600000));
        QQuickItem* screen = view.find("playerScreen");
        QStringList texts = visibleTexts(screen);
        QVERIFY2(texts.contains("1:05"), qPrintable(texts.join(" | ")));
        QVERIFY(texts.contains("-8:55"));
        QVERIFY(texts.contains("2019 · ★ 7.5"));

        fake->fail("Connection refused");
        texts = visibleTexts(screen);
        QVERIFY(texts.contains("This stream could not be played"));
        QVERIFY(texts.contains("Connection refused"));
        QVERIFY(texts.contains("Press OK to try again"));
        QVERIFY(!texts.contains("1:05")); // the error box stands alone
    }

    // Over a bright picture: the times of the progress row sit on a dark backing; the
    // subtitles keep clear of the next-episode prompt and of an open panel.
    void theBarsAndSubtitlesReadOverABrightPicture() {
        QuickScene view(scene);
        QVERIFY(view.ok);
        const PlayItem first =
            PlayItem::episode({.seriesId = "9", .name = "Show"},
                              {.id = "1", .season = 1, .episodeNum = 1, .streamUrl = "http://127.0.0.1/1"});
        const PlayItem second =
            PlayItem::episode({.seriesId = "9", .name = "Show"},
                              {.id = "2", .season = 1, .episodeNum = 2, .streamUrl = "http://127.0.0.1/2"});
        PlayLauncher::playEpisodes({first, second}, 0, std::chrono::milliseconds(0));
        QTRY_VERIFY(!fake->commands.isEmpty());
        // 88 s are left, shown as -1:28, which is still outside the last 30 s used further down.
        fake->report(playingAt(2612000, 2700000));
        QQuickItem* screen = view.find("playerScreen");
        QVERIFY(screen);
        auto* video = qobject_cast<KivoVideoView*>(findVideo(screen));
        QVERIFY(video);

        // A white picture under everything the screen draws.
        QQmlComponent white(&view.engine);
        white.setData("import QtQuick\nRectangle { color: \"white\" }", QUrl());
        std::unique_ptr<QQuickItem> picture(qobject_cast<QQuickItem*>(white.create()));
        QVERIFY(picture);
        // As a child of the video item it is painted over the video but beneath what the screen
        // stacks above it. This sets only the visual parent: the unique_ptr still owns the
        // rectangle and deletes it before the scene goes.
        picture->setParentItem(video);
        picture->setSize(video->size());
        QVERIFY(view.nextFrame());
        const QImage frame = view.window.grabWindow();
        QVERIFY(!frame.isNull());
        QQuickItem* remaining = findText(screen, "-1:28");
        QVERIFY(remaining);
        // Left of the text, on its line: what the digits stand on.
        const QPointF beside = remaining->mapToScene(QPointF(-4, remaining->height() / 2));
        // Scene coordinates are logical pixels while the grabbed image has device pixels, so the
        // point is scaled by the ratio. Bare white would have lightness 1.0.
        const QColor under = frame.pixelColor(beside.toPoint() * frame.devicePixelRatio());
        QVERIFY2(under.lightnessF() < 0.45, qPrintable(under.name()));

        // The last 30 s with the bars away: the prompt shows, the subtitles rise above it.
        fake->report(playingAt(2680000, 2700000));
        view.tapKey(Qt::Key_Escape);
        QVERIFY(view.find("nextPrompt")->isVisible());
        QCOMPARE(video->coveredBottom(), 100.0);
        // The 100 covered by the prompt plus a gap of 16. The padding may settle later than the
        // covered height, so it is waited for.
        QTRY_COMPARE(video->subtitleBottomPadding(), 116.0);
        QCOMPARE(video->subtitleRightPadding(), 48.0);

        // A panel: the subtitles stay left of it.
        view.tapKey(Qt::Key_Down);  // bars, Play focused
        view.tapKey(Qt::Key_Right); // Forward 10 seconds
        view.tapKey(Qt::Key_Right); // the subtitles chip
        view.tapKey(Qt::Key_Return);
        QTRY_VERIFY(screen->property("controller").value<PlayerController*>()->panels()->isOpen());
        QCOMPARE(video->coveredRight(), 56.0 + 380.0);
        // The panel covers 436 from the right edge, and the same gap of 16 makes 452, up from 48
        // without a panel.
        QTRY_COMPARE(video->subtitleRightPadding(), 56.0 + 380.0 + 16.0);
        QTRY_COMPARE(video->subtitleBottomPadding(), 190.0);
    }
};

// A real window and key events need a GUI application, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(TestPlayerScreen)
#include "test_player_screen.moc"
