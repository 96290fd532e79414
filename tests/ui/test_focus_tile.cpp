// FocusTile, the desktop keys and directional movement in a real (offscreen) window,
// driven by key events of all three kinds and by the mouse.

#include "quick_fixture.h"
#include "support/manual_clock.h"
#include "ui/focus_tile_base.h"

#include <QQuickWindow>
#include <QtTest>

using namespace kivo;
using namespace std::chrono_literals;
using kivo::test::QuickScene;

namespace {

// Whether a tile's scroll into view (an animation of the flickable's, by its name) runs.
bool ensureVisibleScrollRuns(const QObject* flickable) {
    for (const QObject* child : flickable->children())
        if (child->objectName().startsWith(QLatin1String(kEnsureVisibleScroll)))
            return true;
    return false;
}

// Two rows of tiles in a scrolling list, a text field and a counter of what ran.
const QByteArray rowsScene = R"QML(
import QtQuick
import Kivo.Ui
DesktopKeys {
    id: keys
    property var log: []
    property int backs: 0
    function note(what) { log = log.concat([what]) }
    onBack: backs++
    Column {
        Row {
            Traversal.group: true
            spacing: 10
            FocusTile { objectName: "a"; width: 100; height: 60; autofocus: true
                onSelect: keys.note("select a"); onLongPress: keys.note("hold a") }
            FocusTile { id: tileB; objectName: "b"; width: 100; height: 60
                onSelect: keys.note("select b") }
            FocusTile { objectName: "c"; width: 100; height: 60
                onSelect: keys.note("select c"); onTap: keys.note("tap c") }
        }
        TextInput { objectName: "field"; width: 300; height: 40; text: "abc"; color: "white"
            Keys.onReturnPressed: { keys.note("submit"); tileB.forceActiveFocus() } }
        TileList {
            objectName: "list"
            width: 400; height: 300
            model: 60000
            delegate: FocusTile {
                required property int index
                objectName: "row" + index
                width: 400; height: 60
                ensureVisible: true
                onSelect: keys.note("row " + index)
            }
        }
    }
}
)QML";

const QByteArray netImageScene = R"QML(
import QtQuick
import Kivo.Ui
Item {
    NetImage { objectName: "image"; width: 120; height: 80; decodeWidth: 120; url: "@URL@" }
}
)QML";

// Maps the middle of the item from its own coordinates to the scene's, which are what the QTest
// mouse calls take for the window. The point holds for the item's place at this moment, so it must
// be taken again after a list scrolls. For row4 of the unscrolled list, the middle is 4 * 60 + 30
// = 270 below the list's top, still inside its height of 300.
QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The tiles drawn as focused, by name.
QStringList lit(const QuickScene& scene) {
    QStringList names;
    for (FocusTileBase* tile : FocusTileBase::tilesOf(&scene.window)) {
        if (tile->isVisible() && tile->highlighted())
            names.append(tile->objectName());
    }
    names.sort();
    return names;
}

} // namespace

class TestFocusTile : public QObject {
    Q_OBJECT
    // Times a held OK: the tests hold it by moving this clock.
    test::ManualClock _clock;

private slots:
    void initTestCase() { FocusTileBase::setClock(_clock); }

    void okRunsOnReleaseAndHoldWhenHeld() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        QTRY_COMPARE(scene.focusedName(), QString("a"));
        scene.press(Qt::Key_Return);
        QCOMPARE(scene.root->property("log").toStringList(), QStringList());
        _clock.advance(100ms);
        scene.release(Qt::Key_Return);
        QCOMPARE(scene.root->property("log").toStringList(), QStringList{"select a"});

        // Held: the hold runs once when the hold time has passed, before any repeat;
        // the repeats and the release do nothing.
        scene.press(Qt::Key_Return);
        _clock.advance(okHoldTime - 1ms);
        QCOMPARE(scene.root->property("log").toStringList(), QStringList{"select a"});
        _clock.advance(1ms);
        QCOMPARE(scene.root->property("log").toStringList(), (QStringList{"select a", "hold a"}));
        scene.repeat(Qt::Key_Return);
        _clock.advance(700ms);
        scene.repeat(Qt::Key_Return);
        scene.release(Qt::Key_Return);
        QCOMPARE(scene.root->property("log").toStringList(), (QStringList{"select a", "hold a"}));

