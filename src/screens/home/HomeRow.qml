import QtQuick
import Kivo.Ui

// One row of Home: a heading with an optional count, then a horizontal list of tiles
// `rowHeight` px high, 18 px apart, 56 px of room at both ends and 6 above and below
// the tiles. Tiles may grow past the list's edges when focused: nothing is clipped.
Column {
    id: row

    property string title
    property string subtitle: ""
    property int rowHeight: 130
    property alias model: list.model
    property alias delegate: list.delegate
    readonly property alias list: list

    width: parent ? parent.width : 0
    // The model's own count: the list's follows only once it is laid out again.
    visible: list.model && list.model.count > 0

    SectionTitle {
        x: 56
        title: row.title
        subtitle: row.subtitle
    }
    TileList {
        id: list
        width: row.width
        height: row.rowHeight
        orientation: ListView.Horizontal
        spacing: 18
        // Room at both ends as part of the content, so that scrolling a focused tile
        // into view never hides it.
        header: Item { width: 56; height: 1 }
        footer: Item { width: 56; height: 1 }
        clip: false
    }
    Item { width: 1; height: 18 }
}
