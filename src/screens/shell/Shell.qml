import QtQuick
import Kivo.Screens.Common
import Kivo.Screens.Shell
import Kivo.State
import Kivo.Ui

// The main frame once an account exists: the navigation rail on the left and the
// current page. Moving the focus along the rail switches pages at once; Back walks from
// a page to the rail and from the rail to the exit confirmation.
FocusScope {
    id: shell

    readonly property int currentIndex: controller.currentIndex
    // One page component for every rail entry; tests put their own pages here.
    property Component pageOverride: null
    readonly property alias controller: controller
    readonly property alias railNode: railNode
    readonly property alias exitDialog: exitDialog
    readonly property Item page: pageLoader.item

    function railButton(index) {
        return railButtons.itemAt(index);
    }

    ShellController {
        id: controller
        state: AppScope.state
        railFocused: railNode.activeFocus
        onFocusRailButton: index => shell.railButton(index).forceActiveFocus()
        onExitRequested: Qt.quit()
    }
    RemoteKeys.receiver: controller
    // The shell's route never pops: every Back request lands in the controller.
    Route.backHandler: controller

    // A page is built afresh every time it becomes current. Every page is given the
    // shell's scrollMemory; a page that several rail entries share also its kind.
    function _buildPage() {
        pageLoader.sourceComponent = null;
        pageLoader.source = "";
        if (pageOverride) {
            pageLoader.sourceComponent = pageOverride;
            return;
        }
        const properties = { scrollMemory: controller.scrollMemory };
        if (controller.pageKind !== "")
            properties.kind = controller.pageKind;
        pageLoader.setSource(controller.pageSource, properties);
    }
    onCurrentIndexChanged: _buildPage()
    Component.onCompleted: _buildPage()

    Rectangle {
        id: rail
        width: 88
        height: parent.height
        color: Theme.rail

        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.fieldOutline
        }

        FocusScope {
            id: railNode
            anchors.fill: parent
            activeFocusOnTab: false
            Traversal.group: true

            Text {
                id: brand
                textFormat: Text.PlainText
                y: 24
                anchors.horizontalCenter: parent.horizontalCenter
                text: "K" // not translated: the logo's letter
                color: Theme.accent
                font.pixelSize: 24
                font.bold: true
            }
            // The buttons from the top, 10 px apart; the last one (Settings) at the bottom.
            Repeater {
                id: railButtons
                model: controller.rail
                delegate: railButtonComponent
            }
        }
    }

    FocusScope {
        id: pageArea
        anchors.left: rail.right
        anchors.right: parent.right
        height: parent.height
        Traversal.group: true
        // Arrows leave a page only by Left, to the rail; Back does the rest.
        Traversal.exits: TraversalExit.Left

        Loader {
            id: pageLoader
            anchors.fill: parent
            focus: true
        }
    }

    Component {
        id: railButtonComponent
        FocusTile {
            id: button
            required property int index
            required property string label
            required property string name
            required property string icon
            readonly property bool current: index === shell.currentIndex
            objectName: "rail-" + name
            x: (88 - 52) / 2
            y: index < railButtons.count - 1 ? brand.y + brand.height + 24 + index * (52 + 10)
                                             : railNode.height - 24 - 52
            width: 52
            height: 52
            autofocus: current
            // Left out of a page comes back to its own button: another would switch the page.
            Traversal.entry: current
            focusScale: 1.05
            Accessible.role: Accessible.Button
            Accessible.name: label

            onFocusChange: focused => {
                if (focused)
                    controller.showPage(index);
            }
            onTap: controller.showPage(index)
            // OK moves into the page, to its nearest tile on the right.
            onSelect: FocusNavigator.moveFocus(button, FocusNavigator.Right)

            Rectangle {
                anchors.fill: parent
                radius: 14
                color: button.activeFocus ? Theme.accent : button.current ? Theme.raised : "transparent"
                border.width: 3
                border.color: button.activeFocus ? Theme.focusOutline : "transparent"
                Behavior on color {
                    ColorAnimation {
                        duration: 120
                    }
                }
                Icon {
                    anchors.centerIn: parent
                    name: button.icon
                    size: 26
                    color: button.activeFocus ? Theme.onAccent : button.current ? Theme.accent : Theme.muted
                }
            }
            // The label as a tooltip for mouse users.
            Rectangle {
                visible: button.hovered
                x: parent.width + 14
                anchors.verticalCenter: parent.verticalCenter
                width: tip.implicitWidth + 20
                height: tip.implicitHeight + 10
                radius: 6
                color: Theme.raised
                Text {
                    id: tip
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: button.label
                    color: Theme.text
                    font.pixelSize: 14
                }
            }
        }
    }

    ExitDialog {
        id: exitDialog
        open: controller.exitDialogOpen
        onStay: controller.answerExit(false)
        onLeave: controller.answerExit(true)
        onDismissed: controller.dismissExit()
    }
}
