import QtQuick
import Kivo.Screens.Common
import Kivo.Screens.Library
import Kivo.Screens.Shell
import Kivo.State
import Kivo.Ui

// "Movies" and "Series": the category column and a grid of the selected entry's posters.
// OK opens a poster's details screen, hold OK marks it a favourite.
FocusScope {
    id: page
    objectName: "libraryPage"

    readonly property alias controller: controller
    // Where each category's grid was scrolled to, kept by the shell.
    property ScrollMemory scrollMemory: null
    // "movie" or "series".
    property string kind: "movie"

    LibraryController {
        id: controller
        objectName: "libraryController"
        state: AppScope.state
        kind: page.kind
    }

    CatalogStatus {
        anchors.fill: parent

        CategoryColumn {
            id: categories
            height: parent.height
            labels: controller.categoryLabels
            selectedIndex: controller.categoryIndex
            onPick: index => controller.pickCategory(index)
        }

        Item {
            id: content
            x: categories.width
            width: parent.width - x
            height: parent.height

            Text {
                textFormat: Text.PlainText
                objectName: "emptyText"
                anchors.centerIn: parent
                visible: controller.emptyText !== ""
                text: controller.emptyText
                color: Theme.muted
                font.pixelSize: 18
                lineHeight: 1.5
                horizontalAlignment: Text.AlignHCenter
            }
            ScrollKeeper {
                view: grid
                memory: page.scrollMemory
                key: "lib-" + controller.kind + "-" + controller.categoryIndex
            }
            PosterGrid {
                id: grid
                objectName: "posterGrid"
                anchors.fill: parent
                visible: controller.items.count > 0
                model: controller.items
                onOpen: row => controller.open(row)
                onToggleFavorite: row => controller.toggleFavorite(row)
            }
        }
    }
}
