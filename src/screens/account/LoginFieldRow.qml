import QtQuick
import Kivo.Ui

// A field as a row the remote can focus: its label, and under it the text (dots for a
// masked field), or a hint while the row is focused and still empty. OK opens its box.
FocusTile {
    id: row

    property string label
    property string shown
    signal open

    focusScale: 1
    ensureVisible: true
    implicitHeight: 64
    onSelect: open()
    Accessible.role: Accessible.EditableText
    Accessible.name: label

    TileBox {
        anchors.fill: parent
        implicitWidth: 0
        implicitHeight: 0
        focused: row.highlighted
        radius: 12
        Column {
            x: 20
            width: parent.width - 40
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                textFormat: Text.PlainText
                text: row.label
                color: Theme.muted
                font.pixelSize: 13
            }
            Text {
                objectName: "rowText"
                width: parent.width
                text: row.shown !== "" ? row.shown : (row.highlighted ? qsTr("Press OK to type") : "")
                color: row.shown !== "" ? Theme.text : Qt.darker(Theme.muted, 1.4)
                font.pixelSize: 18
                elide: Text.ElideRight
                maximumLineCount: 1
                // A pasted text may hold line breaks; the row shows one line.
                textFormat: Text.PlainText
            }
        }
    }
}
