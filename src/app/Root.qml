import QtQuick
import Kivo.Screens.Account
import Kivo.Screens.Shell
import Kivo.Screens.Update
import Kivo.State
import Kivo.Ui

// The root chooser: splash until start-up has finished, then the update screen when this
// build is retired, the add-account screen when no account exists, otherwise the shell.
// The choice is re-evaluated on every state notification; the shown screen is rebuilt
// only when the choice changes.
FocusScope {
    id: root

    property int screen: AppScope.state ? AppScope.state.rootScreen : AppState.Splash
    readonly property Item current: loader.item
    // Back goes to whatever the shown screen names.
    Route.backHandler: loader.item ? loader.item.Route.backHandler : null

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        sourceComponent: {
            switch (root.screen) {
            case AppState.Update:
                return update;
            case AppState.AddAccount:
                return addAccount;
            case AppState.Shell:
                return shell;
            default:
                return splash;
            }
        }
    }

    Component {
        id: splash
        Rectangle {
            objectName: "splash"
            color: Theme.background
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "Kivo" // not translated: the product's name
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
