// The on-screen keyboard's rules: what each key does to a text and its cursor (the URL
// pieces, delete, the cursor keys, shift, the symbols page, the Persian/Arabic letters),
// that every page fills the grid, and where the arrows lead over the keys.

#include "ui/on_screen_keyboard.h"
#include "ui/traversal.h"

#include <QtTest>

using namespace kivo;

namespace {

// The key of the current page that shows `label`, or none.
const KeyboardKey* findKey(const KeyboardLayout& layout, const QString& label, int* rowOut = nullptr) {
    // Searches row by row from the left, so the first key wins if two show the same label.
    const QList<KeyboardRow> rows = layout.rows();
    for (int row = 0; row < rows.size(); ++row) {
        for (int index = 0; index < rows.at(row).size(); ++index) {
            if (rows.at(row).at(index).shownLabel() == label) {
                if (rowOut)
                    *rowOut = row;
                // Asks the layout for the key, since a pointer into the local rows would dangle
                // after the return.
                return layout.keyAt(row, index);
            }
        }
    }
    return nullptr;
}

} // namespace

// The first two tests drive KeyboardLayout directly, by the labels a user would see. The arrow and
// QML tests go through KeyboardModel, which speaks in row and index and answers with variants, and
// typedText() needs only its static check.
class TestOnScreenKeyboard : public QObject {
    Q_OBJECT

private slots:
    void keysOnText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        // A label that is not on the page at that moment fails the row, so the list also tests the
        // page switches.
        QTest::addColumn<QStringList>("keys"); // labels, pressed in turn on the page as it stands
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCursor");

