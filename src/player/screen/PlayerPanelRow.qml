import QtQuick
import Kivo.Ui

// One row of a player panel: its text (bright when focused or checked), an accent check
// mark when checked, or the automatic-download switch.
Rectangle {
    id: row
    property string text
    property string detail
    property bool checked: false
    property bool isSwitch: false
    property bool switchOn: false
    property bool focused: false
    signal activated

    height: isSwitch ? 64 : 48
    radius: 10
    color: focused ? Theme.raised : "transparent"
    border.color: focused ? Theme.focusOutline : "transparent"
    border.width: focused ? 2 : 0

    Column {
        anchors.left: parent.left
        anchors.right: mark.left
        anchors.leftMargin: 14
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: row.text
            color: row.focused || row.checked ? Theme.text : Theme.muted
            font.pixelSize: 17
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: row.detail.length > 0
            text: row.detail
            color: Theme.muted
            font.pixelSize: 13
            elide: Text.ElideRight
        }
    }

    Item {
        id: mark
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: row.isSwitch ? 44 : 24
        height: 24
        Icon {
            visible: row.checked && !row.isSwitch
            anchors.centerIn: parent
            name: "check"
            color: Theme.accent
        }
        Rectangle {
            visible: row.isSwitch
            anchors.fill: parent
            radius: height / 2
            color: row.switchOn ? Theme.accent : Qt.rgba(1, 1, 1, 0.2)
            Rectangle {
                width: 18
                height: 18
                radius: 9
                y: 3
                x: row.switchOn ? parent.width - width - 3 : 3
                color: "white"
                Behavior on x { NumberAnimation { duration: 150 } }
            }
        }
    }

    TapHandler {

        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: row.activated()
    }
}
