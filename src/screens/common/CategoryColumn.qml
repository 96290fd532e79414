import QtQuick
import Kivo.Ui

// The column of category entries beside a page's content. The focus passing over an
// entry selects it (no OK needed); OK jumps into the content on the right.
Rectangle {
    id: column

    property var labels: []
    property int selectedIndex: 0
    signal pick(int index)

    width: 240
    color: Theme.rail

    TileList {
        id: list
        objectName: "categoryList"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 4
        model: column.labels
        delegate: FocusTile {
            id: row
            required property int index
            required property string modelData
            readonly property bool selected: index === column.selectedIndex
            objectName: "category-" + index
            width: ListView.view.width
            height: 46
            focusScale: 1
            ensureVisible: true
            // Coming in from the rail or the content lands on the selected entry, so
            // entering never picks another category on the way.
            Traversal.entry: selected
            onFocusChange: focused => {
                if (focused)
                    column.pick(index);
            }
            onTap: column.pick(index)
            onSelect: FocusNavigator.moveFocus(row, FocusNavigator.Right)
            // At either end of the column the focus stays rather than leap to the rail, and
            // so it does while the next entry is not built yet.
            Keys.onUpPressed: event => event.accepted = index === 0 || !ListView.view.readyAt(index - 1)
            Keys.onDownPressed: event => event.accepted = index === ListView.view.count - 1 || !ListView.view.readyAt(index + 1)

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: row.activeFocus ? Theme.accent : row.selected ? Theme.raised : "transparent"
                Text {
                    textFormat: Text.PlainText
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    verticalAlignment: Text.AlignVCenter
                    text: row.modelData
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: row.activeFocus ? Font.Bold : row.selected ? Font.DemiBold : Font.Medium
                    color: row.activeFocus ? Theme.onAccent : row.selected ? Theme.text : "#B8C0CC"
                }
            }
        }
    }
}
