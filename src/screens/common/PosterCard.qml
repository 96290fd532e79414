import QtQuick
import Kivo.Ui

// A movie or series poster as a card: the picture 1.5 times as high as the card is wide,
// the provider's leading tag as a badge, a heart for a favourite, and the clean title
// under it. An item without a picture shows its title inside the box.
FocusTile {
    id: card

    property string title
    property string poster
    property bool isFavorite: false
    readonly property var _split: Format.splitTag(title)
    readonly property string cleanTitle: _split.rest
    readonly property string tag: _split.tag || ""

    width: 140
    height: width * 1.5 + 8 + caption.implicitHeight
    focusScale: 1.05
    ensureVisible: true
    Accessible.role: Accessible.Button
    Accessible.name: cleanTitle

    TileBox {
        id: box
        width: card.width
        height: card.width * 1.5
        // Sized by the card; its content follows that size.
        implicitWidth: 0
        implicitHeight: 0
        focused: card.highlighted
        radius: 10
        covered: picture.shown && picture.fit === "cover"
        NetImage {
            id: picture
            anchors.fill: parent
            url: card.poster
            fit: "cover"
            decodeWidth: 360
            // The box clips its content.
            clipsItself: false
            placeholder: Component {
                Rectangle {
                    color: "#1B2433"
                    Text {
                        textFormat: Text.PlainText
                        anchors.fill: parent
                        anchors.margins: 10
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: card.cleanTitle
                        color: Theme.muted
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                    }
                }
            }
        }
        // The badge and the heart are built only for the cards that show them: a grid
        // builds a row of cards at every step of a held key.
        Loader {
            x: 6
            y: 6
            active: card.tag !== ""
            sourceComponent: Rectangle {
                objectName: "tagBadge"
                width: tagText.implicitWidth + 10
                height: tagText.implicitHeight + 4
                radius: 4
                color: Qt.rgba(0x0B / 255, 0x0F / 255, 0x17 / 255, 217 / 255)
                Text {
                    id: tagText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: card.tag
                    color: Theme.accent
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
        Loader {
            x: parent.width - 20 - 6
            y: 6
            active: card.isFavorite
            sourceComponent: Icon {
                objectName: "favoriteMark"
                name: "heartFilled"
                size: 20
                color: Theme.accent
            }
        }
    }
    Text {
        id: caption
        textFormat: Text.PlainText
        y: box.height + 8
        width: card.width
        text: card.cleanTitle
        color: card.highlighted ? "#E8ECF2" : Theme.muted
        font.pixelSize: 14
        elide: Text.ElideRight
    }
}
