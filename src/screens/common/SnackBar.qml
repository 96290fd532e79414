import QtQuick
import Kivo.Screens.Common
import Kivo.Ui

// The window's short message (Snack), floating above every route near the bottom.
Rectangle {
    objectName: "snack"
    visible: Snack.text !== ""
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 32
    width: label.implicitWidth + 48
    height: 52
    radius: 10
    color: "#1B2433"
    z: 100
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: Snack.text
        color: Theme.text
        font.pixelSize: 18
    }
}
