import QtQuick
import Kivo.Ui

// A round control of the bottom bar: accent-filled when big or focused, a white ring
// and a slight lift when focused. It carries no text; its label is for screen readers.
Item {
    id: button
    property string icon
    property string label
    property bool big: false
    property bool focused: false
    signal activated

    readonly property real diameter: big ? 64 : 52
    width: diameter
    height: diameter
    scale: focused ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 120 } }

    Accessible.role: Accessible.Button
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.big || button.focused ? Theme.accent : Qt.rgba(1, 1, 1, 0.16)
        border.color: "white"
        border.width: button.focused ? 3 : 0
    }
    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: button.big ? 30 : 26
        color: button.big || button.focused ? Theme.onAccent : Theme.text
    }
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.activated()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
