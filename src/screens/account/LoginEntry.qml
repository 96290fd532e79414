import QtQuick
import Kivo.Screens.Account
import Kivo.Ui

// The large text-entry box of the one field being edited: a floating label, the text at
// 28 points, dots for a masked field, and the keyboard's action key (Next, or Done on the
// last field) that walks on. The on-screen keyboard lies under it, one Down away, for the
// remote; a physical keyboard types into the box as ever. Losing the focus to anything
// but the box and its keys closes the box.
Item {
    id: entry

    property LoginController controller
    property int field: -1
    readonly property alias input: input
    // Counts the openings, so that a close left for later by a focus loss cannot close the
    // box once it has been opened again (Back then OK in one burst reopens the same field).
    property int _openings: 0

    implicitHeight: keys.y + (keys.visible ? keys.height : 0)

    // Opens the box on a field: its text, and the focus once the box is shown.
    function open(next) {
        ++_openings;
        field = next;
        input.text = controller.texts[next];
        input.cursorPosition = input.text.length;
        keys.restart();
        Qt.callLater(() => {
            if (entry.visible && controller.editing === next)
                input.forceActiveFocus();
        });
    }

    Rectangle {
        id: box
        width: parent.width
        height: 88
        radius: Theme.fieldRadius
        color: Theme.surface
        border.width: input.activeFocus ? 3 : 2
        border.color: input.activeFocus ? Theme.focusOutline : Theme.fieldOutline

        Text {
            textFormat: Text.PlainText
            x: 20
            y: 10
            text: controller ? controller.label(entry.field) : ""
            color: Theme.muted
            font.pixelSize: 14
        }
        TextInput {
            id: input
            objectName: "entryInput"
            x: 20
            width: parent.width - 40
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            color: Theme.text
            selectionColor: Theme.accent
            selectedTextColor: Theme.onAccent
            font.pixelSize: 28
            clip: true
            echoMode: (controller !== null && controller.masked(entry.field)) ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                              | ((controller !== null && controller.masked(entry.field)) ? Qt.ImhSensitiveData | Qt.ImhHiddenText : 0)
            EnterKey.type: controller && controller.isLastField(entry.field) ? Qt.EnterKeyDone : Qt.EnterKeyNext
            onTextChanged: {
                if (controller && controller.editing === entry.field)
                    controller.setText(entry.field, text);
            }
            onAccepted: controller.nextField(entry.field)
            onActiveFocusChanged: entry._closeUnlessFocused(activeFocus)
            // The caret stays in sight while the remote types on the keys.
            cursorVisible: activeFocus || keys.activeFocus
            Traversal.focusable: true
            Keys.onPressed: event => keys.noteFieldKey(event)
        }
        TapHandler {
            onTapped: input.forceActiveFocus(Qt.MouseFocusReason)
        }
        HoverHandler {
            cursorShape: Qt.IBeamCursor
        }
    }
    // The focus went elsewhere: the box closes once it is clear that neither the box nor
    // its keys hold it (moving between them passes through no focus at all).
    function _closeUnlessFocused(focused) {
        if (focused)
            return;
        const opening = entry._openings;
        Qt.callLater(() => {
            if (!input.activeFocus && !keys.activeFocus && controller && controller.editing >= 0
                    && entry._openings === opening)
                controller.endEditing();
        });
    }

    Text {
        id: hint
        textFormat: Text.PlainText
        anchors.top: box.bottom
        anchors.topMargin: 12
        text: controller && controller.isLastField(entry.field)
              ? qsTr("Press Done on the keyboard to sign in · Back to close")
              : qsTr("Press Next on the keyboard for the next field · Back to close")
        color: Theme.muted
        font.pixelSize: 16
    }
    OnScreenKeyboard {
        id: keys
        anchors.top: hint.bottom
        anchors.topMargin: 20
        width: parent.width
        target: input
        doneLabel: controller && controller.isLastField(entry.field) ? qsTr("Done") : qsTr("Next")
        onAccepted: controller.nextField(entry.field)
        onActiveFocusChanged: entry._closeUnlessFocused(activeFocus)
    }
}
