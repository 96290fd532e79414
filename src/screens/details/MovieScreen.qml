import QtQuick
import Kivo

// A movie's details screen (being built: shows the id it was opened with).
FocusScope {
    id: screen
    objectName: "movieScreen"
    property string streamId

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    Text {
        x: 56
        y: 56
        text: screen.streamId
        color: Theme.text
        font.pixelSize: 24
    }
    PointerBackButton {
        x: 12
        y: 12
    }
}
