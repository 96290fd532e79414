import QtQuick
import Kivo.Ui

// A rounded push button: accent when highlighted or primary.
FocusTile {
    id: pill

    property string label
    property string icon: ""
    property bool primary: false
    signal pressed

    readonly property bool _accent: highlighted || primary
    readonly property color _ink: _accent ? Theme.onAccent : Theme.text

    focusScale: 1.05
    implicitHeight: 52
    implicitWidth: row.implicitWidth + 52
    onSelect: pressed()
    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: 26
        color: pill._accent ? Theme.accent : Qt.rgba(1, 1, 1, 20 / 255)
        border.width: pill.highlighted ? 3 : 2
        border.color: pill.highlighted ? Theme.focusOutline : Theme.pillOutline
        Behavior on color {
            ColorAnimation {
                duration: 120
            }
        }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Icon {
            visible: pill.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: pill.icon
            size: 22
            color: pill._ink
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            color: pill._ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }
}
