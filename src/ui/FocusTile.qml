import QtQuick
import Kivo.Ui

// The focusable tile of every screen. The key, focus and tap rules live in FocusTileBase;
// this adds the pointer handlers and the highlight scale.
FocusTileBase {
    id: tile

    scale: highlighted ? focusScale : 1
    z: highlighted ? 1 : 0
    Behavior on scale {
        NumberAnimation {
            duration: 120
            easing.type: Easing.Linear
        }
    }

    // Mouse, pen and touchpad: a click taps, a right click is the hold action. A long
    // left press is still a tap: only touch has a long-press gesture.
    TapHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        longPressThreshold: 3600
        onTapped: (eventPoint, button) => {
            if (button === Qt.RightButton)
                tile.pointerHold();
            else
                tile.pointerTap();
        }
    }
    TapHandler {
        acceptedDevices: PointerDevice.TouchScreen
        onTapped: tile.pointerTap()
        onLongPressed: tile.pointerHold()
    }
}
