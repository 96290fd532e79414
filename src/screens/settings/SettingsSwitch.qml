import QtQuick
import Kivo.Ui

// An on/off switch, drawing only: the row around it takes OK.
Rectangle {
    id: track

    property bool value: false

    width: 50
    height: 28
    radius: 14
    color: value ? Theme.accent : "#3A4458"
    Behavior on color {
        ColorAnimation {
            duration: 150
        }
    }
    Rectangle {
        y: 3
        x: track.value ? track.width - width - 3 : 3
        width: 22
        height: 22
        radius: 11
        color: "white"
        Behavior on x {
            NumberAnimation {
                duration: 150
            }
        }
    }
}
