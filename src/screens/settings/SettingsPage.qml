import QtQuick
import Kivo.Screens.Common
import Kivo.Screens.Guide
import Kivo.Screens.Settings
import Kivo.State
import Kivo.Ui

// "Settings": the stored accounts (switch, delete, add), reloading the catalogue, the
// subtitle preferences the player uses, and the product line.
FocusScope {
    id: page
    objectName: "settingsPage"

    // Where each list was scrolled to, kept by the shell (not used here).
    property ScrollMemory scrollMemory: null
    readonly property alias controller: controller

    SettingsController {
        id: controller
        objectName: "settingsController"
        state: AppScope.state
    }

    component Heading: Text {
        textFormat: Text.PlainText
        property bool spaced: true
        topPadding: spaced ? 24 : 0
        bottomPadding: 12
        text: ""
        font.capitalization: Font.AllUppercase
        font.pixelSize: 13
        font.letterSpacing: 1.5
        color: Theme.muted
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.height + 80
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 56
            y: 40
            width: scroller.width - 2 * 56
            spacing: 8

            Text {
                textFormat: Text.PlainText
                text: qsTr("Settings")
                color: Theme.text
                font.pixelSize: 32
                font.bold: true
                bottomPadding: 8
            }
            Heading {
                spaced: false
                text: qsTr("Accounts")
            }
            Repeater {
                model: controller.accounts
                delegate: SettingsRow {
                    required property var modelData
                    required property int index
                    objectName: "account-" + index
                    // Switching rebuilds the rows: the focus stays on this account's.
                    itemKey: modelData.id
                    title: modelData.name
                    subtitle: modelData.subtitle
                    onSelect: controller.switchTo(modelData.id)
                    onLongPress: {
                        confirm.returnTo = this;
                        controller.askDelete(modelData.id);
                    }
                    Icon {
                        visible: modelData.active
                        name: "check"
                        size: 24
                        color: Theme.accent
                    }
                }
            }
            SettingsRow {
                objectName: "addAccount"
                title: qsTr("Add an account")
                subtitle: qsTr("Xtream Codes, a portal and MAC address, an M3U playlist link, or free public channels")
                onSelect: Navigation.navigator.push(Route.Login, { firstRun: false })
                Icon {
                    name: "plus"
                    size: 24
                    color: Theme.muted
                }
            }
            SettingsRow {
                objectName: "reload"
                title: qsTr("Reload channels and guide")
                subtitle: controller.reloadText
                onSelect: controller.reload()
            }
            Heading {
                text: qsTr("Subtitles")
            }
            SettingsRow {
                objectName: "autoSubtitles"
                title: qsTr("Auto-download online")
                subtitle: controller.autoSubtitlesText
                onSelect: controller.toggleAutoSubtitles()
                SettingsSwitch {
                    value: controller.autoSubtitles
                }
            }
            SettingsRow {
                objectName: "language"
                title: qsTr("Preferred language")
                subtitle: controller.languageText
                onSelect: controller.toggleLanguage()
            }
            SettingsRow {
                objectName: "size"
                title: qsTr("Size")
                subtitle: controller.sizeText
                onSelect: controller.nextSize()
            }
            Heading {
                text: qsTr("TV guide")
            }
            GuideSettings {
                id: guideSettings
                state: AppScope.state
            }
            SettingsRow {
                objectName: "guideGenreColours"
                title: qsTr("Genre colours")
                subtitle: guideSettings.genreColoursText
                onSelect: guideSettings.toggleGenreColours()
                SettingsSwitch {
                    value: guideSettings.genreColours
                }
            }
            SettingsRow {
                objectName: "guidePreview"
                title: qsTr("Mini preview")
                subtitle: guideSettings.previewText
                onSelect: guideSettings.togglePreview()
                SettingsSwitch {
                    value: guideSettings.preview
                }
            }
            Heading {
                text: qsTr("About")
            }
            Text {
                textFormat: Text.PlainText
                text: controller.aboutText
                color: Theme.muted
                font.pixelSize: 16
            }
            Text {
                textFormat: Text.PlainText
                text: controller.privacyText
                color: "#6B7585"
                font.pixelSize: 14
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: qsTr("Kivo Player plays the playlists you add. It does not provide any channels or videos.")
                color: "#6B7585"
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
    }

    // "Delete "name"?": Cancel holds the focus; Back answers like Cancel.
    FocusScope {
        id: confirm
        objectName: "confirmDelete"
        anchors.fill: parent
        visible: controller.confirmingDelete
        z: 10
        Traversal.scope: true
        RemoteKeys.receiver: controller
        // The row that asked gets the focus back when the question closes.
        property Item returnTo: null
        onVisibleChanged: {
            if (visible)
                cancelButton.forceActiveFocus();
            else if (returnTo)
                returnTo.forceActiveFocus();
        }

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.55)
            TapHandler {
                onTapped: controller.cancelDelete()
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 480
            height: dialogColumn.implicitHeight + 56
            radius: 20
            color: "#0E131D"
            TapHandler {}
            Column {
                id: dialogColumn
                anchors.centerIn: parent
                width: parent.width - 56
                spacing: 16
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: controller.confirmTitle
                    color: Theme.text
                    font.pixelSize: 24
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: qsTr("Its favorites and history stay on this TV but will not show.")
                    color: Theme.muted
                    font.pixelSize: 16
                    wrapMode: Text.Wrap
                }
                Row {
                    spacing: 16
                    topPadding: 12
                    Traversal.group: true
                    PillButton {
                        id: cancelButton
                        objectName: "cancel"
                        label: qsTr("Cancel")
                        onPressed: controller.cancelDelete()
                    }
                    PillButton {
                        objectName: "delete"
                        label: qsTr("Delete")
                        onPressed: controller.confirmDelete()
                    }
                }
            }
        }
    }
}
