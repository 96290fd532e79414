import QtQuick
import Kivo.Screens.Common
import Kivo.Ui

// A titled row of poster cards for the search matches of one kind.
Column {
    id: row

    property string title
    property string rowName
    property var model
    readonly property alias list: list
    signal open(int row)

    width: parent.width

    SectionTitle {
        title: row.title
        subtitle: row.model ? row.model.count : 0
    }
    TileList {
        id: list
        objectName: row.rowName
        width: parent.width
        height: 240
        orientation: ListView.Horizontal
        spacing: 18
        // A focused card grows past the row's edges; it must not be cut.
        clip: false
        model: row.model
        delegate: PosterCard {
            required property int index
            required property var model
            objectName: row.rowName + "-" + index
            y: 6
            width: 130
            title: model.title
            poster: model.posterUrl
            onSelect: row.open(index)
        }
    }
}
