import QtQuick
import QtQuick.Window

Window {
    id: window
    title: "Kivo Player"
    minimumWidth: 960
    minimumHeight: 540
    width: 1280
    height: 720
    visibility: Window.Maximized
    visible: true
    color: "#0B0F17"

    Text {
        anchors.centerIn: parent
        text: "Kivo"
        color: "#F5A524"
        font.pixelSize: 48
        font.bold: true
    }
}
