import QtQuick
import Kivo.Player
import Kivo.Ui

// The progress row (films and episodes) and the row of controls: round buttons on the
// left, chips on the right. Focus is the controller's: a control is focused when it is
// the controller's focusedControl.
Item {
    id: bar
    property PlayerController controller
    readonly property bool emphasised: controller.barFocused || controller.scrubbing
    // While a panel is open its rows hold the focus, not the control that opened it.
    readonly property int focusNode: controller.panels.open ? -1 : controller.focusedControl
    readonly property color textBacking: Qt.rgba(0, 0, 0, 0.62)

    function shown(control) {
        return controller.visibleControls.indexOf(control) >= 0;
    }

    height: 210

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.88) }
        }
    }

    Item {
        id: progressRow
        visible: !bar.controller.live
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: controls.top
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        anchors.bottomMargin: 22
        height: 30

        // The times sit on dark pills of their own: the gradient alone is too light
        // there to read them over a bright picture.
        Rectangle {
            id: positionBacking
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: positionText.implicitWidth + 20
            height: positionText.implicitHeight + 6
            radius: height / 2
            color: bar.textBacking
        }
        Text {
            id: positionText
            textFormat: Text.PlainText
            objectName: "positionText"
            anchors.centerIn: positionBacking
            text: bar.controller.positionText
            color: bar.emphasised ? "white" : Theme.text
            font.pixelSize: bar.emphasised ? 20 : 15
            font.bold: bar.emphasised
        }
        Rectangle {
            id: track
            anchors.left: parent.left
            anchors.leftMargin: 112 // room for the longest time, emphasised
            anchors.right: remainingBacking.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            height: bar.emphasised ? 12 : 6
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.45)
            border.color: Qt.rgba(1, 1, 1, 0.25)
            border.width: 1
            Rectangle {
                width: parent.width * bar.controller.progress
                height: parent.height
                radius: parent.radius
                color: Theme.accent
            }
            TapHandler {
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: eventPoint => bar.controller.tapProgress(eventPoint.position.x / track.width)
            }
        }
        Rectangle {
            id: remainingBacking
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: remainingText.implicitWidth + 20
            height: remainingText.implicitHeight + 6
            radius: height / 2
            color: bar.textBacking
        }
        Text {
            id: remainingText
            textFormat: Text.PlainText
            objectName: "remainingText"
            anchors.centerIn: remainingBacking
            text: bar.controller.remainingText
            color: Theme.text
            font.pixelSize: 15
        }
    }

    Item {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        anchors.bottomMargin: 34
        height: 72

        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 18
            PlayerRoundButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.shown(PlayerControl.Replay)
                icon: "replay10"
                label: qsTr("Back 10 seconds")
                focused: bar.focusNode === PlayerControl.Replay
                onActivated: bar.controller.activateControl(PlayerControl.Replay)
            }
            PlayerRoundButton {
                anchors.verticalCenter: parent.verticalCenter
                big: true
                icon: KivoPlayer.playing ? "pause" : "play"
                label: KivoPlayer.playing ? qsTr("Pause") : qsTr("Play")
                focused: bar.focusNode === PlayerControl.PlayPause
                onActivated: bar.controller.activateControl(PlayerControl.PlayPause)
            }
            PlayerRoundButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.shown(PlayerControl.Forward)
                icon: "forward10"
                label: qsTr("Forward 10 seconds")
                focused: bar.focusNode === PlayerControl.Forward
                onActivated: bar.controller.activateControl(PlayerControl.Forward)
            }
            PlayerRoundButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.shown(PlayerControl.Favorite)
                icon: bar.controller.favorite ? "heartFilled" : "heart"
                label: bar.controller.favorite ? qsTr("Remove from favorites") : qsTr("Add to favorites")
                focused: bar.focusNode === PlayerControl.Favorite
                onActivated: bar.controller.activateControl(PlayerControl.Favorite)
            }
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            PlayerChip {
                visible: bar.shown(PlayerControl.Audio)
                text: bar.controller.audioChipText
                focused: bar.focusNode === PlayerControl.Audio
                onActivated: bar.controller.activateControl(PlayerControl.Audio)
            }
            PlayerChip {
                text: bar.controller.subtitlesChipText
                focused: bar.focusNode === PlayerControl.Subtitles
                onActivated: bar.controller.activateControl(PlayerControl.Subtitles)
            }
            PlayerChip {
                visible: bar.shown(PlayerControl.NextEpisode)
                text: qsTr("Next episode")
                focused: bar.focusNode === PlayerControl.NextEpisode
                onActivated: bar.controller.activateControl(PlayerControl.NextEpisode)
            }
        }
    }
}
