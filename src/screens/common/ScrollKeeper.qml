import QtQuick
import Kivo.Screens.Common

// Keeps a list's scroll offset in `memory` under `key` (one key per category): when the
// key changes, the offset of the old one is stored and the new one's restored once the
// list holds its new rows; the page's last offset is stored when it goes.
QtObject {
    id: keeper

    property Flickable view
    property ScrollMemory memory
    property string key

    property string _shownKey: ""
    property real _offset: 0
    property bool _restoring: true

    readonly property Connections _watch: Connections {
        target: keeper.view
        function onContentYChanged() {
            if (!keeper._restoring)
                keeper._offset = keeper.view.contentY - keeper._top();
        }
    }

    // The top of a view whose content starts below a margin (a grid with room above its
    // first row).
    function _top() {
        return view.originY - view.topMargin;
    }
    function _store() {
        if (memory && _shownKey !== "")
            memory.remember(_shownKey, _offset);
    }
    function _restore() {
        if (!view)
            return;
        // Lists place their new rows at the next polish; the content size must be known
        // before an offset can be restored within it.
        if (typeof view.forceLayout === "function")
            view.forceLayout();
        const wanted = memory ? memory.position(key) : 0;
        const room = Math.max(0, view.topMargin + view.contentHeight + view.bottomMargin - view.height);
        view.contentY = _top() + Math.min(wanted, room);
        _offset = view.contentY - _top();
        _shownKey = key;
        _restoring = false;
    }

    onKeyChanged: {
        _store();
        _restoring = true;
        Qt.callLater(_restore);
    }
    Component.onCompleted: Qt.callLater(_restore)
    Component.onDestruction: _store()
}
