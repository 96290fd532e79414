import QtQuick
import Kivo.Ui

// One tab of the add-account screen: a rounded pill, accent while it is the current tab,
// a white outline while focused.
FocusTile {
    id: tab

    property string label
    property bool current: false

    focusScale: 1
    implicitHeight: 44
    // Five tabs fit the form's width.
    implicitWidth: caption.implicitWidth + 36
    Accessible.role: Accessible.PageTab
    Accessible.name: label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: tab.current ? Theme.accent : Theme.surface
        border.width: tab.highlighted ? 3 : 0
        border.color: Theme.focusOutline
    }
    Text {
        id: caption
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: tab.label
        color: tab.current ? Theme.onAccent : Theme.text
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }
}
