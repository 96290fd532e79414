import QtQuick
import QtQuick.Window
import Kivo.Screens.Common
import Kivo.Ui

// KivoApp: the window, the fixed 1280 × 720 canvas scaled uniformly and centred over the
// background, the desktop keys around everything, and the root navigator.
Window {
    id: window
    title: "Kivo Player" // not translated: the product's name
    minimumWidth: 960
    minimumHeight: 540
    // Where the window returns when it is no longer maximised (logical pixels: Qt scales
    // them by the screen's DPI).
    x: 10
    y: 10
    width: 1280
    height: 720
    visibility: Window.Maximized
    visible: true
    color: "#0B0F17"

    DesktopKeys {
        id: keys
        anchors.fill: parent
        focus: true
        onBack: navigator.back()

        Item {
            id: canvas
            objectName: "canvas"
            width: 1280
            height: 720
            anchors.centerIn: parent
            scale: Math.min(parent.width / 1280, parent.height / 720)
            clip: true

            Navigator {
                id: navigator
                anchors.fill: parent
                focus: true
                initialRouteId: Route.Root
            }
            SnackBar {}
        }
    }

    Component.onCompleted: Navigation.navigator = navigator
}
