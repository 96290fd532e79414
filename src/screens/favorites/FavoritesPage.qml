import QtQuick
import Kivo.Screens.Common
import Kivo.Screens.Favorites
import Kivo.State
import Kivo.Ui

// "Favorites": the favourite channels, movies and series, each in its own row, newest
// first. OK plays a channel (zapping runs through the favourite channels) or opens a
// poster's details; favourites are added and removed elsewhere, so hold OK does nothing.
FocusScope {
    id: page
    objectName: "favoritesPage"

    readonly property alias controller: controller
    // Where each list was scrolled to, kept by the shell.
    property ScrollMemory scrollMemory: null

    FavoritesController {
        id: controller
        objectName: "favoritesController"
        state: AppScope.state
    }

    Text {
        textFormat: Text.PlainText
        objectName: "emptyText"
        anchors.centerIn: parent
        visible: controller.isEmpty
        text: controller.emptyText
        color: Theme.muted
        font.pixelSize: 18
    }

    Flickable {
        id: scroller
        objectName: "favoritesScroller"
        anchors.fill: parent
        visible: !controller.isEmpty
        contentWidth: width
        contentHeight: column.height + 80
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true

        Column {
            id: column
            y: 40
            width: scroller.width

            FavoritesRow {
                objectName: "channelsRow"
                title: qsTr("Channels")
                rowHeight: 124
                model: controller.channels
                delegate: ChannelCard {
                    required property int index
                    required property var model
                    objectName: "channel-" + index
                    enabled: index >= 0
                    y: 6
                    title: model.title
                    logoUrl: model.logoUrl
                    nowTitle: model.nowTitle
                    onSelect: controller.play(index)
                    Keys.onRightPressed: event => event.accepted = index === ListView.view.count - 1
                }
            }
            FavoritesRow {
                objectName: "moviesRow"
                title: qsTr("Movies")
                rowHeight: 240
                model: controller.movies
                delegate: posterCard
            }
            FavoritesRow {
                objectName: "seriesRow"
                title: qsTr("Series")
                rowHeight: 240
                model: controller.series
                delegate: posterCard
            }
        }
    }

    Component {
        id: posterCard
        PosterCard {
            required property int index
            required property var model
            readonly property bool _movie: ListView.view.model === controller.movies
            objectName: (_movie ? "movie-" : "series-") + index
            enabled: index >= 0
            y: 6
            width: 130
            title: model.title
            poster: model.posterUrl
            onSelect: _movie ? controller.openMovie(index) : controller.openSeries(index)
            Keys.onRightPressed: event => event.accepted = index === ListView.view.count - 1
        }
    }
}
