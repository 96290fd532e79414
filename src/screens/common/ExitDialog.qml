import QtQuick
import Kivo.Ui

// "Leave Kivo Player?": Stay holds the focus; only Leave ends the application. A click
// outside the dialog closes it without an answer. The shell and the first-run screen ask
// with it when Back has nowhere left to go.
FocusScope {
    id: dialog

    property bool open: false
    signal stay
    signal leave
    signal dismissed

    anchors.fill: parent
    visible: open
    z: 10
    Traversal.scope: true
    // "Stay" holds the focus when the dialog opens.
    onVisibleChanged: {
        if (visible)
            stayButton.forceActiveFocus();
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
        TapHandler {
            onTapped: dialog.dismissed()
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 420
        height: column.implicitHeight + 56
        radius: 20
        color: Theme.rail
        TapHandler {}
        Column {
            id: column
            anchors.centerIn: parent
            spacing: 28
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Leave Kivo Player?")
                color: Theme.text
                font.pixelSize: 24
                font.bold: true
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                Traversal.group: true
                PillButton {
                    id: stayButton
                    objectName: "stay"
                    label: qsTr("Stay")
                    onPressed: dialog.stay()
                }
                PillButton {
                    objectName: "leave"
                    label: qsTr("Leave")
                    onPressed: dialog.leave()
                }
            }
        }
    }
}
