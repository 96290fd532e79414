import QtQuick
import Kivo.Screens.Account
import Kivo.Screens.Common
import Kivo.State
import Kivo.Ui

// The add-account screen: five ways to add an account as tabs, each field a row that OK
// opens into a large box of its own, and the message of a failed check under them. It is
// the first screen while no account exists (firstRun) and a pushed screen from the settings.
FocusScope {
    id: screen
    objectName: "loginScreen"

    property bool firstRun: false
    readonly property alias controller: controller
    readonly property bool editingField: controller.editing >= 0
    // Xtream Codes, M3U link and Portal ask for typed details; the others do not.
    readonly property bool typedMode: controller.mode === LoginController.XtreamMode
                                      || controller.mode === LoginController.M3uMode
                                      || controller.mode === LoginController.PortalMode

    LoginController {
        id: controller
        objectName: "loginController"
        state: AppScope.state
        firstRun: screen.firstRun
        onExitRequested: Qt.quit()
        // The question closes: the focus goes back where it was.
        onExitDialogOpenChanged: {
            if (exitDialogOpen) {
                screen._focusBeforeExit = screen.Window.activeFocusItem;
            } else if (screen._focusBeforeExit) {
                screen._focusBeforeExit.forceActiveFocus();
                screen._focusBeforeExit = null;
            }
        }
        onEditingChanged: {
            if (editing >= 0)
                entry.open(editing);
        }
        onEditingEnded: field => Qt.callLater(() => {
            const row = screen._row(field);
            if (row && !screen.editingField)
                row.forceActiveFocus();
        })
        onFinished: screen._leave()
        // Sign in and the free lists hide while a check runs: the focus returns to
        // whichever of them started it, unless the screen has been left meanwhile (a
        // check that succeeds pops it at once, and the settings below hold the focus).
        onBusyChanged: {
            if (busy) {
                screen._focusBeforeBusy = screen.Window.activeFocusItem;
                return;
            }
            Qt.callLater(() => {
                const item = screen._focusBeforeBusy;
                screen._focusBeforeBusy = null;
                if (item && item.visible && screen.activeFocus && !screen.editingField && !item.activeFocus)
                    item.forceActiveFocus();
            });
        }
    }
    property Item _focusBeforeBusy: null
    property Item _focusBeforeExit: null

    // Back while a box is open closes the box; otherwise the navigator decides.
    Route.backHandler: controller

    function _row(field) {
        for (let i = 0; i < fieldRows.count; ++i) {
            const row = fieldRows.itemAt(i);
            if (row && row.field === field)
                return row;
        }
        return null;
    }
    // Up from the first row goes to the tab it belongs to, not to whichever tab lies
    // nearest above.
    function _focusCurrentTab() {
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i);
            if (tab && tab.mode === controller.mode && tab.visible) {
                tab.forceActiveFocus();
                return true;
            }
        }
        return false;
    }
    // A pushed screen leaves after success; the first screen is replaced by the root.
    function _leave() {
        const nav = Navigation.navigator;
        if (!firstRun && nav && nav.depth > 1 && nav.currentRoute === screen)
            nav.pop();
    }

    Component.onDestruction: controller.close()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.height + content.y + (screen.editingField ? 24 : 40)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // While a box is open nothing else is shown: a click beside it closes it, as Back
        // does. The box lies above and takes its own clicks.
        MouseArea {
            objectName: "besideTheBox"
            enabled: screen.editingField
            width: scroller.width
            height: Math.max(scroller.height, scroller.contentHeight)
            onClicked: controller.endEditing()
        }

        Column {
            id: content
            width: screen.editingField ? 900 : 760
            x: (scroller.width - width) / 2
            y: screen.editingField ? 24 : 40
            spacing: 20

            Column {
                visible: !screen.editingField
                width: parent.width
                spacing: 12
                Text {
                    textFormat: Text.PlainText
                    objectName: "loginTitle"
                    text: screen.firstRun ? qsTr("Welcome to Kivo Player") : qsTr("Add an account")
                    color: Theme.text
                    font.pixelSize: 34
                    font.bold: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Enter the details your IPTV provider gave you.")
                    color: Theme.muted
                    font.pixelSize: 18
                }
                Item {
                    width: 1
                    height: 4
                }
                Row {
                    spacing: 12
                    Repeater {
                        id: tabs
                        model: [
                            { mode: LoginController.XtreamMode, label: qsTr("Xtream Codes") },
                            { mode: LoginController.M3uMode, label: qsTr("M3U link") },
                            { mode: LoginController.FreeMode, label: qsTr("Free channels") },
                            { mode: LoginController.PhoneMode, label: qsTr("From phone") },
                            { mode: LoginController.PortalMode, label: qsTr("Portal") }
                        ]
                        LoginTab {
                            required property int index
                            required property var modelData
                            readonly property int mode: modelData.mode
                            objectName: "tab-" + index
                            label: modelData.label
                            current: controller.mode === mode
                            autofocus: index === 0
                            onSelect: controller.setMode(mode)
                        }
                    }
                }
            }

            // Xtream Codes and M3U link: the fields, the message and Sign in.
            Column {
                visible: screen.typedMode
                width: parent.width
                spacing: 12
                Repeater {
                    id: fieldRows
                    model: controller.visibleFields
                    LoginFieldRow {
                        required property int index
                        required property int modelData
                        readonly property int field: modelData
                        objectName: "field-" + modelData
                        visible: !screen.editingField
                        width: content.width
                        label: controller.label(modelData)
                        shown: controller.shownTexts[modelData]
                        onOpen: controller.startEditing(modelData)
                        Keys.onUpPressed: event => {
                            event.accepted = index === 0 && screen._focusCurrentTab();
                        }
                    }
                }
                LoginEntry {
                    id: entry
                    visible: screen.editingField
                    width: parent.width
                    controller: controller
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: controller.mode === LoginController.FreeMode && !screen.editingField
                width: parent.width
                text: qsTr("Public channels that broadcasters stream for free, listed by the open-source iptv-org project. No account needed.")
                color: Theme.muted
                font.pixelSize: 16
                wrapMode: Text.WordWrap
            }
            Row {
                visible: controller.mode === LoginController.FreeMode && controller.busy
                spacing: 12
                Spinner {
                    size: 32
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Loading channels…")
                    color: Theme.text
                    font.pixelSize: 18
                }
            }
            Flow {
                visible: controller.mode === LoginController.FreeMode && !controller.busy
                width: parent.width
                spacing: 12
                Repeater {
                    model: controller.freeLists
                    FocusTile {
                        id: freeTile
                        required property int index
                        required property var modelData
                        objectName: "free-" + index
                        width: 190
                        height: 52
                        focusScale: 1.04
                        ensureVisible: true
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.label
                        onSelect: controller.addFree(index)
                        Keys.onUpPressed: event => {
                            event.accepted = freeTile.y === 0 && screen._focusCurrentTab();
                        }
                        TileBox {
                            anchors.fill: parent
                            implicitWidth: 0
                            implicitHeight: 0
                            focused: freeTile.highlighted
                            radius: 12
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                width: parent.width - 16
                                horizontalAlignment: Text.AlignHCenter
                                text: freeTile.modelData.label
                                color: Theme.text
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
            PhonePanel {
                visible: controller.mode === LoginController.PhoneMode
                width: parent.width
                controller: controller
            }

            Text {
                textFormat: Text.PlainText
                objectName: "loginError"
                visible: controller.error !== "" && !screen.editingField
                width: parent.width
                text: controller.error
                color: "#FF8A8A"
                font.pixelSize: 16
                wrapMode: Text.WordWrap
            }
            Item {
                visible: screen.typedMode && !screen.editingField
                width: parent.width
                height: 52
                Row {
                    visible: controller.busy
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    Spinner {
                        size: 32
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "checking"
                        anchors.verticalCenter: parent.verticalCenter
                        text: controller.progress !== "" ? controller.progress : qsTr("Checking the account…")
                        color: Theme.text
                        font.pixelSize: 18
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Back to cancel")
                        color: Theme.muted
                        font.pixelSize: 16
                    }
                }
                PillButton {
                    objectName: "signIn"
                    visible: !controller.busy
                    label: qsTr("Sign in")
                    icon: "signIn"
                    primary: true
                    onPressed: controller.submit()
                }
            }
        }
    }

    PointerBackButton {
        x: 12
        y: 12
        visible: canPop && !screen.editingField
    }

    ExitDialog {
        open: controller.exitDialogOpen
        onStay: controller.answerExit(false)
        onLeave: controller.answerExit(true)
        onDismissed: controller.answerExit(false)
    }
}
