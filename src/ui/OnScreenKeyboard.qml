import QtQuick
import Kivo.Ui

// The on-screen keyboard of a text field: KeyboardModel's rows drawn as focus tiles on a
// grid of twelve columns, so the remote walks it with the arrows and types with OK, the
// mouse clicks it, and every key shows the focus outline. Up from the top row reaches
// the field itself. A physical keyboard types into the field and hides the keys for as
// long as the screen stays open: whoever has one keeps the screen as it always was (Down
// from the field leaves it), whoever has only the remote always finds the keys.
FocusScope {
    id: keyboard
    objectName: "onScreenKeyboard"

    // The TextInput the keys type into.
    property Item target: null
    // The field's own action key: "Next", "Done" or "Search".
    property string doneLabel: qsTr("Done")
    property bool shown: true
    readonly property alias model: keyModel
    signal accepted

    readonly property real unit: width / keyModel.columns
    readonly property int keyHeight: 52
    readonly property int rowGap: 8

    visible: shown
    Traversal.group: true
    implicitHeight: keyModel.rows.length * (keyHeight + rowGap) - rowGap

    // A field was opened: the keys start in Latin letters without shift.
    function restart() {
        keyModel.reset();
    }
    // What a physical key typed into the field itself: the keys hide while it types.
    function noteFieldKey(event) {
        if (keyModel.isTypedText(event.text) && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier)))
            shown = false;
        event.accepted = false;
    }

    function _press(row, index, action) {
        if (!target)
            return;
        const result = keyModel.press(row, index, target.text, target.cursorPosition);
        if (target.text !== result.text)
            target.text = result.text;
        target.cursorPosition = result.cursor;
        if (result.done) {
            keyboard.accepted();
            return;
        }
        // Shift, the symbols page and the script switch relabel the row: the focus stays
        // on the key of the same kind, so a second OK switches back. Any other key keeps
        // the focus where it is.
        const keys = rows.itemAt(row);
        if (!keys || ["shift", "symbols", "script"].indexOf(action) < 0)
            return;
        const current = keyModel.rows[row];
        for (let i = 0; i < current.length; ++i) {
            if (current[i].action === action) {
                keys.keyAt(i).forceActiveFocus();
                return;
            }
        }
    }

    // The arrows over the keys follow the grid's columns (KeyboardModel.move); an arrow
    // that leads off the keys goes on to the screen's own movement.
    function _move(row, index, direction) {
        const to = keyModel.move(row, index, direction);
        if (to.length !== 2)
            return false;
        const keys = rows.itemAt(to[0]);
        const key = keys ? keys.keyAt(to[1]) : null;
        if (!key || !key.visible)
            return false;
        key.forceActiveFocus();
        return true;
    }

    KeyboardModel {
        id: keyModel
    }

    // A physical keyboard typing while a key holds the focus: the text goes to the field.
    Keys.onPressed: event => {
        if (!target || !keyModel.isTypedText(event.text) || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
            event.accepted = false;
            return;
        }
        target.insert(target.cursorPosition, event.text);
        target.forceActiveFocus();
        shown = false;
        event.accepted = true;
    }

    // Clicks between the keys stay on the keyboard.
    MouseArea {
        anchors.fill: parent
    }

    Repeater {
        id: rows
        model: keyModel.rows.length
        Item {
            id: rowItem
            required property int index
            readonly property var keys: keyModel.rows[index]
            function keyAt(i) {
                return keyTiles.itemAt(i);
            }
            y: index * (keyboard.keyHeight + keyboard.rowGap)
            width: keyboard.width
            height: keyboard.keyHeight

            // As many tiles as the longest row: a switch of page relabels them instead of
            // building new ones, so the focused key never goes away under the remote.
            Repeater {
                id: keyTiles
                model: keyModel.columns
                FocusTile {
                    id: keyTile
                    required property int index
                    readonly property var key: index < rowItem.keys.length ? rowItem.keys[index] : null
                    readonly property bool toggled: key !== null && ((key.action === "shift" && keyModel.shifted)
                                                                     || (key.action === "symbols" && keyModel.symbols))
                    objectName: "key-" + rowItem.index + "-" + index
                    visible: key !== null
                    x: key ? key.column * keyboard.unit + 3 : 0
                    width: key ? key.span * keyboard.unit - 6 : 0
                    height: keyboard.keyHeight
                    focusScale: 1
                    // Down from the field always enters at the top left key, wherever the
                    // field's middle lies: the remote's walks start from one place.
                    Traversal.entry: rowItem.index === 0 && index === 0
                    Accessible.role: Accessible.Button
                    Accessible.name: label.text
                    onSelect: keyboard._press(rowItem.index, index, key.action)
                    onActiveFocusChanged: {
                        if (activeFocus)
                            keyModel.noteFocus(rowItem.index, index);
                    }
                    Keys.onLeftPressed: event => {
                        event.accepted = keyboard._move(rowItem.index, index, FocusNavigator.Left);
                    }
                    Keys.onRightPressed: event => {
                        event.accepted = keyboard._move(rowItem.index, index, FocusNavigator.Right);
                    }
                    Keys.onUpPressed: event => {
                        event.accepted = keyboard._move(rowItem.index, index, FocusNavigator.Up);
                    }
                    Keys.onDownPressed: event => {
                        event.accepted = keyboard._move(rowItem.index, index, FocusNavigator.Down);
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: keyTile.highlighted ? Theme.accent
                                                   : (keyTile.key && keyTile.key.action !== "insert" ? Theme.raised : Theme.surface)
                        border.width: keyTile.highlighted ? 3 : 2
                        border.color: keyTile.highlighted ? Theme.focusOutline
                                                          : (keyTile.toggled ? Theme.accent : Theme.fieldOutline)
                        Behavior on color {
                            ColorAnimation {
                                duration: 120
                            }
                        }
                    }
                    Text {
                        id: label
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        text: !keyTile.key ? "" : (keyTile.key.action === "done" ? keyboard.doneLabel : keyTile.key.label)
                        color: keyTile.highlighted ? Theme.onAccent : (keyTile.toggled ? Theme.accent : Theme.text)
                        font.pixelSize: keyTile.key && keyTile.key.action === "insert" && keyTile.key.label.length === 1 ? 24 : 17
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
