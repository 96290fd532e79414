import QtQuick
import QtQuick.Shapes
import Kivo.Ui

// A 56-pixel circular progress indicator in the accent colour.
Item {
    id: root
    property bool running: true
    property real size: 56
    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        RotationAnimation on rotation {
            running: root.running && root.visible
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
        }
        ShapePath {
            strokeWidth: 4
            strokeColor: Theme.accent
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.size / 2
                centerY: root.size / 2
                radiusX: root.size / 2 - 4
                radiusY: root.size / 2 - 4
                startAngle: -90
                sweepAngle: 270
            }
        }
    }
}
