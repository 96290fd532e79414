/*
 * Builds the on-screen keyboard's rows, applies key presses to a text and its cursor, and works
 * out where arrows lead. The free functions hold no state; the layout object keeps script, shift
 * and symbols page, and rebuilds its rows after each press. The model wraps that layout for QML:
 * it looks a key up by row and index, presses it, and signals when the state behind the rows
 * changed. Arrow moves also use a remembered column, which the model updates when told that a key
 * took the focus. Each row built here fills the twelve grid columns without gaps, which Up and
 * Down rely on to find a key.
 */
#include "ui/on_screen_keyboard.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <algorithm>
#include <iterator>

namespace kivo {
namespace {

using Action = KeyboardKey::Action;

// The name on a key that says what it does, in the interface's language (the names are
// marked where they are written, for the translation tools).
QString keyName(const char* english) {
    // The context must match the one in the QT_TRANSLATE_NOOP marks below, or the lookup falls
    // back to the English text.
    return QCoreApplication::translate("kivo::KeyboardLayout", english);
}

// A row of one-column keys typing the characters of `characters`, from `firstColumn` on.
KeyboardRow characterKeys(const QString& characters, int firstColumn = 0) {
    KeyboardRow row;
    int column = firstColumn;
    for (const QChar c : characters) {
        row.append({.action = Action::insert, .text = QString(c), .column = column++});
    }
    return row;
}

// With an empty label the key shows its text, as the address pieces do.
KeyboardKey wideKey(Action action, const QString& label, int column, int span, const QString& text = {}) {
    return {.action = action, .text = text, .label = label, .column = column, .span = span};
}

// The digits and Delete: the same in every script, since addresses, ports and passwords
// are written in Latin digits.
KeyboardRow digitRow() {
    // The ten digits take columns 0 to 9 and Delete covers 10 and 11.
    return characterKeys(QStringLiteral("1234567890")) +
           KeyboardRow{wideKey(Action::backspace,
                               keyName(QT_TRANSLATE_NOOP("kivo::KeyboardLayout", "Delete")), 10, 2)};
}

// The pieces of a web address, one press each.
KeyboardRow addressRow() {
    // Spans of 2, 3, 2, 2, 1, 1 and 1 add up to 12. When one changes, the start columns after it
    // must move too.
    return {wideKey(Action::insert, {}, 0, 2, QStringLiteral("http://")),
            wideKey(Action::insert, {}, 2, 3, QStringLiteral("https://")),
            wideKey(Action::insert, {}, 5, 2, QStringLiteral(".com")),
            wideKey(Action::insert, {}, 7, 2, QStringLiteral(":8080")),
            {.action = Action::insert, .text = QStringLiteral("/"), .column = 9},
            {.action = Action::insert, .text = QStringLiteral(":"), .column = 10},
            {.action = Action::insert, .text = QStringLiteral("."), .column = 11}};
}

KeyboardRow bottomRow(KeyboardLayout::Script script) {
    // The switch names the letters it leads to.
    const QString other =
        script == KeyboardLayout::Script::latin ? QStringLiteral("فارسی") : QStringLiteral("ABC");
    // Space covers columns 2 to 6, the script switch 7 and 8, and Done 9 to 11.
    return {{.action = Action::cursorLeft, .label = QStringLiteral("◀"), .column = 0},
            {.action = Action::cursorRight, .label = QStringLiteral("▶"), .column = 1},
            wideKey(Action::space, keyName(QT_TRANSLATE_NOOP("kivo::KeyboardLayout", "Space")), 2, 5),
            wideKey(Action::script, other, 7, 2),
            wideKey(Action::done, keyName(QT_TRANSLATE_NOOP("kivo::KeyboardLayout", "Done")), 9, 3)};
}

// The three rows between the digits and the address pieces.
QList<KeyboardRow> letterRows(KeyboardLayout::Script script, bool shifted, bool symbols) {
    const KeyboardKey shift =
        wideKey(Action::shift, keyName(QT_TRANSLATE_NOOP("kivo::KeyboardLayout", "Shift")), 0, 2);
    // Tested before the script, so both scripts share one symbols page. It has no shift key; nine
    // characters and the three-column key back to the letters fill its last row.
    if (symbols) {
        return {
            characterKeys(QStringLiteral("!@#$%^&*()+=")), characterKeys(QStringLiteral("~`|\\{}[]<>'\"")),
            characterKeys(QStringLiteral(";,?€£¥§°×")) + KeyboardRow{wideKey(Action::symbols, "abc", 9, 3)}};
    }
    if (script == KeyboardLayout::Script::persian) {
        // The Persian keyboard's rows; shifted, the Arabic letter forms and the digits.
        const KeyboardKey toSymbols = wideKey(Action::symbols, QStringLiteral("&123"), 11, 1);
        // Both Persian variants keep shift at columns 0 and 1 and the symbols key at 11, so these
        // stay in place when shift toggles. Between them come nine letters from column 2, or the
        // three-column half space and six signs from column 5.
        if (shifted) {
            return {characterKeys(QStringLiteral("ةيكءأإؤئۀ«»؟")),
                    characterKeys(QStringLiteral("۱۲۳۴۵۶۷۸۹۰،؛")),
                    KeyboardRow{shift,
                                // The zero-width non-joiner: the half space of Persian words.
                                wideKey(Action::insert, QStringLiteral("نیم‌فاصله"), 2, 3,
                                        QStringLiteral("\u200c"))} +
                        characterKeys(QStringLiteral("ـ٪×÷٫٬"), 5) + KeyboardRow{toSymbols}};
        }
        return {characterKeys(QStringLiteral("ضصثقفغعهخحجچ")), characterKeys(QStringLiteral("شسیبلاتنمکگآ")),
                KeyboardRow{shift} + characterKeys(QStringLiteral("ظطزرذدپوژ"), 2) + KeyboardRow{toSymbols}};
    }
    // Only the letters pass through here; the punctuation is appended outside, so shift leaves it
    // alone.
    const auto letters = [shifted](const char* row) {
        const QString text = QString::fromLatin1(row);
        return shifted ? text.toUpper() : text;
    };
    // The rows add up as 10 + 2, 9 + 3, and 2 + 7 + 3 columns.
    return {characterKeys(letters("qwertyuiop") + QStringLiteral("-_")),
            characterKeys(letters("asdfghjkl") + QStringLiteral("@?=")),
            KeyboardRow{shift} + characterKeys(letters("zxcvbnm"), 2) +
                KeyboardRow{wideKey(Action::symbols, QStringLiteral("&123"), 9, 3)}};
}

// KeyboardModel::rows() hands these strings to QML, so renaming one changes what QML receives.
QString actionName(Action action) {
    switch (action) {
    case Action::insert:
        return QStringLiteral("insert");
    case Action::space:
        return QStringLiteral("space");
    case Action::backspace:
        return QStringLiteral("backspace");
    case Action::cursorLeft:
        return QStringLiteral("cursorLeft");
    case Action::cursorRight:
        return QStringLiteral("cursorRight");
    case Action::shift:
        return QStringLiteral("shift");
    case Action::symbols:
        return QStringLiteral("symbols");
    case Action::script:
        return QStringLiteral("script");
    case Action::done:
        return QStringLiteral("done");
    }
    return {};
}

} // namespace

// Works on its own copy of the edit. Positions count UTF-16 units, so a character outside the
// basic plane takes two.
TextEdit applyKey(const KeyboardKey& key, TextEdit edit) {
    // Has to come first, since the code below indexes the text by the cursor. In "abc" a cursor of
    // 9 becomes 3 and one of -1 becomes 0.
    edit.cursor = std::clamp(edit.cursor, 0, int(edit.text.size()));
    // A cursor never rests between the halves of a character outside the basic plane.
    const auto stepBack = [&edit] {
        // The test for at least two units before the cursor keeps both reads inside the text.
        // After a letter and an emoji the cursor is at 3, and a step of 2 brings it to 1.
        const int back = edit.cursor >= 2 && edit.text.at(edit.cursor - 1).isLowSurrogate() &&
                                 edit.text.at(edit.cursor - 2).isHighSurrogate()
                             ? 2
                             : 1;
        // At the start of the text the step becomes 0, so Delete and the left key change nothing
        // there.
        return std::min(back, edit.cursor);
    };
    switch (key.action) {
    case Action::insert:
    case Action::space: {
        const QString typed = key.action == Action::space ? QStringLiteral(" ") : key.text;
        edit.text.insert(edit.cursor, typed);
        edit.cursor += int(typed.size());
        break;
    }
    case Action::backspace: {
        // Taken once, before the removal, because the step is read from the text and cursor that
        // the next lines change.
        const int back = stepBack();
        edit.text.remove(edit.cursor - back, back);
        edit.cursor -= back;
        break;
    }
    case Action::cursorLeft:
        edit.cursor -= stepBack();
        break;
    case Action::cursorRight:
        if (edit.cursor < edit.text.size()) {
            // Skips both halves of a pair; a lone high half at the very end counts as one unit, so
            // the cursor cannot pass the end.
            edit.cursor +=
                edit.text.at(edit.cursor).isHighSurrogate() && edit.cursor + 1 < edit.text.size() ? 2 : 1;
        }
        break;
    // These keys act on the keyboard or the field, not on the text, though the cursor has still
    // been brought into range.
    case Action::shift:
    case Action::symbols:
    case Action::script:
    case Action::done:
        break;
    }
    return edit;
}

std::optional<KeyPosition> keyInDirection(const QList<KeyboardRow>& rows, KeyPosition from,
                                          NavDirection direction, int column) {
    // Checked for all four directions, because a position from another page may not exist in these
    // rows.
    if (from.row < 0 || from.row >= rows.size() || from.index < 0 || from.index >= rows.at(from.row).size()) {
        return std::nullopt;
    }
    switch (direction) {
    case NavDirection::left:
        return from.index > 0 ? std::optional(KeyPosition{from.row, from.index - 1}) : std::nullopt;
    case NavDirection::right:
        return from.index + 1 < rows.at(from.row).size()
                   ? std::optional(KeyPosition{from.row, from.index + 1})
                   : std::nullopt;
    case NavDirection::up:
    case NavDirection::down:
        break;
    }
    const int row = from.row + (direction == NavDirection::up ? -1 : 1);
    if (row < 0 || row >= rows.size()) {
        return std::nullopt;
    }
    const KeyboardRow& keys = rows.at(row);
    for (int index = 0; index < keys.size(); ++index) {
        if (column >= keys.at(index).column && column < keys.at(index).column + keys.at(index).span) {
            return KeyPosition{row, index};
        }
    }
    return std::nullopt;
}

// Gives six rows from top to bottom: digits, three of letters or symbols, address pieces and the
// bottom row. Row numbers used elsewhere refer to this order.
QList<KeyboardRow> KeyboardLayout::rowsFor(Script script, bool shifted, bool symbols) {
    return QList<KeyboardRow>{digitRow()} + letterRows(script, shifted, symbols) +
           QList<KeyboardRow>{addressRow(), bottomRow(script)};
}

QList<KeyboardRow> KeyboardLayout::rows() const {
    return _rows;
}

// The pointer leads into _rows, so it must not be used after press() or reset(), which replace
// them.
const KeyboardKey* KeyboardLayout::keyAt(int row, int index) const {
    if (row < 0 || row >= _rows.size() || index < 0 || index >= _rows.at(row).size()) {
        return nullptr;
    }
    return &_rows.at(row).at(index);
}

TextEdit KeyboardLayout::press(const KeyboardKey& key, const TextEdit& edit) {
    const TextEdit result = applyKey(key, edit);
    switch (key.action) {
    case KeyboardKey::Action::insert:
        // Shift lasts for one character.
        _shifted = false;
        break;
    case KeyboardKey::Action::shift:
        _shifted = !_shifted;
        break;
    // Shift is dropped as well, so the letters come back unshifted when the symbols page closes.
    case KeyboardKey::Action::symbols:
        _symbols = !_symbols;
        _shifted = false;
        break;
    // This key also stands under the symbols page, so that page is closed to bring the new
    // script's letters into view.
    case KeyboardKey::Action::script:
        _script = _script == Script::latin ? Script::persian : Script::latin;
        _symbols = false;
        _shifted = false;
        break;
    // Space, Delete, the cursor keys and Done leave shift and the page as they are.
    default:
        break;
    }
    // `key` may refer to a key in the old rows, so it must not be read after this line.
    _rows = rowsFor(_script, _shifted, _symbols);
    return result;
}

// Assigning a fresh layout restores the rows along with the flags, through the member
// initialisers.
void KeyboardLayout::reset() {
    *this = KeyboardLayout();
}

QVariantList KeyboardModel::rows() const {
    QVariantList rows;
    for (const KeyboardRow& row : _layout.rows()) {
        QVariantList keys;
        for (const KeyboardKey& key : row) {
            keys.append(QVariantMap{{"label", key.shownLabel()},
                                    {"action", actionName(key.action)},
                                    {"column", key.column},
                                    {"span", key.span}});
        }
        // The explicit QVariant keeps the row as one nested element; appending the list itself
        // would join its keys into one flat list.
        rows.append(QVariant(keys));
    }
    return rows;
}

QVariantMap KeyboardModel::press(int row, int index, const QString& text, int cursor) {
    const KeyboardKey* const found = _layout.keyAt(row, index);
    // For a position without a key, text and cursor go back untouched, with no clamping.
    if (!found) {
        return {{"text", text}, {"cursor", cursor}, {"done", false}};
    }
    const KeyboardKey key = *found; // the rows are rebuilt by the press
    // The three states that decide the rows are compared before and after the press, so plain
    // typing sends no signal and QML keeps its rows. A shifted letter does send one, since it ends
    // shift.
    const bool before[] = {_layout.shifted(), _layout.symbols(),
                           _layout.script() == KeyboardLayout::Script::persian};
    const TextEdit edit = _layout.press(key, {text, cursor});
    const bool after[] = {_layout.shifted(), _layout.symbols(),
                          _layout.script() == KeyboardLayout::Script::persian};
    if (!std::equal(std::begin(before), std::end(before), std::begin(after))) {
        emit layoutChanged();
    }
    return {{"text", edit.text}, {"cursor", edit.cursor}, {"done", key.action == KeyboardKey::Action::done}};
}

void KeyboardModel::reset() {
    // Has to be worked out before the reset clears the states. The column kept for Up and Down is
    // not reset.
    const bool changed = _layout.shifted() || _layout.symbols() || persian();
    _layout.reset();
    if (changed) {
        emit layoutChanged();
    }
}

QVariantList KeyboardModel::move(int row, int index, int direction) const {
    // QML passes the direction as a number, so this order is part of the interface: 0 is left, 1
    // right, 2 up and 3 down. Other numbers give an empty list.
    static constexpr NavDirection directions[] = {NavDirection::left, NavDirection::right, NavDirection::up,
                                                  NavDirection::down};
    if (direction < 0 || direction >= int(std::size(directions))) {
        return {};
    }
    const std::optional<KeyPosition> to =
        keyInDirection(_layout.rows(), {row, index}, directions[direction], _column);
    return to ? QVariantList{to->row, to->index} : QVariantList{};
}

// With column 4 kept, focus on Space (2 to 6) leaves it at 4, while going right to the script key
// sets it to 7. A position without a key changes nothing.
void KeyboardModel::noteFocus(int row, int index) {
    const KeyboardKey* const key = _layout.keyAt(row, index);
    if (key && (_column < key->column || _column >= key->column + key->span)) {
        _column = key->column;
    }
}

bool KeyboardModel::isTypedText(const QString& text) {
    // The test for empty text is needed because all_of is true for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

} // namespace kivo
