import QtQuick
import Kivo

// The root chooser: splash until start-up has finished, then the update screen when this
// build is retired, the add-account screen when no account exists, otherwise the shell.
// The choice is re-evaluated on every state notification; the shown screen is rebuilt
// only when the choice changes.
FocusScope {
    id: root

    enum Screen { Splash, Update, AddAccount, Shell }

    property int screen: AppScope.state ? AppScope.state.rootScreen : Root.Splash
    readonly property Item current: loader.item

    function handleBack() {
        return loader.item !== null && typeof loader.item.handleBack === "function" && loader.item.handleBack();
    }

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        sourceComponent: [splash, update, addAccount, shell][root.screen] || splash
    }

    Component {
        id: splash
        Rectangle {
            objectName: "splash"
            color: Theme.background
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "Kivo"
                color: Theme.accent
                font.pixelSize: 48
                font.bold: true
            }
        }
    }
    Component {
        id: update
        UpdateScreen {
            objectName: "update"
            remote: AppScope.state ? AppScope.state.remoteState : null
        }
    }
    Component {
        id: addAccount
        LoginScreen {
            objectName: "addAccount"
            firstRun: true
            focus: true
        }
    }
    Component {
        id: shell
        Shell {
            objectName: "shell"
            focus: true
        }
    }
}
