import QtQuick
import Kivo.Player
import Kivo.Ui

// The open panel at the right: its heading in spaced capitals over its rows (a spinner
// while an online search runs, a line when it found nothing).
Rectangle {
    id: panel
    property PlayerPanels panels

    radius: 18
    color: Qt.rgba(0.05, 0.07, 0.11, 0.95)
    border.color: Qt.rgba(1, 1, 1, 0.08)

    Text {
        id: heading
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 22
        text: panel.panels.heading
        color: Theme.muted
        font.pixelSize: 13
        font.bold: true
        font.letterSpacing: 2
    }

    Spinner {
        anchors.centerIn: parent
        visible: panel.panels.searching
        running: visible
    }

    Text {
        id: message
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: heading.bottom
        anchors.margins: 22
        visible: text.length > 0
        text: panel.panels.message
        color: Theme.muted
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }

    ListView {
        id: rows
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: message.visible ? message.bottom : heading.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 12
        anchors.topMargin: 14
        clip: true
        model: panel.panels
        currentIndex: panel.panels.focusedRow
        highlightFollowsCurrentItem: false
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        delegate: PlayerPanelRow {
            width: ListView.view.width
            text: model.text
            detail: model.detail
            checked: model.checked
            isSwitch: model.isSwitch
            switchOn: model.switchOn
            focused: index === panel.panels.focusedRow
            onActivated: panel.panels.activateRow(index)
        }
    }
}
