import QtQuick
import Kivo.Screens.Common
import Kivo.Screens.Home
import Kivo.Screens.Shell
import Kivo.State
import Kivo.Ui

// "Home": the update notice, the line over a kept list the provider could not refresh, the hero, then rows of what to watch: "Continue watching",
// "Favorite channels" and samples of the catalogue. One vertical list; OK on a tile
// resumes, plays or opens it. The tiles here have no hold action.
FocusScope {
    id: page
    objectName: "homePage"

    readonly property alias controller: controller
    // Where each list was scrolled to, kept by the shell.
    property ScrollMemory scrollMemory: null

    HomeController {
        id: controller
        objectName: "homeController"
        state: AppScope.state
    }

    CatalogStatus {
        anchors.fill: parent

        Flickable {
            id: scroller
            objectName: "homeScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.height + 40
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            clip: true

            Column {
                id: column
                width: scroller.width

                Item {
                    visible: controller.hasUpdateNotice
                    width: parent.width
                    height: notice.height + 20
                    Rectangle {
                        id: notice
                        x: 56
                        y: 20
                        width: parent.width - 112
                        height: noticeText.implicitHeight + 28
                        radius: 12
                        color: "#3A2E14"
                        border.width: 1
                        border.color: Theme.accent
                        Text {
                            id: noticeText
                            textFormat: Text.PlainText
                            objectName: "updateNotice"
                            x: 18
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 36
                            text: controller.updateNotice
                            color: Theme.text
                            font.pixelSize: 16
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // Quiet: the list still works, it may just be a little old.
                Item {
                    visible: controller.keptNotice !== ""
                    width: parent.width
                    height: visible ? keptLine.implicitHeight + 20 : 0
                    Row {
                        x: 56
                        y: 16
                        spacing: 10
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "cloudOff"
                            size: 18
                            color: Theme.muted
                        }
                        Text {
                            id: keptLine
                            textFormat: Text.PlainText
                            objectName: "keptNotice"
                            width: column.width - 140
                            text: controller.keptNotice
                            color: Theme.muted
                            font.pixelSize: 15
                            elide: Text.ElideRight
                        }
                    }
                }

                HomeHero {
                    controller: controller
                }

                HomeRow {
                    objectName: "continueRow"
                    title: qsTr("Continue watching")
                    rowHeight: 260
                    model: controller.continueRow
                    delegate: PosterCard {
                        required property int index
                        required property var model
                        objectName: "continue-" + index
                        // Resumed, the entry moves into the hero, and the focus with it.
                        itemKey: model.rawKey
                        enabled: index >= 0
                        y: 6
                        width: 140
                        title: model.title
                        poster: model.posterUrl
                        onSelect: controller.resume(index)
                        Keys.onRightPressed: event => event.accepted = index === ListView.view.count - 1
                    }
                }

                HomeRow {
                    objectName: "favoriteChannelsRow"
                    title: qsTr("Favorite channels")
                    rowHeight: 130
                    model: controller.favoriteChannels
                    delegate: channelCard
                }

                HomeRow {
                    id: channelsRow
                    objectName: "channelsRow"
                    title: qsTr("Channels")
                    subtitle: controller.channelTotal
                    rowHeight: 130
                    model: controller.channelSample
                    delegate: channelCard
                }

                HomeRow {
                    objectName: "moviesRow"
                    title: qsTr("Movies")
                    subtitle: controller.movieTotal
                    rowHeight: 260
                    model: controller.movieSample
                    delegate: posterCard
                }

                HomeRow {
                    objectName: "seriesRow"
                    title: qsTr("Series")
                    subtitle: controller.seriesTotal
                    rowHeight: 260
                    model: controller.seriesSample
                    delegate: posterCard
                }
            }
        }
    }

    // Favourite and sample channels: which row a card is in decides what OK plays.
    Component {
        id: channelCard
        ChannelCard {
            required property int index
            required property var model
            readonly property bool _favorite: ListView.view.model === controller.favoriteChannels
            objectName: (_favorite ? "favoriteChannel-" : "channel-") + index
            enabled: index >= 0
            y: 6
            title: model.title
            logoUrl: model.logoUrl
            nowTitle: model.nowTitle
            onSelect: _favorite ? controller.playFavorite(index) : controller.playChannel(index)
            Keys.onRightPressed: event => event.accepted = index === ListView.view.count - 1
        }
    }
    Component {
        id: posterCard
        PosterCard {
            required property int index
            required property var model
            readonly property bool _movie: ListView.view.model === controller.movieSample
            objectName: (_movie ? "movie-" : "series-") + index
            enabled: index >= 0
            y: 6
            width: 140
            title: model.title
            poster: model.posterUrl
            onSelect: _movie ? controller.openMovie(index) : controller.openSeries(index)
            Keys.onRightPressed: event => event.accepted = index === ListView.view.count - 1
        }
    }
}
