import QtQuick
import Kivo.Ui

// A live channel as a card: its logo and name at the top, what is on now at the bottom.
// Set title, logoUrl and nowTitle from a channel model row; onSelect is the caller's.
FocusTile {
    id: card

    property string title
    property string logoUrl
    property string nowTitle

    width: 220
    height: 112
    focusScale: 1.05
    ensureVisible: true

    TileBox {
        anchors.fill: parent
        // Sized by the tile; its content follows that size.
        implicitWidth: 0
        implicitHeight: 0
        focused: card.highlighted
        radius: 12
        padding: 14
        Row {
            width: parent.width
            spacing: 10
            NetImage {
                width: 40
                height: 40
                url: card.logoUrl
                fit: "contain"
                decodeWidth: 120
                placeholder: Component {
                    Icon { name: "tv"; size: 28; color: Theme.muted }
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width - 50
                text: card.title
                color: Theme.text
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Text {
            textFormat: Text.PlainText
            y: parent.height - height
            width: parent.width
            text: card.nowTitle !== "" ? qsTr("Now: %1").arg(card.nowTitle) : qsTr("Live")
            color: card.highlighted ? Theme.text : Theme.muted
            font.pixelSize: 13
            elide: Text.ElideRight
        }
    }
}
