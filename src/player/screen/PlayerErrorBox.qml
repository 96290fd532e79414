import QtQuick
import Kivo.Ui

// "This stream could not be played", the engine's reason, and how to try again.
Rectangle {
    id: box
    property string message

    width: 620
    height: column.implicitHeight + 56
    radius: 18
    color: Qt.rgba(0.04, 0.06, 0.09, 0.94)

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 12
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("This stream could not be played")
            color: Theme.text
            font.pixelSize: 26
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: box.message
            color: Theme.muted
            font.pixelSize: 16
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Press OK to try again")
            color: Theme.accent
            font.pixelSize: 18
        }
    }
}
