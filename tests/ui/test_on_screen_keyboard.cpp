// The on-screen keyboard's rules: what each key does to a text and its cursor (the URL
// pieces, delete, the cursor keys, shift, the symbols page, the Persian/Arabic letters),
// that every page fills the grid, and where the arrows lead over the keys as drawn.

#include "ui/on_screen_keyboard.h"
#include "ui/spatial_navigation.h"

#include <QtTest>

using namespace kivo;

Q_DECLARE_METATYPE(kivo::NavDirection)

namespace {

// The key of the current page that shows `label`, or none.
const KeyboardKey* findKey(const KeyboardLayout& layout, const QString& label, int* rowOut = nullptr) {
    const QList<KeyboardRow> rows = layout.rows();
    for (int row = 0; row < rows.size(); ++row) {
        for (int index = 0; index < rows.at(row).size(); ++index) {
            if (rows.at(row).at(index).shownLabel() == label) {
                if (rowOut)
                    *rowOut = row;
                return layout.keyAt(row, index);
            }
        }
    }
    return nullptr;
}

// The keys' rectangles as OnScreenKeyboard.qml draws them in the 900-pixel box.
constexpr qreal unit = 900.0 / KeyboardLayout::columns;
constexpr qreal keyHeight = 52;
constexpr qreal rowGap = 8;
QRectF rectOf(int row, const KeyboardKey& key) {
    return {key.column * unit + 3, row * (keyHeight + rowGap), key.span * unit - 6, keyHeight};
}

} // namespace

class TestOnScreenKeyboard : public QObject {
    Q_OBJECT

private slots:
    void keysOnText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QStringList>("keys"); // labels, pressed in turn on the page as it stands
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCursor");

