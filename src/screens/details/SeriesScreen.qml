import QtQuick
import Kivo.Screens.Details
import Kivo.State
import Kivo.Ui

// A series' details: the header with the favourite toggle, then the season bar and the
// episodes of the selected season. Moving along the season bar switches the episodes
// at once; OK on an episode plays it where it stopped, with the following episodes of
// every season to continue with.
FocusScope {
    id: screen
    objectName: "seriesScreen"

    property string seriesId
    readonly property alias controller: controller

    // The selected season's tab takes the focus from above and from below, so crossing
    // the bar never selects another season on the way.
    function focusSelectedSeason() {
        if (seasonBar.count === 0)
            return false;
        let tab = seasonBar.itemAtIndex(controller.seasonIndex);
        if (!tab) {
            seasonBar.positionViewAtIndex(controller.seasonIndex, ListView.Contain);
            tab = seasonBar.itemAtIndex(controller.seasonIndex);
        }
        if (!tab)
            return false;
        tab.forceActiveFocus();
        return true;
    }

    SeriesController {
        id: controller
        objectName: "seriesController"
        state: AppScope.state
        seriesId: screen.seriesId
    }
    Component.onCompleted: controller.load()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    DetailsHeader {
        id: header
        x: 72
        y: 32
        width: parent.width - 2 * x
        height: 310
        poster: controller.coverUrl
        title: controller.title
        meta: controller.meta
        plot: controller.plot
        plotLines: 3

        PillButton {
            objectName: "favoriteButton"
            label: controller.favoriteText
            icon: controller.isFavorite ? "heartFilled" : "heart"
            // The first episode takes the focus; without episodes this button does.
            autofocus: !controller.loading && controller.episodes.count === 0
            onPressed: controller.toggleFavorite()
            Keys.onDownPressed: event => event.accepted = screen.focusSelectedSeason()
        }
    }

    Item {
        id: lower
        x: header.x
        y: header.y + header.height + 24
        width: header.width
        height: parent.height - y

        Spinner {
            objectName: "episodesSpinner"
            visible: controller.loading
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
        }
        Text {
            textFormat: Text.PlainText
            objectName: "episodesError"
            visible: !controller.loading && controller.errorText !== ""
            text: controller.errorText
            color: Theme.muted
            font.pixelSize: 18
        }

        TileList {
            id: seasonBar
            objectName: "seasonBar"
            visible: !controller.loading && controller.errorText === ""
            width: parent.width
            height: 52
            orientation: ListView.Horizontal
            spacing: 10
            model: controller.seasonLabels
            delegate: FocusTile {
                id: tab
                required property int index
                required property string modelData
                readonly property bool selected: index === controller.seasonIndex
                objectName: "season-" + index
                // An arrow from outside the bar lands on the selected season: focus on
                // another tab would select it.
                Traversal.entry: selected
                y: (52 - height) / 2
                width: tabLabel.implicitWidth + 40
                height: 44
                focusScale: 1
                ensureVisible: true
                onFocusChange: focused => {
                    if (focused)
                        controller.pickSeason(index);
                }
                Keys.onDownPressed: event => {
                    // Into the episodes at their first row.
                    episodeList.positionViewAtBeginning();
                    const first = episodeList.itemAtIndex(0);
                    if (first)
                        first.forceActiveFocus();
                    event.accepted = first !== null;
                }
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData

                Rectangle {
                    anchors.fill: parent
                    radius: 22
                    color: tab.highlighted ? Theme.accent : tab.selected ? Theme.raised : Theme.surface
                    Behavior on color {
                        ColorAnimation {
                            duration: 120
                        }
                    }
                }
                Text {
                    id: tabLabel
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: tab.modelData
                    color: tab.highlighted ? Theme.onAccent : Theme.text
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
            }
        }

        TileList {
            id: episodeList
            objectName: "episodeList"
            visible: seasonBar.visible
            // Wider and taller than the rows by their focus outline and enlargement, so
            // the list's clip never cuts the focused row.
            x: -rowInset
            y: seasonBar.height + 16 - rowInset
            width: parent.width + 2 * rowInset
            height: parent.height - y
            topMargin: rowInset
            bottomMargin: rowInset
            spacing: 8
            readonly property real rowInset: 10
            model: controller.episodes
            delegate: FocusTile {
                id: row
                required property int index
                required property string code
                required property string title
                required property string resumeText
                required property string duration
                objectName: "episode-" + index
                // A row that left the list lingers until the next turn of the event
                // loop; the focus must not land on it meanwhile.
                enabled: index >= 0
                x: episodeList.rowInset
                width: ListView.view.width - 2 * episodeList.rowInset
                height: 64
                focusScale: 1.01
                ensureVisible: true
                autofocus: index === 0 && controller.seasonIndex === 0
                onSelect: controller.play(index)
                Keys.onUpPressed: event => event.accepted = index === 0 && screen.focusSelectedSeason()
                // At the end of the list the focus stays.
                Keys.onDownPressed: event => event.accepted = index === ListView.view.count - 1
                Accessible.role: Accessible.Button
                Accessible.name: code + " " + title

                TileBox {
                    anchors.fill: parent
                    // Sized by the row; its content follows that size.
                    implicitWidth: 0
                    implicitHeight: 0
                    focused: row.highlighted
                    radius: 12
                    Text {
                        id: codeText
                        textFormat: Text.PlainText
                        x: 16
                        width: 90
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.code
                        color: Theme.accent
                        font.pixelSize: 16
                        font.bold: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        x: codeText.x + codeText.width
                        width: facts.x - x - 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.title
                        color: Theme.text
                        font.pixelSize: 17
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Row {
                        id: facts
                        x: parent.width - width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 16
                        Text {
                            textFormat: Text.PlainText
                            objectName: "resumeText"
                            visible: row.resumeText !== ""
                            text: row.resumeText
                            color: Theme.muted
                            font.pixelSize: 14
                        }
                        Text {
                            textFormat: Text.PlainText
                            visible: row.duration !== ""
                            text: row.duration
                            color: "grey"
                            font.pixelSize: 14
                        }
                    }
                }
            }
        }
    }

    PointerBackButton {
        x: 12
        y: 12
    }
}
