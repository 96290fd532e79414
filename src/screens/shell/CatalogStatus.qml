import QtQuick
import Kivo.State
import Kivo.Ui

// The frame the Home, Live TV and library pages put around their content: the loading
// view while an empty catalogue loads, the error with "Try again" after a failed load,
// otherwise the page itself.
Item {
    id: root

    default property alias content: contentHolder.data
    // Read from the catalogue part; screens' tests may set them directly.
    readonly property var catalog: AppScope.state ? AppScope.state.catalogState : null
    property bool loading: catalog ? catalog.loading : false
    property bool hasChannelsOrMovies: catalog ? catalog.hasChannelsOrMovies : false
    property string error: catalog && catalog.error ? catalog.error : ""
    signal retry
    onRetry: if (catalog) catalog.reload()

    readonly property string mode: loading && !hasChannelsOrMovies ? "loading" : error !== "" ? "error" : "content"

    Item {
        id: contentHolder
        anchors.fill: parent
        visible: root.mode === "content"
    }

    Column {
        visible: root.mode === "loading"
        anchors.centerIn: parent
        spacing: 18
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            running: root.mode === "loading"
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Loading your channels…")
            color: Theme.muted
            font.pixelSize: 18
        }
    }

    Loader {
        anchors.centerIn: parent
        active: root.mode === "error"
        sourceComponent: Column {
            width: 640
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "cloudOff"
                size: 56
                color: "grey"
            }
            Item { width: 1; height: 16 }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: root.error
                color: Theme.text
                font.pixelSize: 18
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 22 }
            PillButton {
                objectName: "tryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                label: qsTr("Try again")
                primary: true
                autofocus: true
                onPressed: root.retry()
            }
        }
    }
}
