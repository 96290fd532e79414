// Renders real frames through the video surface in a window. Needs a display
// with OpenGL (ctest runs it under xvfb-run); skips without one.
#include "fake_player_engine.h"
#include "player/desktop_player.h"
#include "player/kivo_player.h"
#include "player/kivo_video_view.h"
#include "player/subtitle_layer.h"
#include "player_media.h"
#include "support/run_sync.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QTest>
#include <clocale>

using namespace std::chrono_literals;
using kivo::DesktopPlayer;
using kivo::KivoPlayer;
using kivo::KivoVideoView;
using kivo::test::PlayerMedia;
using kivo::test::runSync;

namespace {

bool openGlAvailable() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("minimal"))
        return false;
    QOpenGLContext context;
    return context.create();
}

// Share of pixels in the rectangle that are clearly not black.
double litShare(const QImage& image, const QRect& area) {
    int lit = 0;
    int total = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            ++total;
            if (qGray(image.pixel(x, y)) > 40)
                ++lit;
        }
    return total ? double(lit) / total : 0;
}

} // namespace

class TestVideoView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!openGlAvailable())
            QSKIP("No display with OpenGL here; run under xvfb-run.");
        QVERIFY2(PlayerMedia::get().ok(), "ffmpeg could not make the test media");
        KivoPlayer::setEngineFactory([] {
            return std::make_unique<DesktopPlayer>(
                DesktopPlayer::Settings{.videoOutput = true, .audioOutput = false});
        });
    }

    void showsVideoWithSubtitles() {
        QQuickWindow window;
        window.resize(960, 540);
        window.setColor(Qt::darkBlue); // any picture outside the item would show as blue
        auto* view = new KivoVideoView(window.contentItem());
        view->setSize(QSizeF(960, 540));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitFor([&] { return view->framesRendered() > 0; }, 10000));

        KivoPlayer& player = KivoPlayer::instance();
        runSync(player.open(
            {.url = PlayerMedia::get().film(),
             .start = 2s,
             .subtitles = {{.path = PlayerMedia::get().persianSrt(), .label = "Provider", .lang = "fa"}},
             .textLang = "fa"}));
        QVERIFY(QTest::qWaitFor([&] { return player.playing() && player.position() > 3s; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return player.engine()->subtitleText().startsWith("Persian line"); },
                                10000));
        QVERIFY(view->keepsDisplayAwake() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        runSync(player.pause());
        QVERIFY(QTest::qWaitFor([&] { return !player.playing(); }, 5000));

        const QImage shot = window.grabWindow();
        const QString out =
            QProcessEnvironment::systemEnvironment().value("KIVO_SCREENSHOT_DIR", QDir::tempPath());
        shot.save(out + "/kivo_video_view.png");
        qInfo("screenshot: %s", qPrintable(out + "/kivo_video_view.png"));

        // 320×180 in 960×540: the picture fills the whole item; the middle is the moving test picture.
        QVERIFY2(litShare(shot, QRect(330, 150, 300, 200)) > 0.5, "the picture is black");
        // The subtitle sits above the bottom padding of 40 px, in white.
        int white = 0;
        for (int y = 540 - 40 - 60; y < 540 - 40; ++y)
            for (int x = 200; x < 760; ++x)
                if (qRed(shot.pixel(x, y)) > 240 && qGreen(shot.pixel(x, y)) > 240 &&
                    qBlue(shot.pixel(x, y)) > 240)
                    ++white;
        QVERIFY2(white > 200, qPrintable(QString::number(white)));
        QVERIFY2(!shot.pixelColor(5, 5).blue() || shot.pixelColor(5, 5).blue() < 100,
                 "the window background shows");

        // A wider window letter-boxes the picture on black, centred.
        const qint64 framesBefore = view->framesRendered();
        window.resize(1280, 540);
        view->setSize(QSizeF(1280, 540));
        QVERIFY(QTest::qWaitFor([&] { return view->framesRendered() > framesBefore; }, 10000));
        const QImage wide = window.grabWindow();
        wide.save(out + "/kivo_video_view_wide.png");
        QCOMPARE(litShare(wide, QRect(0, 100, 150, 300)), 0.0);    // black bar on the left
        QCOMPARE(litShare(wide, QRect(1130, 100, 149, 300)), 0.0); // and on the right
        QVERIFY(litShare(wide, QRect(500, 150, 300, 200)) > 0.5);

        // Minimising pauses, and coming back does not resume.
        runSync(player.play());
        QVERIFY(QTest::qWaitFor([&] { return player.playing(); }, 5000));
        // Xvfb has no window manager to minimise for us: announce it as one would.
        emit window.visibilityChanged(QWindow::Minimized);
        QVERIFY(QTest::qWaitFor([&] { return !player.playing(); }, 5000));
        emit window.visibilityChanged(QWindow::Windowed);
        // Once mpv has answered a later request, a resume it had been asked for would show.
        auto* engine = dynamic_cast<DesktopPlayer*>(player.engine());
        QVERIFY(engine);
        QCOMPARE(runSync(engine->client().command({QStringLiteral("ignore")})), 0);
        QCOMPARE(player.playing(), false);
        runSync(player.stop());
    }
};

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TestVideoView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_video_view.moc"
