import QtQuick
import Kivo.Ui

// One row of the Favorites page: a heading, then a horizontal list of cards `rowHeight`
// px high, 18 px apart, 6 px above the cards and 56 px of room after the last one;
// 24 px follow. Focused cards may grow past the list's edges: nothing is clipped.
Column {
    id: row

    property string title
    property int rowHeight: 124
    property alias model: list.model
    property alias delegate: list.delegate
    readonly property alias list: list

    width: parent ? parent.width : 0
    // The model's own count: the list's follows only once it is laid out again.
    visible: list.model && list.model.count > 0

    SectionTitle {
        x: 56
        title: row.title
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
    Item { width: 1; height: 24 }
}
