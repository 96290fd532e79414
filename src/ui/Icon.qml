import QtQuick
import QtQuick.Shapes

// Line icons drawn from 24 × 24 outlines, so no icon font or image format is needed.
Item {
    id: root

    property string name
    property real size: 24
    property color color: "white"
    // Solid shapes rather than outlines: the transport symbols and the chosen heart.
    readonly property bool _filled: ["play", "pause", "skipNext", "heartFilled"].indexOf(name) >= 0

    readonly property var _paths: ({
            "search": "M 17 10.5 A 6.5 6.5 0 1 1 4 10.5 A 6.5 6.5 0 1 1 17 10.5 M 15.3 15.3 L 21 21",
            "home": "M 3 11 L 12 3 L 21 11 M 5.5 9 L 5.5 21 L 18.5 21 L 18.5 9 M 10 21 L 10 15 L 14 15 L 14 21",
            "tv": "M 3 7 L 21 7 L 21 19 L 3 19 Z M 8 3 L 12 7 L 16 3",
            "guide": "M 3 5 L 21 5 L 21 19 L 3 19 Z M 3 9.5 L 21 9.5 M 3 14 L 21 14 M 8 5 L 8 19 M 14 9.5 L 14 14 M 12 14 L 12 19",
            "film": "M 4 3 L 20 3 L 20 21 L 4 21 Z M 8 3 L 8 21 M 16 3 L 16 21 M 4 8 L 8 8 M 4 12 L 8 12 M 4 16 L 8 16 M 16 8 L 20 8 M 16 12 L 20 12 M 16 16 L 20 16",
            "series": "M 3 8 L 17 8 L 17 21 L 3 21 Z M 6 5 L 20 5 L 20 17 M 8.5 11.5 L 8.5 17.5 L 13 14.5 Z",
            "heart": "M 12 20 C 5 15 2.5 11.5 2.5 8.5 C 2.5 5.5 4.8 3.5 7.3 3.5 C 9.2 3.5 11 4.6 12 6.3 C 13 4.6 14.8 3.5 16.7 3.5 C 19.2 3.5 21.5 5.5 21.5 8.5 C 21.5 11.5 19 15 12 20 Z",
            "gear": "M 15 12 A 3 3 0 1 1 9 12 A 3 3 0 1 1 15 12 M 19 12 A 7 7 0 1 1 5 12 A 7 7 0 1 1 19 12 M 12 2 L 12 5 M 12 19 L 12 22 M 2 12 L 5 12 M 19 12 L 22 12 M 4.9 4.9 L 7 7 M 17 17 L 19.1 19.1 M 4.9 19.1 L 7 17 M 17 7 L 19.1 4.9",
            "back": "M 20 12 L 4 12 M 11 5 L 4 12 L 11 19",
            "play": "M 7 4.5 L 19.5 12 L 7 19.5 Z",
            "pause": "M 7 4.5 L 10 4.5 L 10 19.5 L 7 19.5 Z M 14 4.5 L 17 4.5 L 17 19.5 L 14 19.5 Z",
            "replay": "M 4 12 A 8 8 0 1 0 6.3 6.3 M 6.3 2.8 L 6.3 6.3 L 9.8 6.3",
            "replay10": "M 4 12 A 8 8 0 1 0 6.3 6.3 M 6.3 2.8 L 6.3 6.3 L 9.8 6.3 M 9.5 10 L 10.5 9.5 L 10.5 15 M 13 10.5 A 1.5 2.2 0 1 1 16 10.5 L 16 13.5 A 1.5 2.2 0 1 1 13 13.5 Z",
            "forward10": "M 20 12 A 8 8 0 1 1 17.7 6.3 M 17.7 2.8 L 17.7 6.3 L 14.2 6.3 M 8 10 L 9 9.5 L 9 15 M 11.5 10.5 A 1.5 2.2 0 1 1 14.5 10.5 L 14.5 13.5 A 1.5 2.2 0 1 1 11.5 13.5 Z",
            "skipNext": "M 5 5 L 15 12 L 5 19 Z M 18.5 5 L 18.5 19",
            "check": "M 4.5 12.5 L 9.5 17.5 L 19.5 6.5",
            "plus": "M 12 5 L 12 19 M 5 12 L 19 12",
            "signIn": "M 14 4 L 19 4 L 19 20 L 14 20 M 4 12 L 14 12 M 10 8 L 14 12 L 10 16",
            "cloudOff": "M 7 18 L 17.5 18 C 20 18 21.5 16.3 21.5 14.2 C 21.5 12.2 20 10.6 18 10.5 C 17.4 7.4 14.9 5.5 12 5.5 C 9.6 5.5 7.6 6.8 6.7 8.8 C 4.3 9.1 2.5 11.1 2.5 13.5 C 2.5 16 4.5 18 7 18 Z M 3 3 L 21 21"
        })

    implicitWidth: size
    implicitHeight: size

    Shape {
        width: 24
        height: 24
        scale: root.size / 24
        transformOrigin: Item.TopLeft
        layer.enabled: true
        layer.samples: 4
        layer.smooth: true
        ShapePath {
            strokeWidth: 2
            strokeColor: root.color
            fillColor: root._filled ? root.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: root._paths[root.name === "heartFilled" ? "heart" : root.name] || ""
            }
        }
    }
}
