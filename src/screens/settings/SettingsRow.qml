import QtQuick
import Kivo.Ui

// One row of the Settings page: a title with a muted line under it, and an optional
// small element at the right end (a check mark, a switch, a plus). Only the account rows
// have a hold action (delete); on the others a held OK is a plain OK when the key comes
// up, as on every focus tile without one.
FocusTile {
    id: row

    property string title
    property string subtitle
    default property alias trailing: trailingSlot.data

    width: parent ? parent.width : 0
    height: box.height
    focusScale: 1.01
    ensureVisible: true
    Accessible.role: Accessible.Button
    Accessible.name: title

    TileBox {
        id: box
        width: row.width
        height: texts.implicitHeight + 28
        implicitWidth: 0
        implicitHeight: 0
        focused: row.highlighted
        radius: 12
        Column {
            id: texts
            x: 20
            y: 14
            width: parent.width - 40 - (trailingSlot.childrenRect.width > 0 ? trailingSlot.childrenRect.width + 16 : 0)
            spacing: 2
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: row.title
                color: Theme.text
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: row.subtitle
                color: Theme.muted
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
        Item {
            id: trailingSlot
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
