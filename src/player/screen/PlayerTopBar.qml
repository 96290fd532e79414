import QtQuick
import Kivo.Player
import Kivo.Ui

// The back arrow, the LIVE badge, the title with what is on now (or the item's detail),
// and the channel hint.
Item {
    id: bar
    property PlayerController controller

    height: 150

    Rectangle {
        anchors.fill: parent
        // Dark down to below the second line, so that it reads over a bright picture.
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.9) }
            GradientStop { position: 0.6; color: Qt.rgba(0, 0, 0, 0.7) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Row {
        anchors.left: parent.left
        anchors.right: hint.left
        anchors.top: parent.top
        anchors.margins: 32
        spacing: 18

        Rectangle {
            width: 48
            height: 48
            radius: 24
            color: Qt.rgba(1, 1, 1, 0.15)
            Icon {
                anchors.centerIn: parent
                name: "back"
                color: Theme.text
            }
            TapHandler {
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: bar.controller.close()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }

        Rectangle {
            visible: bar.controller.live
            anchors.verticalCenter: parent.verticalCenter
            width: liveText.implicitWidth + 18
            height: 28
            radius: 6
            color: "#E53935"
            Text {
                id: liveText
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: qsTr("LIVE")
                color: "white"
                font.pixelSize: 14
                font.bold: true
                font.letterSpacing: 1
            }
        }

        Column {
            width: parent.width - x
            spacing: 4
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: bar.controller.title
                color: Theme.text
                font.pixelSize: 30
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                visible: text.length > 0
                text: bar.controller.subtitleLine
                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.82)
                font.pixelSize: 17
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    Text {
        id: hint
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 32
        anchors.topMargin: 44
        visible: bar.controller.channelHint
        width: visible ? implicitWidth : 0
        text: qsTr("▲▼ change channel")
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.82)
        font.pixelSize: 16
    }
}
