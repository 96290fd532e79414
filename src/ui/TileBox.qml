import QtQuick
import Kivo.Ui

// The decorated box that pages put inside a FocusTile: white outline and a soft shadow
// while focused, the surface colour otherwise.
Item {
    id: box

    property bool focused: false
    property real radius: 16
    property real padding: 0
    property color color: Theme.surface
    // Content that hides the whole surface (a picture filling the box) says so: the
    // surface is then not drawn under it, which saves filling the box twice a frame.
    property bool covered: false
    default property alias content: inner.data

    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding

    // A soft black shadow 8 px below (50 % at its core, fading over about 24 px), built
    // only under the focused box: grids build a row of boxes at every step of a held key.
    Loader {
        active: box.focused
        sourceComponent: Item {
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    readonly property real spread: 3 + index * 6
                    x: -spread
                    y: 8 - spread
                    width: box.width + 2 * spread
                    height: box.height + 2 * spread
                    radius: box.radius + spread
                    color: "black"
                    opacity: 0.125 / (index + 1)
                }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: !box.covered
        radius: box.radius
        color: box.focused ? Theme.raised : box.color
        Behavior on color {
            ColorAnimation {
                duration: 120
            }
        }
    }
    Item {
        id: inner
        anchors.fill: parent
        // Content that covers the box (a picture) has square corners; inside the focus
        // outline it draws under the outline's band only, so the rounded outline is not
        // crossed by the picture's corners.
        anchors.margins: box.padding + (box.focused && box.covered ? outline.border.width : 0)
        clip: true
    }
    // The outline is drawn above the content; transparent when not focused, so the size never changes.
    Rectangle {
        id: outline
        anchors.fill: parent
        radius: box.radius
        color: "transparent"
        border.width: 3
        border.color: box.focused ? Theme.focusOutline : "transparent"
        Behavior on border.color {
            ColorAnimation {
                duration: 120
            }
        }
    }
}