        // A second full press selects again; Numpad Enter and Select are OK too.
        scene.tapKey(Qt::Key_Enter);
        scene.tapKey(Qt::Key_Select);
        QCOMPARE(scene.root->property("log").toStringList(),
                 (QStringList{"select a", "hold a", "select a", "select a"}));
    }

    // Held OK for 1.2 s, with the auto-repeats of a busy X server: early, late, in a
    // burst, or misread as a release and a new press. One hold, never OK, whatever comes.
    void aHeldOkIsOneHold_data() {
        QTest::addColumn<QString>("events"); // r: repeat, m: misread repeat, each at its millisecond
        QTest::newRow("repeats on time") << "r660 r700 r740 r780 r820 r860";
        QTest::newRow("early repeats") << "r150 r190 r230 r270 r310";
        QTest::newRow("late repeats") << "r1100 r1150";
        QTest::newRow("a burst") << "r900 r900 r900 r900 r900 r900 r900 r900";
        QTest::newRow("the first repeat misread") << "m660 r700 r740 r780";
        QTest::newRow("a later repeat misread") << "r660 r700 m740 r780 r820";
        QTest::newRow("misread in a burst") << "m900 m900 r900 m900 r900";
    }
    void aHeldOkIsOneHold() {
        QFETCH(QString, events);
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        QTRY_COMPARE(scene.focusedName(), QString("a"));
        const std::chrono::milliseconds start = _clock.now();
        const auto stampAt = [&](int ms) { return quint64(100000 + ms); };
        scene.key(QEvent::KeyPress, Qt::Key_Return, false, {}, stampAt(0));
        for (const QString& event : events.split(' ')) {
            const int ms = event.mid(1).toInt();
            _clock.advance(start + std::chrono::milliseconds(ms) - _clock.now());
            if (event.startsWith('m'))
                scene.misreadRepeat(Qt::Key_Return, stampAt(ms));
            else
                scene.repeat(Qt::Key_Return);
        }
        _clock.advance(start + 1200ms - _clock.now());
        scene.key(QEvent::KeyRelease, Qt::Key_Return, false, {}, stampAt(1200));
        QCOMPARE(scene.root->property("log").toStringList(), QStringList{"hold a"});
    }

    void holdWithoutHoldActionSelectsOnRelease() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        scene.find("b")->forceActiveFocus();
        scene.press(Qt::Key_Return);
        scene.repeat(Qt::Key_Return);
        _clock.advance(1s);
        scene.repeat(Qt::Key_Return);
        scene.release(Qt::Key_Return);
        QCOMPARE(scene.root->property("log").toStringList(), QStringList{"select b"});
    }

    void releaseWhosePressWentElsewhereDoesNothing() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        // Enter in the text field submits and moves the focus to tile b; the release reaches b.
        scene.find("field")->forceActiveFocus();
        // The field's Return handler logs "submit" and moves the focus while the press is still
        // being delivered, so the next line can compare the focus without waiting.
        scene.press(Qt::Key_Return);
        QCOMPARE(scene.focusedName(), QString("b"));
        // Tile b now gets repeats and a release for a press it did not see. Acting on them would
        // start what b stands for just because the user submitted the field.
        scene.repeat(Qt::Key_Return);
        scene.release(Qt::Key_Return);
        QCOMPARE(scene.root->property("log").toStringList(), QStringList{"submit"});
        // Losing focus mid-press forgets the press.
        scene.press(Qt::Key_Return);
        // The focus goes to c and comes back to b with the key still down. Tile b is focused again
        // when the release arrives, so only having dropped the press on focus loss keeps "select
        // b" out of the log.
        scene.find("c")->forceActiveFocus();
        scene.find("b")->forceActiveFocus();
        scene.release(Qt::Key_Return);
        QCOMPARE(scene.root->property("log").toStringList(), QStringList{"submit"});
    }

    void arrowsMoveWithinTheGroupAndStayAtTheEnd() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        QTRY_COMPARE(scene.focusedName(), QString("a"));
        // With widths of 100 and a spacing of 10, the tiles span 0 to 100, 110 to 210 and 220 to
        // 320, so Right goes a, b, c. The row is marked as a traversal group.
        scene.tapKey(Qt::Key_Right);
        QCOMPARE(scene.focusedName(), QString("b"));
        scene.tapKey(Qt::Key_Right);
        scene.tapKey(Qt::Key_Right); // nothing beyond: the focus stays
        QCOMPARE(scene.focusedName(), QString("c"));
        scene.tapKey(Qt::Key_Left);
        QCOMPARE(scene.focusedName(), QString("b"));
        // Down leaves the row (the text field is not a tile) for the list's first row.
        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("row0"));
        // Up leaves the list for the nearest tile above it.
        scene.tapKey(Qt::Key_Up);
        // Row0 is 400 wide with its middle at 200, and all three tiles lie above it. Their middles
        // are at 50, 160 and 270, so b is nearest with a distance of 40, against 70 for c and 150
        // for a.
        QCOMPARE(scene.focusedName(), QString("b"));
        // An arrow is never consumed by a tile.
        QVERIFY(scene.root->property("log").toStringList().isEmpty());
    }

    // Walks a list of 60,000 rows by held key. With rows 60 high in a view of 300, row 41 is
    // centred when contentY is 41 * 60 + 30 - 150 = 2340; the comparison retries because the
    // scrolling may still be under way when the key comes up.
    void longListKeepsTheNextRowReady() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        auto* list = scene.find("list");
        scene.find("row0")->forceActiveFocus();
        // Auto-repeated Down walks the list: every row exists before the focus needs it.
        scene.press(Qt::Key_Down);
        for (int i = 0; i < 40; ++i) {
            scene.repeat(Qt::Key_Down);
            // Runs the event loop between repeats so that the list can scroll and create further
            // rows. Without it the 40 repeats would arrive in one burst, with no time for the
            // delegates to appear.
            QTest::qWait(20);
        }
        scene.release(Qt::Key_Down);
        // The first press moves from row0 to row1 and the 40 repeats add 40 more, which gives row
        // 41. One skipped step, from a row that did not exist yet, would leave a lower number.
        QCOMPARE(scene.focusedName(), QString("row41"));
        // The focused row ends up in the middle of the list.
        QTRY_COMPARE(list->property("contentY").toReal(), 41 * 60.0 + 30 - 150);
        // The log holds just this one entry, so walking over the rows has selected none of them.
        scene.tapKey(Qt::Key_Return);
        QCOMPARE(scene.root->property("log").toStringList(), QStringList{"row 41"});

        // The last of 60 000 rows: Down keeps the focus there.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // Delegates exist only near the visible part, so the last row, index 60000 - 1, can be
        // found once the view has moved to the end and built it.
        QTRY_VERIFY(scene.find("row59999"));
        scene.find("row59999")->forceActiveFocus();
        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("row59999"));
    }

    void clickFocusesWithoutScrollingAndTapWins() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        auto* list = scene.find("list");
        QTRY_VERIFY(scene.find("row4"));
        auto* row4 = scene.find("row4");
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, centreOf(row4));
        QCOMPARE(scene.focusedName(), QString("row4"));
        QCOMPARE(scene.root->property("log").toStringList(), QStringList{"row 4"});
        // A tile that scrolls itself into view starts its scroll as it takes the focus.
        QVERIFY(!ensureVisibleScrollRuns(list));
        QCOMPARE(list->property("contentY").toReal(), 0.0);
        // Reaching the same tile by keys scrolls it to the middle.
        scene.tapKey(Qt::Key_Up);
        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("row4"));
        QTRY_COMPARE(list->property("contentY").toReal(), 4 * 60.0 + 30 - 150);

        // onTap replaces onSelect for the pointer; a right click is the hold action.
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, centreOf(scene.find("c")));
        QTest::mouseClick(&scene.window, Qt::RightButton, {}, centreOf(scene.find("a")));
        QCOMPARE(scene.root->property("log").toStringList(), (QStringList{"row 4", "tap c", "hold a"}));
    }

    // A drag that starts on a tile must turn into scrolling, and the release at its end must not
    // count as a click on that tile.
    void mouseDragScrollsAListWithoutSelecting() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        auto* list = scene.find("list");
        QTRY_VERIFY(scene.find("row3"));
        QPoint at = centreOf(scene.find("row3"));
        QTest::mousePress(&scene.window, Qt::LeftButton, {}, at);
        // Twenty moves of 10 pixels take the pointer 200 pixels up in small steps, as a hand
        // would, so the list can recognise a drag. The check below asks for more than 100 rather
        // than exactly 200, since part of the way is used up before the drag is recognised.
        for (int i = 0; i < 20; ++i) {
            at.ry() -= 10;
            QTest::mouseMove(&scene.window, at, 10);
        }
        QTest::mouseRelease(&scene.window, Qt::LeftButton, {}, at, 10);
        QTRY_VERIFY(list->property("contentY").toReal() > 100);
        QCOMPARE(scene.root->property("log").toStringList(), QStringList());
    }

    void highlightFollowsFocusAndHover() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        // Cast to the C++ base type so that highlighted() can be called directly; find() would
        // give null if the item were of another type.
        auto* a = scene.find<FocusTileBase>("a");
        auto* b = scene.find<FocusTileBase>("b");
        QTRY_VERIFY(a->hasActiveFocus());
        QVERIFY(a->highlighted());
        QVERIFY(!b->highlighted());
        // The mouse moves over b without a click, so b is highlighted by hover alone. The check
        // retries because hover may be worked out after the move event.
        QTest::mouseMove(&scene.window, centreOf(b));
        QTRY_VERIFY(b->highlighted());
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
    }

    // The pointer lights the tile it moves over, beside the focus; a key press hands the
    // highlight back to the focus alone, and rows that the keys scroll under the pointer
    // at rest stay dark. Moving the pointer again lights the tile under it.
    void thePointerLightsATileOnlyWhileItMoves() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        QTRY_COMPARE(scene.focusedName(), QString("a"));
        QTRY_VERIFY(scene.find("row4"));
        const QPoint resting = centreOf(scene.find("row4"));
        QTest::mouseMove(&scene.window, resting + QPoint(0, 1));
        QTest::mouseMove(&scene.window, resting);
        QTRY_COMPARE(lit(scene), (QStringList{"a", "row4"}));

        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("row0"));
        QVERIFY(scene.nextFrame());
        QCOMPARE(lit(scene), QStringList{"row0"});
        QTest::mouseMove(&scene.window, resting + QPoint(3, 0));
        QTRY_COMPARE(lit(scene), (QStringList{"row0", "row4"}));

        // Down the list: it scrolls the focused row to the middle, under the pointer.
        for (int i = 0; i < 8; ++i) {
            scene.tapKey(Qt::Key_Down);
            QVERIFY(scene.nextFrame()); // the list builds the row below
        }
        QCOMPARE(scene.focusedName(), QString("row8"));
        QTRY_COMPARE(scene.find("list")->property("contentY").toReal(), 8 * 60.0 + 30 - 150);
        QVERIFY(scene.nextFrame());
        QVERIFY(scene.nextFrame());
        auto* under = scene.find("row10");
        QVERIFY(under && under->contains(under->mapFromScene(resting + QPoint(3, 0))));
        QCOMPARE(lit(scene), QStringList{"row8"});
        QTest::mouseMove(&scene.window, resting);
        QTRY_COMPARE(lit(scene), (QStringList{"row10", "row8"}));
    }

    void backspaceEditsAFieldAndGoesBackElsewhere() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        auto* field = scene.find("field");
        field->forceActiveFocus();
        // End puts the cursor behind "abc", so Backspace has the "c" to remove whatever the
        // cursor's place was on focus.
        scene.tapKey(Qt::Key_End);
        scene.tapKey(Qt::Key_Backspace);
        QCOMPARE(field->property("text").toString(), QString("ab"));
        QCOMPARE(scene.root->property("backs").toInt(), 0);
        // Escape goes back even from the text field, unlike Backspace, which the field keeps for
        // editing.
        scene.tapKey(Qt::Key_Escape);
        QCOMPARE(scene.root->property("backs").toInt(), 1);
        scene.find("b")->forceActiveFocus();
        // On a tile both keys go back, so the counter rises from 1 to 3.
        scene.tapKey(Qt::Key_Backspace);
        scene.tapKey(Qt::Key_Escape);
        QCOMPARE(scene.root->property("backs").toInt(), 3);
        // A held Escape goes back once.
        scene.press(Qt::Key_Escape);
        scene.repeat(Qt::Key_Escape);
        scene.release(Qt::Key_Escape);
        QCOMPARE(scene.root->property("backs").toInt(), 4);
    }

    // The state is read from the window itself. The checks after each key retry, because a window
    // system may apply a change of state later than it is asked for.
    void f11TogglesFullScreenBothWays() {
        QuickScene scene(rowsScene);
        QVERIFY(scene.ok);
        QVERIFY(scene.window.visibility() != QWindow::FullScreen);
        scene.tapKey(Qt::Key_F11);
        QTRY_COMPARE(scene.window.visibility(), QWindow::FullScreen);
        scene.tapKey(Qt::Key_F11);
        QTRY_VERIFY(scene.window.visibility() != QWindow::FullScreen);
    }

    // Text entries are reachable by the arrows, unlike the plain TextInput of the rows scene,
    // which Down passes over.
    void textEntriesTakePartInArrowsAndKeepBackspace() {
        QuickScene scene(R"QML(
import QtQuick
import Kivo.Ui
DesktopKeys {
    property int backs: 0
    onBack: backs++
    Column {
        spacing: 12
        TextEntry { objectName: "user"; label: "Username"; text: "ann" }
        TextEntry { objectName: "password"; label: "Password"; echoMode: TextInput.Password }
        FocusTile { objectName: "save"; width: 200; height: 52 }
    }
}
)QML");
        QVERIFY(scene.ok);
        scene.find("user")->forceActiveFocus();
        // The focus sits on the text input inside the entry, not on the item named "user". That is
        // why the entries are checked with hasActiveFocus() and only the tile by its focused name.
        QVERIFY(scene.focused()->inherits("QQuickTextInput"));
        // No End key comes first, so getting "an" from "ann" also needs the cursor to stand behind
        // the text on focus.
        scene.tapKey(Qt::Key_Backspace);
        QCOMPARE(scene.find("user")->property("text").toString(), QString("an"));
        scene.tapKey(Qt::Key_Down);
        QVERIFY(scene.find("password")->hasActiveFocus());
        scene.tapKey(Qt::Key_Down);
        QCOMPARE(scene.focusedName(), QString("save"));
        scene.tapKey(Qt::Key_Up);
        QVERIFY(scene.find("password")->hasActiveFocus());
        QCOMPARE(scene.root->property("backs").toInt(), 0);
    }

    // Rows that must all end at the placeholder, for different reasons: no address, a local path,
    // a scheme in capitals, and a well-formed address on this machine where no answer is expected.
    void netImageShowsThePlaceholder_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("local path") << "/tmp/poster.png" << true;
        QTest::newRow("capital scheme") << "HTTP://127.0.0.1:9/p.png" << true;
        QTest::newRow("unreachable") << "http://127.0.0.1:9/p.png" << true;
    }
    void netImageShowsThePlaceholder() {
        QFETCH(QString, url);
        QFETCH(bool, placeholder);
        QByteArray qml = netImageScene;
        qml.replace("@URL@", url.toUtf8());
        QuickScene scene(qml);
        QVERIFY(scene.ok);
        auto* image = scene.find("image");
        // Retried because a failed load is reported later, from the event loop.
        QTRY_COMPARE(image->property("showsPlaceholder").toBool(), placeholder);
        QCOMPARE(image->property("fetchable").toBool(), url.startsWith("http"));
    }
};

// The scenes open windows and so need a GUI application, unlike the tests that run with the
// guiless main.
QTEST_MAIN(TestFocusTile)
#include "test_focus_tile.moc"
