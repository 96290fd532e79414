// The subtitle look and the video surface's reactions, without OpenGL.
#include "fake_player_engine.h"
#include "player/kivo_player.h"
#include "player/kivo_video_view.h"
#include "player/subtitle_layer.h"
#include "support/run_sync.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using kivo::KivoPlayer;
using kivo::KivoVideoView;
using kivo::SubtitleLayer;
using kivo::test::FakePlayerEngine;
using kivo::test::runSync;

namespace {
// Not an owner: the factory sets it when the player makes its engine, and the tests use it to
// report playback states.
FakePlayerEngine* fake = nullptr;

// Rows that hold opaque white text.
QPair<int, int> whiteRows(const QImage& image) {
    // Both stay at -1 when no row matches. With white in rows 640 to 670 the result is {640, 670}.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Full opacity and a red above 250 leave out the dark shadow and the blended edges of
            // the letters.
            if (qAlpha(pixel) == 255 && qRed(pixel) > 250) {
                if (top < 0)
                    top = y;
                bottom = y;
                // One such pixel settles the row; this leaves only the loop over x.
                break;
            }
        }
    return {top, bottom};
}
} // namespace

class TestSubtitleLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Must run before the first use of the player's engine, or the fake would not be the one
        // in use.
        KivoPlayer::setEngineFactory([] {
            auto engine = std::make_unique<FakePlayerEngine>();
            fake = engine.get();
            return engine;
        });
    }

    void textSitsAboveTheBottomPadding_data() {
        QTest::addColumn<qreal>("padding");
        QTest::newRow("controls hidden") << 40.0;
        QTest::newRow("controls shown") << 190.0;
    }
    void textSitsAboveTheBottomPadding() {
        QFETCH(qreal, padding);
        const QImage image = SubtitleLayer::render("Hello there", 34, QSizeF(1280, 720), padding);
        const auto [top, bottom] = whiteRows(image);
        // Also fails when nothing was drawn, as top is then -1.
        QVERIFY(top > 0);
        // The last white row lies within one line height, 34 × 1.3 = 44.2 px, above the padding:
        // between 635.8 and 680 for a padding of 40, between 485.8 and 530 for 190.
        QVERIFY2(bottom < 720 - padding && bottom > 720 - padding - 34 * 1.3,
                 qPrintable(QString::number(bottom)));
        // Shadows: dark, partly transparent pixels around the letters.
        int shadow = 0;
        // Four rows more on each side take in the shadow that reaches past the letters.
        for (int y = top - 4; y <= bottom + 4; ++y)
            for (int x = 0; x < 1280; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) > 30 && qRed(pixel) < 40)
                    ++shadow;
            }
        QVERIFY(shadow > 100);
    }

    void longTextWrapsInsideTheSideMargins() {
        const QString text = QString("word ").repeated(80);
        const QImage image = SubtitleLayer::render(text, 34, QSizeF(1280, 720), 40);
        for (int y = 0; y < 720; ++y) {
            for (int x : {0, 40, 1239, 1279}) // inside the 48 px margins only shadow may fall
                QVERIFY(qAlpha(image.pixel(x, y)) < 255 || qRed(image.pixel(x, y)) < 250);
        }
        const auto [top, bottom] = whiteRows(image);
        // The limit is 88.4 px, more than two lines of this text can span, so it takes at least
        // three.
        QVERIFY(bottom - top > 34 * 1.3 * 2); // several lines, each 1.3 × the size
    }

    void scaleChangeRebuildsOnce() {
        KivoVideoView view;
        QCOMPARE(view.subtitlePixelSize(), 34.0);
        QCOMPARE(view.surfaceBuilds(), 0);
        runSync(KivoPlayer::instance().setSubtitleScale(1.25));
        // 34 × 1.25 = 42.5, and the change costs exactly one rebuild.
        QCOMPARE(view.subtitlePixelSize(), 42.5);
        QCOMPARE(view.surfaceBuilds(), 1);
        // A state report that leaves the scale alone must not rebuild the surface.
        fake->report(kivo::PlaybackState{.buffering = false});
        QCOMPARE(view.surfaceBuilds(), 1);
        // The player is shared by all tests, so the scale goes back to 1.0; a view made later
        // would otherwise not start at 34.
        runSync(KivoPlayer::instance().setSubtitleScale(1.0));
    }

    void firstBuildIsNotAChange() {
        // Set before the view exists: it starts at 34 × 1.5 = 51 and counts no rebuild.
        runSync(KivoPlayer::instance().setSubtitleScale(1.5));
        KivoVideoView view;
        QCOMPARE(view.subtitlePixelSize(), 51.0);
        QCOMPARE(view.surfaceBuilds(), 0);
        runSync(KivoPlayer::instance().setSubtitleScale(1.0));
    }

    void bottomPaddingAnimatesOver150ms() {
        KivoVideoView view;
        QCOMPARE(view.subtitleBottomPadding(), 40.0);
        QSignalSpy steps(&view, &KivoVideoView::subtitleBottomPaddingChanged);
        view.setControlsShown(true);
        QCOMPARE(view.subtitleBottomPadding(), 40.0); // no jump
        QTRY_COMPARE_WITH_TIMEOUT(view.subtitleBottomPadding(), 190.0, 1000);
        // A jump would signal once; more than two signals show steps in between.
        QVERIFY(steps.size() > 2);
        view.setControlsShown(false);
        QTRY_COMPARE_WITH_TIMEOUT(view.subtitleBottomPadding(), 40.0, 1000);
    }

    // What covers the video keeps the subtitles clear of it: the prompt below (while the
    // bars, which raise them higher, are away) and a panel at the right.
    void coveredAreasMoveTheSubtitles() {
        KivoVideoView view;
        view.setCoveredBottom(100);
        // The covered 100 px plus a gap of 16.
        QTRY_COMPARE_WITH_TIMEOUT(view.subtitleBottomPadding(), 116.0, 1000);
        view.setControlsShown(true);
        // The bars' 190 replaces the prompt's 116; the two are not added up.
        QTRY_COMPARE_WITH_TIMEOUT(view.subtitleBottomPadding(), 190.0, 1000);
        view.setCoveredRight(436);
        QCOMPARE(view.subtitleRightPadding(), 48.0); // no jump
        // 436 covered plus the same gap of 16, in place of the usual 48.
        QTRY_COMPARE_WITH_TIMEOUT(view.subtitleRightPadding(), 452.0, 1000);
        view.setCoveredRight(0);
        view.setCoveredBottom(0);
        view.setControlsShown(false);
        QTRY_COMPARE_WITH_TIMEOUT(view.subtitleRightPadding(), 48.0, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(view.subtitleBottomPadding(), 40.0, 1000);
    }

    void textStaysLeftOfTheRightPadding() {
        const QString text = QString("word ").repeated(40);
        const QImage image = SubtitleLayer::render(text, 34, QSizeF(1280, 720), 190, 1.0, 452);
        int rightmost = -1;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                if (qAlpha(image.pixel(x, y)) == 255 && qRed(image.pixel(x, y)) > 250)
                    rightmost = std::max(rightmost, x);
        // The text must end left of 1280 - 452 = 828. The lower bound of 700 shows that the lines
        // fill the room left, and fails on an empty image.
        QVERIFY2(rightmost > 700 && rightmost < 1280 - 452, qPrintable(QString::number(rightmost)));
    }

    void neverTakesFocus() {
        KivoVideoView view;
        QVERIFY(!view.activeFocusOnTab());
        QVERIFY(!(view.flags() & QQuickItem::ItemIsFocusScope));
        // A child that accepts Tab would take focus even though the view itself does not.
        for (QQuickItem* child : view.childItems())
            QVERIFY(!child->activeFocusOnTab());
    }
};

// Drawing text and making Quick items need a GUI application, which the guiless main does not
// create.
QTEST_MAIN(TestSubtitleLook)
#include "test_subtitle_look.moc"
