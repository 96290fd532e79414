import QtQuick
import Kivo

// The root navigator: a stack of full-screen routes. Each route sits in its own focus
// scope (Traversal.scope), routes under the top one are hidden, and Back asks the top
// route first: a route with handleBack() returning true keeps itself.
FocusScope {
    id: nav

    property Component initialRoute
    readonly property int depth: _frames.length
    readonly property Item currentRoute: depth > 0 ? _frames[depth - 1].route : null
    property var _frames: []

    LoggingCategory { id: log; name: "kivo.ui"; defaultLogLevel: LoggingCategory.Info }

    // target: a Component or the absolute URL of a QML file ("qrc:/Kivo/screens/…");
    // properties: initial property values. Returns the new route.
    function push(target, properties) {
        const component = (target instanceof Component) ? target : Qt.createComponent(target);
        if (component.status !== Component.Ready) {
            console.warn(log, "Navigator: cannot open", target, component.errorString());
            return null;
        }
        const frame = frameComponent.createObject(nav);
        const route = component.createObject(frame, properties || {});
        if (!route) {
            frame.destroy();
            return null;
        }
        route.width = Qt.binding(() => frame.width);
        route.height = Qt.binding(() => frame.height);
        frame.route = route;
        if (depth > 0)
            _frames[depth - 1].visible = false;
        _frames = _frames.concat([frame]);
        frame.forceActiveFocus();
        return route;
    }

    function pop() {
        if (depth <= 1)
            return false;
        const frame = _frames[depth - 1];
        _frames = _frames.slice(0, depth - 1);
        frame.destroy();
        const top = _frames[depth - 1];
        top.visible = true;
        top.forceActiveFocus();
        return true;
    }

    function back() {
        const route = currentRoute;
        if (route && typeof route.handleBack === "function" && route.handleBack())
            return;
        pop();
    }

    Component.onCompleted: {
        if (initialRoute)
            push(initialRoute);
    }

    Component {
        id: frameComponent
        FocusScope {
            property Item route
            anchors.fill: parent
            Traversal.scope: true
        }
    }
}
