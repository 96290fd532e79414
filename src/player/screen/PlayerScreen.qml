import QtQuick
import QtQuick.Window
import Kivo.Player
import Kivo.State
import Kivo.Ui

// The full-screen player: video, busy and error indicators, the next-episode prompt, the
// control bars, the panels and the toast. Every rule lives in PlayerController; this view
// draws its properties and hands it keys, taps and the first frame.
FocusScope {
    id: screen
    objectName: "playerScreen"

    property PlayRequest request
    readonly property alias controller: controller

    PlayerController {
        id: controller
        state: AppScope.state
        request: screen.request
        onCloseRequested: Navigation.navigator.pop()
    }

    focus: true
    RemoteKeys.receiver: controller
    // Back from the remote: the screen puts away what it shows first, then closes.
    Route.backHandler: controller

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    KivoVideoView {
        id: video
        anchors.fill: parent
        controlsShown: controller.controlsShown
        // Subtitles stay above the next-episode prompt and left of an open panel.
        coveredBottom: nextPrompt.visible ? nextPrompt.height + nextPrompt.anchors.bottomMargin : 0
        coveredRight: panel.visible ? panel.width + panel.anchors.rightMargin : 0
    }

    // Taps on the video itself; the controls above take their own taps exclusively.
    Item {
        anchors.fill: parent
        TapHandler {
            onSingleTapped: controller.tapVideo()
            onDoubleTapped: eventPoint => controller.doubleTapVideo(eventPoint.position.x / screen.width)
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 14
        visible: controller.busy && !controller.hasError
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            running: parent.visible
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            text: controller.reconnectText
            color: Theme.text
            font.pixelSize: 18
        }
    }

    PlayerErrorBox {
        anchors.centerIn: parent
        visible: controller.hasError
        message: controller.errorText
    }

    Rectangle {
        id: nextPrompt
        objectName: "nextPrompt"
        visible: controller.nextPromptVisible
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 48
        height: 52
        width: promptRow.implicitWidth + 40
        radius: height / 2
        color: Theme.accent
        Row {
            id: promptRow
            anchors.centerIn: parent
            spacing: 10
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "skipNext"
                color: Theme.onAccent
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: controller.nextPromptText
                color: Theme.onAccent
                font.pixelSize: 18
                font.bold: true
            }
        }
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: controller.playNextEpisode()
        }
    }

    PlayerTopBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: controller.overlayVisible
        controller: controller
    }

    PlayerBottomBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: controller.overlayVisible
        controller: controller
    }

    PlayerPanel {
        id: panel
        anchors.right: parent.right
        anchors.rightMargin: 56
        anchors.top: parent.top
        anchors.topMargin: 100
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 200
        width: 380
        visible: controller.panels.open
        panels: controller.panels
    }

    Rectangle {
        visible: controller.toast.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 118 // under the top bar's two lines, which it must not cover
        width: toastText.implicitWidth + 40
        height: 46
        radius: 23
        color: Qt.rgba(0.04, 0.06, 0.09, 0.92)
        border.color: Theme.accent
        border.width: 1.5
        Text {
            id: toastText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: controller.toast
            color: Theme.text
            font.pixelSize: 17
        }
    }

    // Playback starts once the screen is on screen.
    Connections {
        id: firstFrame
        target: screen.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false;
            controller.firstFrame();
        }
    }

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                controller.applicationResumed();
            else
                controller.keyboardLost();
        }
    }
}
