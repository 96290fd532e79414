import QtQuick
import Kivo.Ui

// The root navigator's view: one frame for every route of the router's stack. Each
// frame is a focus scope of its own (Traversal.scope), so the arrows never reach a route
// below; only the top frame is shown, and when it becomes the top again (the route above
// closed) it takes the focus back, to where the user left it.
Router {
    id: nav

    // The bottom route: a screen of the route table, or a component of the caller's own.
    property int initialRouteId: Route.Custom
    property Component initialRoute

    LoggingCategory { id: log; name: "kivo.ui"; defaultLogLevel: LoggingCategory.Info }

    Component.onCompleted: {
        if (initialRoute)
            pushComponent(initialRoute);
        else if (initialRouteId !== Route.Custom)
            push(initialRouteId);
    }

    Repeater {
        model: nav.stack
        delegate: FocusScope {
            id: frame
            required property int index
            required property url source
            required property Component component
            required property var properties
            // A frame whose route could not be built is never shown and never takes the focus.
            property bool built: false
            readonly property bool shown: built && index === nav.depth - 1

            anchors.fill: parent
            visible: shown
            Traversal.scope: true
            onShownChanged: {
                if (shown)
                    forceActiveFocus();
            }

            Component.onCompleted: {
                const factory = component || Qt.createComponent(source);
                if (factory.status !== Component.Ready) {
                    console.warn(log, "Navigator: cannot open", source, factory.errorString());
                    nav.routeBuilt(index, null);
                    return;
                }
                const route = factory.createObject(frame, properties);
                if (route) {
                    route.width = Qt.binding(() => frame.width);
                    route.height = Qt.binding(() => frame.height);
                }
                frame.built = route !== null;
                nav.routeBuilt(index, route);
            }
        }
    }
}
