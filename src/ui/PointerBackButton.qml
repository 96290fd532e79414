import QtQuick
import Kivo.Ui

// Back for mouse and touch users. Never focusable; takes no space on the first screen.
Item {
    id: root

    readonly property bool canPop: Navigation.navigator !== null && Navigation.navigator.depth > 1

    visible: canPop
    implicitWidth: canPop ? 44 : 0
    implicitHeight: canPop ? 44 : 0

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 38 / 255)
        Icon {
            anchors.centerIn: parent
            name: "back"
            size: 24
            color: Theme.text
        }
    }
    TapHandler {
        onTapped: Navigation.back()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
