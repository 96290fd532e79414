import QtQuick
import Kivo.Screens.Live
import Kivo.Ui

// What is on the channel the Live TV page shows: its logo and name, then its
// programmes from the guide with the one on now marked and its progress.
Item {
    id: panel

    required property LiveController controller

    Text {
        textFormat: Text.PlainText
        objectName: "noChannelText"
        anchors.centerIn: parent
        visible: !panel.controller.hasInfoChannel
        text: qsTr("Move to a channel to see what is on.")
        color: "grey"
        font.pixelSize: 16
    }

    Item {
        anchors.fill: parent
        anchors.margins: 28
        visible: panel.controller.hasInfoChannel

        Rectangle {
            id: logoBox
            width: 120
            height: 80
            radius: 12
            color: Theme.surface
            NetImage {
                anchors.fill: parent
                anchors.margins: 8
                url: panel.controller.infoLogoUrl
                fit: "contain"
                decodeWidth: 240
                placeholder: Component {
                    Icon { name: "tv"; size: 44; color: Theme.muted }
                }
            }
        }
        Column {
            x: logoBox.width + 18
            width: parent.width - x
            spacing: 8
            Row {
                spacing: 8
                Rectangle {
                    width: liveLabel.implicitWidth + 14
                    height: liveLabel.implicitHeight + 6
                    radius: 4
                    color: "#E5484D"
                    Text {
                        id: liveLabel
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: qsTr("LIVE")
                        color: "white"
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
                // The channel keeps its past programmes.
                Rectangle {
                    objectName: "catchupMark"
                    visible: panel.controller.infoHasCatchup
                    width: catchupLabel.implicitWidth + 14
                    height: catchupLabel.implicitHeight + 6
                    radius: 4
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.accent
                    Text {
                        id: catchupLabel
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: qsTr("CATCH-UP")
                        color: Theme.accent
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "infoTitle"
                width: parent.width
                text: panel.controller.infoTitle
                color: Theme.text
                font.pixelSize: 26
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "guideEmptyText"
            y: logoBox.height + 24
            visible: panel.controller.guideEmptyText !== ""
            text: panel.controller.guideEmptyText
            color: Theme.muted
            font.pixelSize: 16
        }
        Column {
            y: logoBox.height + 24
            width: parent.width
            spacing: 12
            Repeater {
                model: panel.controller.guide
                delegate: Rectangle {
                    id: guideRow
                    required property string title
                    required property date start
                    required property date stop
                    required property bool isNow
                    required property bool isPast
                    required property bool catchup
                    readonly property real progress: panel.controller.tick, panel.controller.progressOf(start, stop)
                    objectName: "guideRow"
                    width: parent.width
                    height: rowContent.implicitHeight + 24
                    radius: 10
                    color: isNow ? "#3A2E14" : Theme.surface
                    border.width: isNow ? 1 : 0
                    border.color: Theme.accent
                    Column {
                        id: rowContent
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 8
                        Row {
                            width: parent.width
                            spacing: 12
                            Text {
                                id: timeText
                                textFormat: Text.PlainText
                                text: Format.formatClock(guideRow.start) + " – " + Format.formatClock(guideRow.stop)
                                color: guideRow.isNow ? Theme.accent : Theme.muted
                                opacity: guideRow.isPast ? 0.8 : 1
                                font.pixelSize: 14
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                id: rowMark
                                objectName: "rowCatchupMark"
                                textFormat: Text.PlainText
                                visible: guideRow.catchup
                                // A past programme plays from the archive; the one on now from its start.
                                text: guideRow.isNow ? qsTr("From the start") : qsTr("Catch-up")
                                color: Theme.accent
                                font.pixelSize: 12
                                font.bold: true
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width - timeText.width - 12 - (rowMark.visible ? rowMark.width + 12 : 0)
                                text: guideRow.title
                                color: Theme.text
                                font.pixelSize: 16
                                font.weight: guideRow.isNow ? Font.DemiBold : Font.Normal
                                elide: Text.ElideRight
                            }
                        }
                        Rectangle {
                            objectName: "progressBar"
                            visible: guideRow.isNow && guideRow.progress >= 0
                            width: parent.width
                            height: 4
                            radius: 2
                            color: "#2A3344"
                            Rectangle {
                                width: parent.width * Math.max(0, guideRow.progress)
                                height: parent.height
                                radius: 2
                                color: Theme.accent
                            }
                        }
                    }
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.bottom: parent.bottom
            text: qsTr("OK = watch  ·  hold OK = favorite")
            color: "grey"
            font.pixelSize: 14
        }
    }
}
