import QtQuick
import Kivo.Screens.Home
import Kivo.Ui

// The banner at the top of Home: the most recent unfinished movie or episode with
// "Resume", or a welcome with the size of the catalogue. 340 px high, 24 px below it.
Item {
    id: hero

    required property HomeController controller

    width: parent ? parent.width : 0
    height: 340 + 24

    Item {
        id: area
        width: parent.width
        height: 340

        NetImage {
            id: picture
            objectName: "heroPicture"
            visible: hero.controller.hasHeroEntry && hero.controller.heroPosterUrl !== ""
            x: parent.width - 40 - width
            y: 28
            width: 520
            height: 280
            url: visible ? hero.controller.heroPosterUrl : ""
            fit: "cover"
            decodeWidth: 800
        }
        // Rounds the picture's corners (16 px) by covering them in the page colour.
        Rectangle {
            visible: picture.visible
            x: picture.x - 16
            y: picture.y - 16
            width: picture.width + 32
            height: picture.height + 32
            radius: 32
            color: "transparent"
            border.width: 16
            border.color: Theme.background
        }
        // The page colour, opaque up to 45 % of the width, 20 % at the right edge.
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.background }
                GradientStop { position: 0.45; color: Theme.background }
                GradientStop {
                    position: 1.0
                    color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.2)
                }
            }
        }

        Column {
            x: 56
            y: Math.max(44, parent.height - 30 - height)
            width: parent.width - 112

            Text {
                textFormat: Text.PlainText
                objectName: "heroKicker"
                text: hero.controller.heroKicker
                color: Theme.accent
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.letterSpacing: 1.6
            }
            Item { width: 1; height: 10 }
            Text {
                textFormat: Text.PlainText
                objectName: "heroTitle"
                width: Math.min(600, implicitWidth)
                text: hero.controller.heroTitle
                color: Theme.text
                font.pixelSize: 46
                font.bold: true
                lineHeight: 1.05
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { width: 1; height: 10 }
            Text {
                textFormat: Text.PlainText
                objectName: "heroLine"
                width: Math.min(parent.width, implicitWidth)
                text: hero.controller.heroLine
                color: Theme.muted
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            Item { width: 1; height: 20 }
            PillButton {
                objectName: "resume"
                itemKey: hero.controller.heroKey
                visible: hero.controller.hasHeroEntry
                label: qsTr("Resume")
                icon: "play"
                primary: true
                autofocus: true
                ensureVisible: true
                onPressed: hero.controller.resumeHero()
            }
            Text {
                textFormat: Text.PlainText
                objectName: "heroHint"
                visible: !hero.controller.hasHeroEntry
                text: qsTr("Pick Live TV, Movies or Series on the left.")
                color: "grey"
                font.pixelSize: 16
            }
        }
    }
}