        QTest::newRow("an address from its pieces")
            << "" << 0 << QStringList{"http://", "t", "v", ".com", ":8080", "/"} << "http://tv.com:8080/"
            << 19;
        QTest::newRow("https:// before a typed host")
            << "example.com" << 0 << QStringList{"https://"} << "https://example.com" << 8;
        QTest::newRow("a host by dots and colons")
            << "" << 0 << QStringList{"1", "0", ".", "0", ":", "8", "0"} << "10.0:80" << 7;
        QTest::newRow("delete before the cursor") << "abc" << 2 << QStringList{"Delete"} << "ac" << 1;
        QTest::newRow("delete at the start does nothing")
            << "abc" << 0 << QStringList{"Delete"} << "abc" << 0;
        QTest::newRow("delete takes a whole emoji") << "a😀" << 3 << QStringList{"Delete"} << "a" << 1;
        QTest::newRow("the cursor stops at both ends")
            << "ab" << 1 << QStringList{"◀", "◀", "◀", "x", "▶", "▶", "▶", "y"} << "xaby" << 4;
        QTest::newRow("a cursor beyond the text types at its end")
            << "ab" << 99 << QStringList{"x"} << "abx" << 3;
        QTest::newRow("space") << "a" << 1 << QStringList{"Space", "b"} << "a b" << 3;
        QTest::newRow("shift lasts for one letter") << "" << 0 << QStringList{"Shift", "K", "i"} << "Ki" << 2;
        QTest::newRow("shift twice types small") << "" << 0 << QStringList{"Shift", "Shift", "a"} << "a" << 1;
        QTest::newRow("symbols and back to the letters")
            << "" << 0 << QStringList{"&123", "&", "#", "abc", "a"} << "&#a" << 3;
        QTest::newRow("Persian letters and back to Latin")
            << "" << 0 << QStringList{"فارسی", "س", "ل", "ا", "م", "ABC", "x"} << "سلامx" << 5;
        QTest::newRow("Arabic letter forms on shift")
            << "" << 0 << QStringList{"فارسی", "Shift", "ة", "ی"} << "ةی" << 2;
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
        for (const QString& label : keys) {
            const KeyboardKey* key = findKey(layout, label);
            QVERIFY2(key, qPrintable("no key " + label));
            const KeyboardKey pressed = *key;
            edit = layout.press(pressed, edit);
        }
        QTEST(edit.text, "expected");
        QTEST(edit.cursor, "expectedCursor");
    }

    // Every page covers the twelve columns of every row exactly once: no gap the focus
    // could fall through, no key under another.
    void everyPageFillsTheGrid_data() {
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
            layout.press(KeyboardKey(*key), {});
        }
        const QList<KeyboardRow> rows = layout.rows();
        QCOMPARE(rows.size(), 6);
        for (const KeyboardRow& row : rows) {
            int next = 0;
            for (const KeyboardKey& key : row) {
                QCOMPARE(key.column, next);
                QVERIFY(key.span >= 1);
                QVERIFY(!key.shownLabel().isEmpty());
                next += key.span;
            }
            QCOMPARE(next, KeyboardLayout::columns);
        }
    }

    // The arrows over the keys as drawn: straight columns, wide keys reached from every key
    // under or over them, nothing beyond the edges (the focus stays).
    void arrowsOverTheKeys_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<NavDirection>("direction");
        QTest::addColumn<QString>("to"); // empty: nothing lies there

        QTest::newRow("digits down to the letters") << "1" << NavDirection::down << "q";
        QTest::newRow("a column of letters") << "w" << NavDirection::down << "s";
        QTest::newRow("and up again") << "s" << NavDirection::up << "w";
        QTest::newRow("right onto Delete") << "0" << NavDirection::right << "Delete";
        QTest::newRow("Delete down, the left one of two") << "Delete" << NavDirection::down << "-";
        QTest::newRow("a letter onto the wide https://") << "z" << NavDirection::down << "https://";
        QTest::newRow("Shift down onto http://") << "Shift" << NavDirection::down << "http://";
        QTest::newRow("m down onto :8080") << "m" << NavDirection::down << ":8080";
        QTest::newRow(":8080 down onto the script switch") << ":8080" << NavDirection::down << "فارسی";
        QTest::newRow(". down onto Done") << "." << NavDirection::down << "Done";
        QTest::newRow("Space up, the nearer centre") << "Space" << NavDirection::up << "https://";
        QTest::newRow("&123 up onto the key over its middle") << "&123" << NavDirection::up << "?";
        QTest::newRow("no wrap on the left") << "q" << NavDirection::left << "";
        QTest::newRow("no wrap on the right") << "Done" << NavDirection::right << "";
        QTest::newRow("nothing under the last row") << "Space" << NavDirection::down << "";
        QTest::newRow("Up from the digits leaves the keys") << "5" << NavDirection::up << "";
    }
    void arrowsOverTheKeys() {
        QFETCH(QString, from);
        QFETCH(NavDirection, direction);
        QFETCH(QString, to);
        const KeyboardLayout layout;
        const QList<KeyboardRow> rows = layout.rows();
        QList<NavCandidate> candidates;
        QStringList labels;
        QRectF fromRect;
        const QList<quintptr> group{1};
        for (int row = 0; row < rows.size(); ++row) {
            for (const KeyboardKey& key : rows.at(row)) {
                if (key.shownLabel() == from) {
                    fromRect = rectOf(row, key);
                    continue;
                }
                candidates.append({rectOf(row, key), group});
                labels.append(key.shownLabel());
            }
        }
        QVERIFY(!fromRect.isNull());
        const qsizetype chosen = chooseInDirection(fromRect, group, direction, candidates);
        QCOMPARE(chosen < 0 ? QString() : labels.at(chosen), to);
    }

    void typedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::newRow("a letter") << "a" << true;
        QTest::newRow("a Persian letter") << "ش" << true;
        QTest::newRow("a space") << " " << true;
        QTest::newRow("nothing (an arrow)") << "" << false;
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
        QSignalSpy changed(&model, &KeyboardModel::layoutChanged);
        const QVariantList rows = model.rows();
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(4).toList().at(0).toMap().value("label").toString(), QString("http://"));
        QVariantMap result = model.press(4, 0, "tv", 0);
        QCOMPARE(result.value("text").toString(), QString("http://tv"));
        QCOMPARE(result.value("cursor").toInt(), 7);
        QCOMPARE(changed.count(), 0);
        result = model.press(3, 0, "x", 1); // Shift
        QVERIFY(model.shifted());
        QCOMPARE(changed.count(), 1);
        result = model.press(5, 4, "x", 1); // Done
        QVERIFY(result.value("done").toBool());
        result = model.press(9, 0, "x", 1);
        QCOMPARE(result.value("text").toString(), QString("x"));
        QVERIFY(!result.value("done").toBool());
        model.reset();
        QVERIFY(!model.shifted());
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestOnScreenKeyboard)
#include "test_on_screen_keyboard.moc"
