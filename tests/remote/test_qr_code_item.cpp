// The QrCode item drawn in a real Qt Quick scene, grabbed and read back by a QR
// decoder (zbarimg), at sizes that do and do not divide into whole modules.

#include "ui/quick_fixture.h"

#include <QProcess>
#include <QQuickItemGrabResult>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kivo::test;

// Renders the QrCode item offscreen for each data row, grabs its pixels and checks them in two
// stages. The pixel scan first proves the colours, the whole-pixel module size and the quiet zone.
// The same image then goes through a PNG file to zbarimg, whose output must equal the text the row
// started with.
class TestQrCodeItem : public QObject {
    Q_OBJECT

private slots:
    void readsBack_data();
    void readsBack();
};

void TestQrCodeItem::readsBack_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("side");
    const QString address = "http://192.168.1.20:8765/abcd2345";
    QTest::newRow("address, roomy") << address << 240;
    // At two pixels a module, 74 pixels hold 37 modules: 29 of symbol plus four light ones on each
    // side, with nothing to spare.
    QTest::newRow("address, two pixels a module") << address << 74;
    // 173 is prime, so whole modules cannot fill it and the leftover pixels have to end up in the
    // margin.
    QTest::newRow("address, uneven size") << "http://10.0.0.7:41237/zz23mnpq" << 173;
    QTest::newRow("long text") << QString("http://192.168.100.200:8765/") + QString(150, 'k') << 300;
}

void TestQrCodeItem::readsBack() {
    QFETCH(QString, text);
    QFETCH(int, side);
    const QString decoder = QStandardPaths::findExecutable("zbarimg");
    QVERIFY2(!decoder.isEmpty(), "zbarimg is needed (Debian package zbar-tools, installed by ./kivo test)");

    // The text lands unescaped inside a QML string literal, so a row must not contain double
    // quotes or backslashes.
    const QByteArray qml = QStringLiteral(R"(
        import QtQuick
        import Kivo.Remote
        Rectangle {
            color: "#0B0F17"
            QrCode { objectName: "code"; x: 20; y: 20; width: %1; height: %1; text: "%2" }
        })")
                               .arg(side)
                               .arg(text)
                               .toUtf8();
    QuickScene scene(qml, {side + 40, side + 40});
    QVERIFY(scene.ok);
    auto* item = scene.find("code");
    QVERIFY(item);
    auto grab = item->grabToImage();
    QVERIFY(grab);
    // The grab completes asynchronously through the event loop, so the spy is attached before
    // waiting.
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    QVERIFY(ready.wait(10000));
    const QImage image = grab->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(side, side));

    // Crisp: every pixel is pure black or pure white.
    int dark = 0;
    int firstDarkRow = -1;
    // Starting outside the image on both sides lets the first dark pixel set both bounds.
    int left = side;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb pixel = image.pixel(x, y);
            QVERIFY2(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255),
                     qPrintable(QStringLiteral("grey pixel at %1,%2").arg(x).arg(y)));
            if (pixel == qRgb(0, 0, 0)) {
                ++dark;
                if (firstDarkRow < 0)
                    firstDarkRow = y;
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = y;
            }
        }
    }
    QVERIFY(dark > 0);
    // The finder pattern's top edge is seven modules of dark: it gives the module size,
    // and the light margin on every side must be at least four of them.
    int run = 0;
    // Starts at the symbol's top-left corner and stops at the light separator beside the finder.
    // With two-pixel modules the run is 14, giving a unit of 2 and a required margin of 8 pixels.
    while (image.pixel(left + run, firstDarkRow) == qRgb(0, 0, 0))
        ++run;
    QCOMPARE(run % 7, 0);
    const int unit = run / 7;
    QVERIFY2(left >= 4 * unit && firstDarkRow >= 4 * unit && side - 1 - right >= 4 * unit &&
                 side - 1 - bottom >= 4 * unit,
             qPrintable(QStringLiteral("quiet zone too thin: %1 %2 %3 %4 for modules of %5")
                            .arg(left)
                            .arg(firstDarkRow)
                            .arg(side - 1 - right)
                            .arg(side - 1 - bottom)
                            .arg(unit)));

    QTemporaryDir dir;
    const QString file = dir.filePath("code.png");
    QVERIFY(image.save(file));
    QProcess zbar;
    // Raw mode prints the payload without its symbology prefix; trimming below drops the final
    // newline.
    zbar.start(decoder, {"--raw", "-q", file});
    QVERIFY(zbar.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), text);
}

QTEST_MAIN(TestQrCodeItem)
#include "test_qr_code_item.moc"
