import QtQuick
import QtQuick.Shapes
import Kivo.Ui

// The top of a details screen: the poster, then the title, the line of facts, the plot
// and the buttons (the children) in a wrapping row.
Item {
    id: header

    property string poster
    property string title
    property string meta
    property string plot
    property int plotLines: 6
    default property alias actions: buttons.data

    implicitHeight: Math.max(posterBox.height, column.implicitHeight)

    Item {
        id: posterBox
        objectName: "detailsPoster"
        width: 200
        height: 300
        NetImage {
            anchors.fill: parent
            url: header.poster
            fit: "cover"
            decodeWidth: 400
        }
        // Rounds the picture's corners against the flat page behind it.
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillColor: Theme.background
                fillRule: ShapePath.OddEvenFill
                startX: 0
                startY: 0
                PathLine { x: 200; y: 0 }
                PathLine { x: 200; y: 300 }
                PathLine { x: 0; y: 300 }
                PathLine { x: 0; y: 0 }
                PathMove { x: 12; y: 0 }
                PathLine { x: 188; y: 0 }
                PathArc { x: 200; y: 12; radiusX: 12; radiusY: 12 }
                PathLine { x: 200; y: 288 }
                PathArc { x: 188; y: 300; radiusX: 12; radiusY: 12 }
                PathLine { x: 12; y: 300 }
                PathArc { x: 0; y: 288; radiusX: 12; radiusY: 12 }
                PathLine { x: 0; y: 12 }
                PathArc { x: 12; y: 0; radiusX: 12; radiusY: 12 }
            }
        }
    }

    Column {
        id: column
        x: posterBox.width + 36
        width: header.width - x

        Text {
            textFormat: Text.PlainText
            objectName: "detailsTitle"
            width: parent.width
            text: header.title
            // A right-to-left name still starts at the column's edge, above its facts.
            horizontalAlignment: Text.AlignLeft
            color: Theme.text
            font.pixelSize: 40
            font.bold: true
            lineHeight: 1.1
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: "detailsMeta"
            width: parent.width
            visible: header.meta !== ""
            topPadding: 10
            text: header.meta
            horizontalAlignment: Text.AlignLeft
            color: Theme.muted
            font.pixelSize: 17
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: "detailsPlot"
            width: parent.width
            visible: header.plot !== ""
            topPadding: 16
            text: header.plot
            color: "#B8C0CC"
            font.pixelSize: 17
            lineHeight: 1.45
            wrapMode: Text.Wrap
            maximumLineCount: header.plotLines
            elide: Text.ElideRight
        }
        Flow {
            id: buttons
            width: parent.width
            topPadding: 26
            spacing: 14
        }
    }
}
