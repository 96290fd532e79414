import QtQuick
import Kivo.Screens.Common
import Kivo.Screens.Guide
import Kivo.Screens.Shell
import Kivo.State
import Kivo.Ui

// "Guide": every channel of the chosen category against time. The category column on
// the left; above the grid the day strip, the details of the focused programme and the
// ruler; the channel column stays on the left of the grid, the ruler on top, and a line
// marks now. Only the rows and tiles in sight exist: the rows are a list, each row's
// tiles a model over the controller's tile window (GuideRowTilesModel).
FocusScope {
    id: page
    objectName: "guidePage"

    readonly property alias controller: controller
    readonly property alias grid: grid
    property ScrollMemory scrollMemory: null

    readonly property int rowPitch: 54
    readonly property int channelWidth: 196
    readonly property real pxPerMs: timeArea.width / controller.visibleMs

    function xOf(t) {
        return (t - controller.viewStartMs) * pxPerMs;
    }
    function genreColour(genre) {
        if (!controller.genreColours)
            return Theme.surface;
        switch (genre) {
        case GuideGenre.Film: return "#3B2A4D";
        case GuideGenre.Sport: return "#1F3D2C";
        case GuideGenre.News: return "#1E3050";
        case GuideGenre.Children: return "#4A3A1C";
        case GuideGenre.Other: return "#2A3140";
        }
        return Theme.surface;
    }

    GuideController {
        id: controller
        objectName: "guideController"
        state: AppScope.state
        // Under the player (or any screen over the shell) the page is hidden.
        covered: !page.visible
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

            // The day strip: today and the guide's days; the focused one lit.
            Row {
                id: days
                objectName: "dayStrip"
                x: 16
                y: 12
                height: 28
                spacing: 6
                Repeater {
                    model: controller.dayLabels
                    delegate: Rectangle {
                        required property int index
                        required property string modelData
                        readonly property bool current: index === controller.dayIndex
                        width: dayText.implicitWidth + 20
                        height: 28
                        radius: 14
                        color: current ? Theme.raised : "transparent"
                        border.width: 1
                        border.color: current ? Theme.accent : Theme.pillOutline
                        Text {
                            id: dayText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: parent.modelData
                            color: parent.current ? Theme.text : Theme.muted
                            font.pixelSize: 13
                            font.weight: parent.current ? Font.DemiBold : Font.Normal
                        }
                        TapHandler { onTapped: controller.pickDay(parent.index) }
                    }
                }
            }

            // The details strip: the focused programme.
            Item {
                id: details
                objectName: "detailsStrip"
                x: 16
                y: days.y + days.height + 10
                width: parent.width - 32
                height: 84
                Column {
                    width: parent.width
                    spacing: 4
                    Text {
                        objectName: "detailTitle"
                        textFormat: Text.PlainText
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: controller.detailTitle
                        color: Theme.text
                        font.pixelSize: 22
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "detailLine"
                        textFormat: Text.PlainText
                        width: parent.width
                        text: controller.detailChannel + (controller.detailTime !== "" ? "  ·  " + controller.detailTime : "")
                              + (controller.detailCatchUp ? "  ·  " + qsTr("Catch-up") : "")
                        color: Theme.muted
                        font.pixelSize: 15
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        visible: controller.detailProgress >= 0
                        width: 240
                        height: 4
                        radius: 2
                        color: "#2A3344"
                        Rectangle {
                            width: parent.width * Math.max(0, Math.min(1, controller.detailProgress))
                            height: parent.height
                            radius: 2
                            color: Theme.accent
                        }
                    }
                }
            }

            // The ruler: half-hour marks over the time area.
            Item {
                id: ruler
                x: 16 + page.channelWidth
                y: details.y + details.height + 6
                width: timeArea.width
                height: 26
                clip: true
                Repeater {
                    // Enough marks for the window and a half hour on either side.
                    model: Math.ceil(controller.visibleMs / 1800000) + 2
                    delegate: Item {
                        required property int index
                        readonly property real t: Math.floor(controller.viewStartMs / 1800000) * 1800000 + index * 1800000
                        x: page.xOf(t)
                        height: ruler.height
                        Rectangle { width: 1; height: 8; y: parent.height - 8; color: Theme.pillOutline }
                        Text {
                            textFormat: Text.PlainText
                            x: 6
                            text: controller.clockText(parent.t)
                            color: Theme.muted
                            font.pixelSize: 13
                        }
                    }
                }
            }

            // The grid: one focus item that takes the remote's keys; its rows are a list
            // placed by the controller (no scrolling of its own).
            FocusScope {
                id: grid
                objectName: "guideGrid"
                x: 16
                y: ruler.y + ruler.height
                width: parent.width - 32
                height: legend.y - y - 6
                focus: true
                Traversal.focusable: true
                Traversal.entry: true
                RemoteKeys.receiver: controller

                onHeightChanged: controller.setWindow(Math.max(1, Math.floor(height / page.rowPitch)), 2 * 3600 * 1000)
                Component.onCompleted: controller.setWindow(Math.max(1, Math.floor(height / page.rowPitch)), 2 * 3600 * 1000)

                Text {
                    objectName: "emptyText"
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: controller.emptyText !== ""
                    text: controller.emptyText
                    color: Theme.muted
                    font.pixelSize: 16
                }

                ListView {
                    id: rows
                    objectName: "guideRows"
                    anchors.fill: parent
                    clip: true
                    interactive: false
                    reuseItems: true
                    cacheBuffer: page.rowPitch
                    model: controller.rowCount
                    contentY: controller.topRow * page.rowPitch
                    delegate: Item {
                        id: rowItem
                        required property int index
                        width: rows.width
                        height: page.rowPitch

                        // The channel column: number, logo, name, favourite heart.
                        Rectangle {
                            width: page.channelWidth - 6
                            height: page.rowPitch - 4
                            radius: 8
                            color: controller.focusRow === rowItem.index && grid.activeFocus ? Theme.raised : Theme.surface
                            Text {
                                textFormat: Text.PlainText
                                x: 4
                                width: 30
                                anchors.verticalCenter: parent.verticalCenter
                                text: rowItem.index + 1
                                color: Theme.muted
                                font.pixelSize: 13
                                horizontalAlignment: Text.AlignRight
                            }
                            NetImage {
                                x: 40
                                anchors.verticalCenter: parent.verticalCenter
                                width: 36
                                height: 30
                                url: controller.rowsRevision, controller.channelLogo(rowItem.index)
                                fit: "contain"
                                decodeWidth: 96
                                placeholder: Component {
                                    Icon { name: "tv"; size: 22; color: Theme.muted }
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                x: 84
                                width: parent.width - x - (heart.visible ? 24 : 6)
                                anchors.verticalCenter: parent.verticalCenter
                                text: controller.rowsRevision, controller.channelName(rowItem.index)
                                color: Theme.text
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            Icon {
                                id: heart
                                visible: controller.rowsRevision, controller.channelIsFavorite(rowItem.index)
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                name: "heartFilled"
                                size: 14
                                color: Theme.accent
                            }
                        }

                        // The tiles of the row in sight.
                        Item {
                            x: page.channelWidth
                            width: timeArea.width
                            height: page.rowPitch - 4
                            clip: true
                            Repeater {
                                model: GuideRowTilesModel {
                                    controller: page.controller
                                    row: rowItem.index
                                }
                                delegate: Rectangle {
                                    id: tile
                                    required property real startMs
                                    required property real stopMs
                                    required property string title
                                    required property bool isGap
                                    required property int genre
                                    required property bool isPast
                                    required property bool isNow
                                    readonly property bool focused: controller.focusRow === rowItem.index
                                                                    && controller.focusStartMs === startMs
                                    x: page.xOf(startMs) + 1
                                    width: Math.max(0, (stopMs - startMs) * page.pxPerMs - 3)
                                    height: parent.height
                                    radius: 6
                                    color: focused && grid.activeFocus ? Theme.accent
                                           : isGap ? "transparent"
                                           : isNow ? Qt.lighter(page.genreColour(genre), 1.25)
                                           : page.genreColour(genre)
                                    border.width: isGap || focused ? 1 : 0
                                    border.color: focused ? Theme.focusOutline : Theme.pillOutline
                                    opacity: isPast && !focused ? 0.6 : 1
                                    Text {
                                        textFormat: Text.PlainText
                                        // The title stays in the part of the tile in sight, starting at
                                        // its left whatever the script (a right-to-left title too).
                                        x: Math.max(8, -tile.x + 8)
                                        width: Math.max(0, Math.min(tile.width, timeArea.width - tile.x) - x - 6)
                                        horizontalAlignment: Text.AlignLeft
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: width > 12
                                        text: tile.title
                                        color: tile.focused && grid.activeFocus ? Theme.onAccent
                                               : tile.isGap ? Theme.muted : Theme.text
                                        font.pixelSize: 14
                                        font.weight: tile.focused ? Font.DemiBold : Font.Normal
                                        font.italic: tile.isGap
                                        elide: Text.ElideRight
                                    }
                                    TapHandler {
                                        onTapped: (eventPoint, button) => {
                                            const wasFocused = tile.focused;
                                            grid.forceActiveFocus();
                                            controller.tapAt(rowItem.index, tile.startMs + eventPoint.position.x / page.pxPerMs);
                                            if (wasFocused)
                                                controller.activate();
                                        }
                                        onLongPressed: controller.toggleFavorite()
                                    }
                                }
                            }
                        }
                    }
                }

                // The time area, beside the channel column: the now line crosses it.
                Item {
                    id: timeArea
                    x: page.channelWidth
                    width: grid.width - page.channelWidth
                    height: grid.height
                    Rectangle {
                        objectName: "nowLine"
                        readonly property real at: page.xOf(controller.nowMs)
                        visible: at >= 0 && at <= parent.width
                        x: at - 1
                        y: -ruler.height
                        width: 2
                        height: parent.height + ruler.height
                        color: "#E5484D"
                    }
                }

                // The wheel: up and down the channels, across time with Shift or sideways.
                WheelHandler {
                    onWheel: event => {
                        const across = event.angleDelta.x !== 0 || (event.modifiers & Qt.ShiftModifier);
                        const steps = (across ? (event.angleDelta.x || event.angleDelta.y) : event.angleDelta.y) / 120;
                        if (across)
                            controller.scrollBy(0, -steps * 1800000);
                        else
                            controller.scrollBy(-Math.round(steps) * 3, 0);
                    }
                }
            }

            // The legend and the keys.
            Row {
                id: legend
                objectName: "legend"
                x: 16
                y: parent.height - height - 10
                height: 22
                spacing: 16
                Repeater {
                    model: controller.genreColours ? [
                        { label: qsTr("Film"), genre: GuideGenre.Film },
                        { label: qsTr("Sport"), genre: GuideGenre.Sport },
                        { label: qsTr("News"), genre: GuideGenre.News },
                        { label: qsTr("Children"), genre: GuideGenre.Children },
                        { label: qsTr("Other"), genre: GuideGenre.Other }
                    ] : []
                    delegate: Row {
                        required property var modelData
                        spacing: 6
                        height: 22
                        Rectangle {
                            width: 14
                            height: 14
                            radius: 3
                            anchors.verticalCenter: parent.verticalCenter
                            color: page.genreColour(parent.modelData.genre)
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.modelData.label
                            color: Theme.muted
                            font.pixelSize: 13
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    height: 22
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("OK = watch  ·  hold OK = favorite  ·  rewind / forward = a day  ·  play = now")
                    color: Theme.muted
                    font.pixelSize: 13
                }
            }
        }
    }
}
