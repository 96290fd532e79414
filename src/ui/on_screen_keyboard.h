#pragma once

#include "ui/spatial_navigation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace kivo {

// The on-screen keyboard for the remote: rows of keys on a grid of twelve columns, what
// each key does to the text and its cursor, and the keyboard's own state (shift, the
// symbols page, Latin or Persian/Arabic letters). OnScreenKeyboard.qml draws the keys as
// focus tiles, so arrows, OK, the focus outline and the mouse work as on every screen.
//
// Why a keyboard of our own rather than Qt Virtual Keyboard: Debian's build of it has no
// arrow-key navigation (no key is ever focused, the arrows reach the text field), so a
// remote cannot type with it at all; it draws no focus outline of ours, it needs the
// process-wide input method QT_IM_MODULE (popping up on every text field, also for a
// person with a physical keyboard), and its layouts have no keys for web addresses. Focus
// tiles on a fixed grid give straight up/down columns, the house outline and one-press
// URL pieces.

struct KeyboardKey {
    enum class Action {
        insert,      // types `text` at the cursor
        space,       // types a space
        backspace,   // deletes the character before the cursor
        cursorLeft,  // moves the cursor one character back
        cursorRight, // moves the cursor one character on
        shift,       // the next letter from the shifted row (capitals, Arabic forms)
        symbols,     // switches between the letters and the symbols page
        script,      // switches between Latin and Persian/Arabic letters
        done,        // Next, Done or Search: the field's own action
    };
    Action action = Action::insert;
    QString text;   // what `insert` types
    QString label;  // what the key shows; `text` when empty
    int column = 0; // first grid column (0..11)
    int span = 1;   // grid columns it covers

    QString shownLabel() const { return label.isEmpty() ? text : label; }
    bool operator==(const KeyboardKey&) const = default;
};

using KeyboardRow = QList<KeyboardKey>;

// A text and its cursor (a position between characters, 0..length).
struct TextEdit {
    QString text;
    int cursor = 0;
    bool operator==(const TextEdit&) const = default;
};

// What a key does to the text: insert, space, delete and the cursor keys; the other keys
// leave it as it is. A cursor outside the text is first brought into it.
TextEdit applyKey(const KeyboardKey& key, TextEdit edit);

// Where an arrow leads on the keyboard's grid. Left and Right go to the next key of the
// row; Up and Down to the key of the next row that covers `column`, the column the
// focus keeps while it goes up and down (so that passing a wide key such as Space
// comes back to the same letter). None at the edges: the arrow then leaves the keys
// (Up from the top row reaches the text field).
struct KeyPosition {
    int row = 0;
    int index = 0;
    bool operator==(const KeyPosition&) const = default;
};
std::optional<KeyPosition> keyInDirection(const QList<KeyboardRow>& rows, KeyPosition from,
                                          NavDirection direction, int column);

// The keyboard's state and its rows as they stand.
class KeyboardLayout {
public:
    enum class Script { latin, persian };
    static constexpr int columns = 12;

    Script script() const { return _script; }
    bool shifted() const { return _shifted; }
    bool symbols() const { return _symbols; }
    QList<KeyboardRow> rows() const;
    // The key at a row and position in its row, or none when there is none.
    const KeyboardKey* keyAt(int row, int index) const;
    // A key was pressed: its effect on the text, and on the keyboard's state (shift lasts
    // for one character, the pages and scripts switch). Returns the new text.
    TextEdit press(const KeyboardKey& key, const TextEdit& edit);
    // The keyboard opens as it was made: Latin letters, no shift.
    void reset();

private:
    Script _script = Script::latin;
    bool _shifted = false;
    bool _symbols = false;
    QList<KeyboardRow> _rows = rowsFor(Script::latin, false, false);
    static QList<KeyboardRow> rowsFor(Script script, bool shifted, bool symbols);
};

// The keyboard for QML: its rows as lists of {label, action, column, span} and a key press
// applied to a field's text and cursor.
class KeyboardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY layoutChanged)
    Q_PROPERTY(bool shifted READ shifted NOTIFY layoutChanged)
    Q_PROPERTY(bool symbols READ symbols NOTIFY layoutChanged)
    Q_PROPERTY(bool persian READ persian NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns CONSTANT)
public:
    using QObject::QObject;

    QVariantList rows() const;
    bool shifted() const { return _layout.shifted(); }
    bool symbols() const { return _layout.symbols(); }
    bool persian() const { return _layout.script() == KeyboardLayout::Script::persian; }
    static int columns() { return KeyboardLayout::columns; }

    // Presses the key at row and index on `text` with the cursor at `cursor`: returns
    // {text, cursor, done}; done is true for the field's own action key.
    Q_INVOKABLE QVariantMap press(int row, int index, const QString& text, int cursor);
    Q_INVOKABLE void reset();
    // The key an arrow (FocusNavigator.Direction) leads to from the key at row and index,
    // as [row, index], or an empty list when the arrow leaves the keys.
    Q_INVOKABLE QVariantList move(int row, int index, int direction) const;
    // A key took the focus: the column kept for Up and Down follows it unless the key
    // covers that column already (it was reached by Up or Down).
    Q_INVOKABLE void noteFocus(int row, int index);
    // Whether a key event's text is something typed (a letter, a digit, a space), not a
    // control character such as Backspace's, Return's or Escape's.
    Q_INVOKABLE static bool isTypedText(const QString& text);

signals:
    void layoutChanged();

private:
    KeyboardLayout _layout;
    int _column = 0;
};

} // namespace kivo
