import QtQuick
import Kivo

// Shown instead of everything else while the remote configuration retires this build.
// No controls and no way past it.
Rectangle {
    id: root
    property string updateUrl
    color: Theme.background

    Column {
        anchors.centerIn: parent
        width: 640
        spacing: 14
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: "Please update Kivo Player"
            color: Theme.text
            font.pixelSize: 32
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            // A desktop program: the new version is downloaded from the update address.
            text: "This version is no longer supported. Download the new version from " + root.updateUrl
            color: Theme.muted
            font.pixelSize: 18
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
