import QtQuick
import Kivo

// A series's details screen (being built: shows the id it was opened with).
FocusScope {
    id: screen
    objectName: "seriesScreen"
    property string seriesId

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    Text {
        x: 56
        y: 56
        text: screen.seriesId
        color: Theme.text
        font.pixelSize: 24
    }
    PointerBackButton {
        x: 12
        y: 12
    }
}