        QTest::newRow("an address from its pieces")
            << "" << 0 << QStringList{"http://", "t", "v", ".com", ":8080", "/"} << "http://tv.com:8080/"
            << 19;
        // The eight characters go in before the host, and the cursor stays between the two.
        QTest::newRow("https:// before a typed host")
            << "example.com" << 0 << QStringList{"https://"} << "https://example.com" << 8;
        QTest::newRow("a host by dots and colons")
            << "" << 0 << QStringList{"1", "0", ".", "0", ":", "8", "0"} << "10.0:80" << 7;
        QTest::newRow("delete before the cursor") << "abc" << 2 << QStringList{"Delete"} << "ac" << 1;
        QTest::newRow("delete at the start does nothing")
            << "abc" << 0 << QStringList{"Delete"} << "abc" << 0;
        // The cursor counts UTF-16 units. The emoji takes two, so the text is 3 long, and removing
        // only one unit would leave half a surrogate pair.
        QTest::newRow("delete takes a whole emoji") << "a😀" << 3 << QStringList{"Delete"} << "a" << 1;
        // From 1 the first ◀ reaches 0 and the other two do nothing. After "x" the cursor is at 1,
        // two ▶ bring it to 3, the third does nothing, and "y" lands at the end.
        QTest::newRow("the cursor stops at both ends")
            << "ab" << 1 << QStringList{"◀", "◀", "◀", "x", "▶", "▶", "▶", "y"} << "xaby" << 4;
        // The cursor 99 is brought back to 2 before the letter goes in, so it ends at 3.
        QTest::newRow("a cursor beyond the text types at its end")
            << "ab" << 99 << QStringList{"x"} << "abx" << 3;
        QTest::newRow("space") << "a" << 1 << QStringList{"Space", "b"} << "a b" << 3;
        // Finding a small "i" right after "K" shows that the page itself went back, not just the
        // typed letter.
        QTest::newRow("shift lasts for one letter") << "" << 0 << QStringList{"Shift", "K", "i"} << "Ki" << 2;
        QTest::newRow("shift twice types small") << "" << 0 << QStringList{"Shift", "Shift", "a"} << "a" << 1;
        QTest::newRow("symbols and back to the letters")
            << "" << 0 << QStringList{"&123", "&", "#", "abc", "a"} << "&#a" << 3;
        // Four Persian letters and one Latin make 5: the cursor counts in the order of typing,
        // whatever the direction in which the text is drawn.
        QTest::newRow("Persian letters and back to Latin")
            << "" << 0 << QStringList{"فارسی", "س", "ل", "ا", "م", "ABC", "x"} << "سلامx" << 5;
        QTest::newRow("Arabic letter forms on shift")
            << "" << 0 << QStringList{"فارسی", "Shift", "ة", "ی"} << "ةی" << 2;
        // The key types the single character U+200C, not its label, so the text is four units
        // long.
        QTest::newRow("the Persian half space")
            << "" << 0 << QStringList{"فارسی", "م", "ی", "Shift", "نیم‌فاصله", "خ"} << "می\u200cخ"
            << 4;
        QTest::newRow("Persian digits on shift") << "" << 0 << QStringList{"فارسی", "Shift", "۱"} << "۱" << 1;
        QTest::newRow("Done leaves the text") << "ab" << 2 << QStringList{"Done"} << "ab" << 2;
    }
    void keysOnText() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QStringList, keys);
        KeyboardLayout layout;
        TextEdit edit{text, cursor};
        // Each label is looked up only when its turn comes, because the press before it may have
        // changed the page.
        for (const QString& label : keys) {
            const KeyboardKey* key = findKey(layout, label);
            QVERIFY2(key, qPrintable("no key " + label));
            // A copy, so that the key stays whole whatever press() does to the layout that the
            // pointer came from.
            const KeyboardKey pressed = *key;
            edit = layout.press(pressed, edit);
        }
        QTEST(edit.text, "expected");
        QTEST(edit.cursor, "expectedCursor");
    }

    // Every page covers the twelve columns of every row exactly once: no gap the focus
    // could fall through, no key under another.
    void everyPageFillsTheGrid_data() {
        // The labels to press from a fresh layout, which opens on the Latin page, to reach the
        // page under test.
        QTest::addColumn<QStringList>("toPage");
        QTest::newRow("Latin") << QStringList{};
        QTest::newRow("Latin shifted") << QStringList{"Shift"};
        QTest::newRow("symbols") << QStringList{"&123"};
        QTest::newRow("Persian") << QStringList{"فارسی"};
        QTest::newRow("Persian shifted") << QStringList{"فارسی", "Shift"};
        QTest::newRow("Persian symbols") << QStringList{"فارسی", "&123"};
    }
    void everyPageFillsTheGrid() {
        QFETCH(QStringList, toPage);
        KeyboardLayout layout;
        for (const QString& label : toPage) {
            const KeyboardKey* key = findKey(layout, label);
            QVERIFY(key);
            // Only the page change matters here, so the edit starts empty and the returned one is
            // dropped.
            layout.press(KeyboardKey(*key), {});
        }
        const QList<KeyboardRow> rows = layout.rows();
        QCOMPARE(rows.size(), 6);
        for (const KeyboardRow& row : rows) {
            // The first column not yet covered. Each key must start exactly there: after a key at
            // column 0 with span 2, a next key at 3 would be a gap and one at 1 an overlap.
            int next = 0;
            for (const KeyboardKey& key : row) {
                QCOMPARE(key.column, next);
                // A key of span 0 would pass the column check while covering nothing.
                QVERIFY(key.span >= 1);
                QVERIFY(!key.shownLabel().isEmpty());
                next += key.span;
            }
            // Catches a row that ends short of the last column or runs past it.
            QCOMPARE(next, KeyboardLayout::columns);
        }
    }

    // The arrows over the keys: Left and Right along the row, Up and Down in the column
    // the focus keeps (so a walk over a wide key comes back to the same letter), nothing
    // beyond the edges (the arrow leaves the keys).
    void arrowsOverTheKeys_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("arrows");
        QTest::addColumn<QString>("to"); // empty: the last arrow leaves the keys

        QTest::newRow("digits down to the letters") << "1" << QStringList{"down"} << "q";
        QTest::newRow("a column of letters") << "e" << QStringList{"down", "down"} << "z";
        QTest::newRow("along a row") << "p" << QStringList{"right", "right"} << "_";
        QTest::newRow("right onto Delete and back") << "9" << QStringList{"right", "right", "left"} << "0";
        QTest::newRow("Delete down, its first column") << "Delete" << QStringList{"down"} << "-";
        QTest::newRow("Shift down to http:// and the cursor key")
            << "Shift" << QStringList{"down", "down"} << "◀";
        QTest::newRow("a letter down onto https:// and Space")
            << "z" << QStringList{"down", "down"} << "Space";
        // The walk passes over Space, yet returns to z: taking the focus on a wide key after an Up
        // or Down must not replace the kept column.
        QTest::newRow("and up again to the same letter")
            << "z" << QStringList{"down", "down", "up", "up"} << "z";
        // Four steps down and three up leave the focus one row below o, in o's column, which is l.
        QTest::newRow("o keeps its column past :8080")
            << "o" << QStringList{"down", "down", "down", "down", "up", "up", "up"} << "l";
        QTest::newRow(". down onto the action key") << "." << QStringList{"down"} << "done";
        // Right sets the column anew, so the two steps up end at n and not above the column where
        // Space was entered.
        QTest::newRow("a row walk sets a new column") << "Space" << QStringList{"right", "up", "up"} << "n";
        QTest::newRow("no wrap on the left") << "q" << QStringList{"left"} << "";
        QTest::newRow("no wrap on the right") << "done" << QStringList{"right"} << "";
        QTest::newRow("nothing under the last row") << "Space" << QStringList{"down"} << "";
        QTest::newRow("Up from the digits leaves the keys for the field") << "5" << QStringList{"up"} << "";
    }
    void arrowsOverTheKeys() {
        QFETCH(QString, from);
        QFETCH(QStringList, arrows);
        static const QHash<QString, int> directions{{"left", FocusNavigator::Left},
                                                    {"right", FocusNavigator::Right},
                                                    {"up", FocusNavigator::Up},
                                                    {"down", FocusNavigator::Down}};
        KeyboardModel model;
        // The action key is named by its action rather than its label, so "done" in the rows above
        // means that key whatever it shows.
        const auto labelAt = [&model](int row, int index) {
            const QVariantMap key = model.rows().at(row).toList().at(index).toMap();
            return key.value("action") == "done" ? QString("done") : key.value("label").toString();
        };
        int row = -1;
        int index = -1;
        // The break leaves only the inner loop; the test on row in the outer condition ends the
        // search.
        for (int r = 0; r < model.rows().size() && row < 0; ++r) {
            for (int i = 0; i < model.rows().at(r).toList().size(); ++i) {
                if (labelAt(r, i) == from) {
                    row = r;
                    index = i;
                    break;
                }
            }
        }
        QVERIFY(row >= 0);
        // Plays the part of the view: move() is told where the focus is, but the column it keeps
        // for Up and Down comes from what noteFocus() has recorded.
        model.noteFocus(row, index);
        QString at = from;
        for (const QString& arrow : arrows) {
            // Answers with the row and index of the next key, or with an empty list when the arrow
            // leaves the keys.
            const QVariantList to = model.move(row, index, directions.value(arrow));
            if (to.isEmpty()) {
                at.clear();
                break;
            }
            row = to.at(0).toInt();
            index = to.at(1).toInt();
            // Reported after each step, as a view would when the focus lands, so the next arrow
            // starts from the model's own record.
            model.noteFocus(row, index);
            at = labelAt(row, index);
        }
        QTEST(at, "to");
    }

    void typedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::newRow("a letter") << "a" << true;
        QTest::newRow("a Persian letter") << "ش" << true;
        QTest::newRow("a space") << " " << true;
        QTest::newRow("nothing (an arrow)") << "" << false;
        // These keys carry a control character as their text, so checking for a non-empty text
        // alone would let them through.
        QTest::newRow("Backspace") << "\b" << false;
        QTest::newRow("Return") << "\r" << false;
        QTest::newRow("Escape") << "\x1b" << false;
        QTest::newRow("Tab") << "\t" << false;
    }
    void typedText() {
        QFETCH(QString, text);
        QTEST(KeyboardModel::isTypedText(text), "typed");
    }

    // The QML face: a press returns the new text and cursor, a page switch says so once,
    // Done says it is done, a key that is not there changes nothing.
    void modelForQml() {
        KeyboardModel model;
        // The spy has to exist before the first press, as it counts only signals sent after its
        // making.
        QSignalSpy changed(&model, &KeyboardModel::layoutChanged);
        const QVariantList rows = model.rows();
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(4).toList().at(0).toMap().value("label").toString(), QString("http://"));
        QVariantMap result = model.press(4, 0, "tv", 0);
        QCOMPARE(result.value("text").toString(), QString("http://tv"));
        QCOMPARE(result.value("cursor").toInt(), 7);
        // Typing a piece leaves the page as it was, so the view is not told to rebuild its keys.
        QCOMPARE(changed.count(), 0);
        result = model.press(3, 0, "x", 1); // Shift
        QVERIFY(model.shifted());
        QCOMPARE(changed.count(), 1);
        result = model.press(5, 4, "x", 1); // Done
        QVERIFY(result.value("done").toBool());
        // There are only six rows, so row 9 names no key; the text comes back as it was given.
        result = model.press(9, 0, "x", 1);
        QCOMPARE(result.value("text").toString(), QString("x"));
        QVERIFY(!result.value("done").toBool());
        model.reset();
        QVERIFY(!model.shifted());
        // One signal from Shift and one from reset(): neither Done nor the key that is not there
        // sent any.
        QCOMPARE(changed.count(), 2);
    }
};

// The layout and the model work without a window, so a core application is enough.
QTEST_GUILESS_MAIN(TestOnScreenKeyboard)
#include "test_on_screen_keyboard.moc"
