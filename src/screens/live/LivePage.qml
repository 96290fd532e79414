import QtQuick
import Kivo.Screens.Common
import Kivo.Screens.Live
import Kivo.Screens.Shell
import Kivo.State
import Kivo.Ui

// "Live TV": the category column, the channels of the selected entry and the panel
// of the channel under the focus. OK plays a channel, hold OK marks it a favourite.
FocusScope {
    id: page
    objectName: "livePage"

    readonly property alias controller: controller
    // Where each category's list was scrolled to, kept by the shell.
    property ScrollMemory scrollMemory: null

    LiveController {
        id: controller
        objectName: "liveController"
        state: AppScope.state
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
            id: middle
            x: categories.width
            width: 400
            height: parent.height

            Text {
                textFormat: Text.PlainText
                objectName: "emptyText"
                anchors.centerIn: parent
                visible: controller.emptyText !== ""
                text: controller.emptyText
                color: Theme.muted
                font.pixelSize: 16
            }
            ScrollKeeper {
                view: channelList
                memory: page.scrollMemory
                key: "live-" + controller.categoryIndex
            }
            TileList {
                id: channelList
                objectName: "channelList"
                anchors.fill: parent
                anchors.margins: 16
                visible: controller.channels.count > 0
                model: controller.channels
                spacing: 6
                delegate: FocusTile {
                    id: row
                    required property int index
                    required property string title
                    required property string logoUrl
                    required property string nowTitle
                    required property bool isFavorite
                    required property string rawKey
                    objectName: "channel-" + index
                    itemKey: rawKey
                    // A row that left the list lingers until the next turn of the event
                    // loop; the focus must not land on it meanwhile.
                    enabled: index >= 0
                    width: ListView.view.width
                    height: 64
                    focusScale: 1.02
                    ensureVisible: true
                    onFocusChange: focused => {
                        if (focused)
                            controller.focusChannel(index);
                    }
                    onSelect: controller.play(index)
                    onLongPress: controller.toggleFavorite(index)
                    // At either end of the list the focus stays rather than leap elsewhere, and so it
                    // does while the next row is not built yet.
                    Keys.onUpPressed: event => event.accepted = index === 0 || !ListView.view.readyAt(index - 1)
                    Keys.onDownPressed: event => event.accepted = index === ListView.view.count - 1 || !ListView.view.readyAt(index + 1)

                    TileBox {
                        anchors.fill: parent
                        // Sized by the row; its content follows that size.
                        implicitWidth: 0
                        implicitHeight: 0
                        focused: row.highlighted
                        radius: 12
                        NetImage {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 44
                            height: 40
                            url: row.logoUrl
                            fit: "contain"
                            decodeWidth: 120
                            placeholder: Component {
                                Icon { name: "tv"; size: 28; color: Theme.muted }
                            }
                        }
                        Column {
                            x: 12 + 44 + 12
                            width: parent.width - x - (row.isFavorite ? 40 : 12)
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width
                                text: row.title
                                color: Theme.text
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width
                                visible: row.nowTitle !== ""
                                text: row.nowTitle
                                color: Theme.muted
                                font.pixelSize: 13
                                elide: Text.ElideRight
                            }
                        }
                        // Built only on favourite rows: a category switch builds every row.
                        Loader {
                            active: row.isFavorite
                            anchors.right: parent.right
                            anchors.rightMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: Icon {
                                objectName: "favoriteMark"
                                name: "heartFilled"
                                size: 18
                                color: Theme.accent
                            }
                        }
                    }
                }
            }
        }

        LiveGuidePanel {
            x: middle.x + middle.width
            width: parent.width - x
            height: parent.height
            controller: controller
        }
    }
}
