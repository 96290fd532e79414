import QtQuick
import Kivo.Screens.Common
import Kivo.Screens.Search
import Kivo.State
import Kivo.Ui

// "Search": a search box that opens a text field on OK (so that walking across the page
// never pops up a keyboard), and the matching channels, movies and series in three rows
// that follow every keystroke.
FocusScope {
    id: page
    objectName: "searchPage"

    // Where each list was scrolled to, kept by the shell (not used here).
    property ScrollMemory scrollMemory: null
    property bool editing: false
    readonly property alias controller: controller
    readonly property alias searchBox: searchBox
    readonly property alias searchField: fieldInput

    SearchController {
        id: controller
        objectName: "searchController"
        state: AppScope.state
    }

    function startEditing() {
        editing = true;
        searchKeys.restart();
        fieldInput.forceActiveFocus();
    }
    // The focus left the field or its keys: unless it moved between the two, the field
    // closes and the focus comes back to the search box, unless it went outside the page
    // (the rail, a dialog).
    function _closeUnlessTyping() {
        Qt.callLater(() => {
            if (!page.editing || fieldInput.activeFocus || searchKeys.activeFocus)
                return;
            if (page.activeFocus || !Window.activeFocusItem)
                page.stopEditing(false);
            else {
                page.editing = false;
                controller.text = fieldInput.text;
            }
        });
    }
    // Closes the text field; the focus goes back to the search box and, after a submit,
    // on to the first result.
    function stopEditing(moveDown) {
        editing = false;
        controller.text = fieldInput.text;
        Qt.callLater(() => {
            searchBox.forceActiveFocus();
            if (moveDown)
                Qt.callLater(focusFirstResult);
        });
    }
    // The first card of the first row that has matches.
    function focusFirstResult() {
        for (const list of [channelRow, movieRow.list, seriesRow.list]) {
            if (list.count > 0 && list.visible) {
                list.positionViewAtBeginning();
                const first = list.itemAtIndex(0);
                if (first)
                    first.forceActiveFocus();
                return first !== null;
            }
        }
        return false;
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.height + 80
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            x: 56
            y: 40
            width: scroller.width - 2 * 56
            spacing: 0

            Item {
                width: parent.width
                height: 64

                FocusTile {
                    id: searchBox
                    objectName: "search-box"
                    anchors.fill: parent
                    visible: !page.editing
                    focusScale: 1
                    ensureVisible: false
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Search")
                    onSelect: page.startEditing()
                    // Down from the wide box lands on the first result, not on whichever
                    // card happens to sit under the box's middle.
                    Keys.onDownPressed: event => {
                        event.accepted = page.focusFirstResult();
                    }

                    TileBox {
                        anchors.fill: parent
                        implicitWidth: 0
                        implicitHeight: 0
                        focused: searchBox.highlighted
                        radius: 12
                        Icon {
                            x: 20
                            anchors.verticalCenter: parent.verticalCenter
                            name: "search"
                            size: 26
                            color: Theme.muted
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "boxText"
                            x: 20 + 26 + 12
                            width: parent.width - x - (okHint.visible ? okHint.width + 32 : 20)
                            anchors.verticalCenter: parent.verticalCenter
                            text: controller.text !== "" ? controller.text
                                                         : qsTr("Search channels, movies and series (press OK to type)")
                            color: controller.text !== "" ? Theme.text : Theme.muted
                            font.pixelSize: 22
                            font.weight: Font.Light
                            elide: Text.ElideRight
                        }
                        Text {
                            id: okHint
                            textFormat: Text.PlainText
                            visible: searchBox.highlighted
                            anchors.right: parent.right
                            anchors.rightMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("OK = type")
                            color: Theme.muted
                            font.pixelSize: 14
                        }
                    }
                }

                // The text field, shown while typing.
                Rectangle {
                    anchors.fill: parent
                    visible: page.editing
                    radius: 12
                    color: Theme.surface
                    border.width: 3
                    border.color: fieldInput.activeFocus ? Theme.focusOutline : Theme.fieldOutline
                    Icon {
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 26
                        color: Theme.muted
                    }
                    Text {
                        textFormat: Text.PlainText
                        x: fieldInput.x
                        anchors.verticalCenter: parent.verticalCenter
                        visible: fieldInput.text === ""
                        text: qsTr("Search channels, movies and series")
                        color: Theme.muted
                        font.pixelSize: 22
                    }
                    TextInput {
                        id: fieldInput
                        objectName: "search-field"
                        x: 20 + 26 + 12
                        width: parent.width - x - 20
                        anchors.verticalCenter: parent.verticalCenter
                        enabled: page.editing
                        color: Theme.text
                        selectionColor: Theme.accent
                        selectedTextColor: Theme.onAccent
                        font.pixelSize: 22
                        clip: true
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                        EnterKey.type: Qt.EnterKeySearch
                        onTextChanged: {
                            if (page.editing)
                                controller.text = text;
                        }
                        onAccepted: page.stopEditing(true)
                        onActiveFocusChanged: {
                            if (!activeFocus && page.editing)
                                page._closeUnlessTyping();
                        }
                        Traversal.focusable: page.editing
                        Keys.onPressed: event => searchKeys.noteFieldKey(event)
                    }
                }
            }

            // The on-screen keyboard under the open field, for the remote.
            Item {
                width: 1
                height: 20
                visible: searchKeys.visible
            }
            OnScreenKeyboard {
                id: searchKeys
                visible: page.editing && shown
                width: Math.min(parent.width, 900)
                target: fieldInput
                doneLabel: qsTr("Search")
                onAccepted: page.stopEditing(true)
                onActiveFocusChanged: {
                    if (!activeFocus && page.editing)
                        page._closeUnlessTyping();
                }
            }

            Item {
                width: 1
                height: 24
                visible: controller.searching
            }
            Text {
                textFormat: Text.PlainText
                objectName: "noResults"
                visible: controller.noResults
                text: qsTr("No results")
                color: Theme.muted
                font.pixelSize: 18
            }

            // Channels
            Column {
                width: parent.width
                visible: controller.searching && controller.channels.count > 0
                SectionTitle {
                    title: qsTr("Channels")
                    subtitle: controller.channels.count
                }
                TileList {
                    id: channelRow
                    objectName: "channelMatches"
                    width: parent.width
                    height: 124
                    orientation: ListView.Horizontal
                    spacing: 18
                    clip: false
                    model: controller.channels
                    delegate: ChannelCard {
                        required property int index
                        required property var model
                        objectName: "channel-" + index
                        y: 6
                        title: model.title
                        logoUrl: model.logoUrl
                        nowTitle: model.nowTitle
                        onSelect: controller.playChannel(index)
                    }
                }
                Item {
                    width: 1
                    height: 24
                }
            }

            SearchPosterRow {
                id: movieRow
                title: qsTr("Movies")
                rowName: "movieMatches"
                visible: controller.searching && controller.movies.count > 0
                model: controller.movies
                onOpen: row => controller.openMovie(row)
            }
            Item {
                width: 1
                height: 24
                visible: controller.searching && controller.movies.count > 0
            }
            SearchPosterRow {
                id: seriesRow
                title: qsTr("Series")
                rowName: "seriesMatches"
                visible: controller.searching && controller.series.count > 0
                model: controller.series
                onOpen: row => controller.openSeries(row)
            }
        }
    }
}
