import QtQuick
import Kivo.Remote
import Kivo.Screens.Account
import Kivo.Ui

// The "From phone" tab: while the server starts a progress circle; with no home network
// the reason; otherwise the QR code of the address beside the steps to follow.
Item {
    id: panel

    property LoginController controller

    implicitHeight: controller.phoneStarting ? starting.height
                                             : controller.phoneUrl === "" ? noNetwork.height : serving.height

    Spinner {
        id: starting
        visible: controller.phoneStarting
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Text {
        id: noNetwork
        textFormat: Text.PlainText
        objectName: "phoneNoNetwork"
        visible: !controller.phoneStarting && controller.phoneUrl === ""
        width: parent.width
        text: qsTr("The TV is not connected to a home network (Wi-Fi or cable), so a phone cannot reach it. "
              + "Connect the TV to your network, or type the details in the other tabs.")
        color: Theme.text
        font.pixelSize: 18
        wrapMode: Text.WordWrap
        lineHeight: 1.2
    }
    Row {
        id: serving
        visible: !controller.phoneStarting && controller.phoneUrl !== ""
        spacing: 32
        Rectangle {
            width: 220
            height: 220
            radius: 16
            color: "white"
            QrCode {
                objectName: "phoneQr"
                anchors.fill: parent
                anchors.margins: 12
                text: controller.phoneUrl
            }
        }
        Column {
            width: panel.width - 220 - serving.spacing
            spacing: 10
            Text {
                textFormat: Text.PlainText
                text: qsTr("Type the details on your phone or computer")
                color: Theme.text
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: qsTr("1. Connect the phone to the same Wi-Fi as this TV.\n"
                      + "2. Scan the code with the camera, or open this address in a browser:")
                color: Theme.muted
                font.pixelSize: 16
                wrapMode: Text.WordWrap
            }
            Text {
                textFormat: Text.PlainText
                objectName: "phoneUrl"
                width: parent.width
                text: controller.phoneUrl
                color: Theme.accent
                font.pixelSize: 20
                font.weight: Font.DemiBold
                wrapMode: Text.WrapAnywhere
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: qsTr("3. Fill in the form and press Add to TV.\n"
                      + "The details go straight to the TV over your home network.")
                color: Theme.muted
                font.pixelSize: 16
                wrapMode: Text.WordWrap
            }
            Row {
                visible: controller.busy
                spacing: 12
                Spinner {
                    size: 28
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Checking the account…")
                    color: Theme.text
                    font.pixelSize: 16
                }
            }
        }
    }
}
