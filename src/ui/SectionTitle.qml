import QtQuick
import Kivo.Ui

// A heading line with an optional muted subtitle; 14 px of space below.
Item {
    id: root

    property string title
    property string subtitle: ""

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 14

    Row {
        id: row
        spacing: 12
        Text {
            textFormat: Text.PlainText
            text: root.title
            color: Theme.text
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Text {
            textFormat: Text.PlainText
            visible: root.subtitle !== ""
            anchors.baseline: parent.children[0].baseline
            text: root.subtitle
            color: Theme.muted
            font.pixelSize: 15
        }
    }
}
