import QtQuick
import Kivo.State
import Kivo.Ui

// Shown instead of everything else while the remote configuration retires this build.
// No controls and no way past it. Its texts are the remote configuration's, where they
// are written once.
Rectangle {
    id: root
    property RemoteState remote: null
    color: Theme.background

    Column {
        anchors.centerIn: parent
        width: 640
        spacing: 14
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.remote ? root.remote.updateTitle : ""
            color: Theme.text
            font.pixelSize: 32
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.remote ? root.remote.updateScreenText : ""
            color: Theme.muted
            font.pixelSize: 18
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
