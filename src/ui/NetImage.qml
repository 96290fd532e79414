import QtQuick
import Kivo.Ui

// A picture from the network, decoded at decodeWidth. Addresses that are empty or not
// "http…" are never fetched; they and failed loads show the placeholder.
Item {
    id: root

    property string url
    property string fit: "cover" // or "contain"
    property int decodeWidth: 360
    // A cropped picture is cut to the item's bounds; a parent that clips already can say
    // so, and its pictures then draw in one batch with the rest of the scene.
    property bool clipsItself: true
    property Component placeholder: defaultPlaceholder

    readonly property bool fetchable: url.length >= 4 && url.substring(0, 4) === "http"
    readonly property bool showsPlaceholder: !fetchable || image.status === Image.Error
    readonly property bool shown: image.status === Image.Ready

    Image {
        id: image
        anchors.fill: parent
        source: root.fetchable ? root.url : ""
        sourceSize.width: root.decodeWidth
        asynchronous: true
        fillMode: root.fit === "contain" ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        clip: root.clipsItself && fillMode === Image.PreserveAspectCrop
        visible: status === Image.Ready
    }
    Loader {
        anchors.fill: parent
        active: root.showsPlaceholder
        sourceComponent: root.placeholder
    }
    Component {
        id: defaultPlaceholder
        Rectangle {
            color: Theme.raised
        }
    }
}
