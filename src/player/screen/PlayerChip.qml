import QtQuick
import Kivo.Ui

// A pill of the bottom bar (audio, subtitles, next episode): accent-tinted with a white
// ring when focused.
Item {
    id: chip
    property string text
    property bool focused: false
    signal activated

    width: label.implicitWidth + 40
    height: 46
    scale: focused ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 120 } }

    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.focused ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35) : Qt.rgba(1, 1, 1, 0.14)
        border.color: "white"
        border.width: chip.focused ? 2.5 : 0
    }
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: chip.text
        color: Theme.text
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: chip.activated()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
