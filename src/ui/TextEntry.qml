import QtQuick
import Kivo.Ui

// A single-line text field in the application's look: filled with the surface colour,
// corners rounded by 12, a 2-pixel outline that turns into a 3-pixel white one while
// focused, the label in the muted colour. Arrows that the text does not use move on.
FocusScope {
    id: root

    property string label
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    readonly property alias input: input
    signal accepted

    Traversal.focusable: true
    implicitWidth: 420
    implicitHeight: 64

    Rectangle {
        anchors.fill: parent
        radius: Theme.fieldRadius
        color: Theme.surface
        border.width: input.activeFocus ? 3 : 2
        border.color: input.activeFocus ? Theme.focusOutline : Theme.fieldOutline
    }
    Text {
        id: labelText
        textFormat: Text.PlainText
        x: 16
        y: root.text === "" && !input.activeFocus ? (root.height - height) / 2 : 8
        text: root.label
        color: Theme.muted
        font.pixelSize: root.text === "" && !input.activeFocus ? 18 : 13
    }
    TextInput {
        id: input
        focus: true
        x: 16
        width: root.width - 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        color: Theme.text
        selectionColor: Theme.accent
        selectedTextColor: Theme.onAccent
        font.pixelSize: 18
        clip: true
        onAccepted: root.accepted()
    }
    TapHandler {
        onTapped: input.forceActiveFocus(Qt.MouseFocusReason)
    }
    HoverHandler {
        cursorShape: Qt.IBeamCursor
    }
}
