import QtQuick
import Kivo.Ui

// A virtualised list of tiles for the remote: one traversal group, arrow keys left to the
// directional movement, and the rows beyond the visible ones already built (cacheBuffer),
// so the next tile exists before the focus needs it. Tiles set ensureVisible to scroll.
ListView {
    Traversal.group: true
    keyNavigationEnabled: false
    // No current item: a view hands the focus to its current item when rows come or go,
    // which would put it on whatever tile slid into place. FocusKeeper chooses instead.
    currentIndex: -1
    cacheBuffer: orientation === ListView.Vertical ? Math.max(360, height) : Math.max(640, width)
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    reuseItems: false

    // Whether the tile at `target` exists, once what waits to be built is built: tiles
    // beyond the visible ones are built in the window's idle time, and a key held faster
    // than they come would find no tile to move to and drop the focus. A tile that is
    // still missing keeps the focus where it is for that key.
    function readyAt(target) {
        if (!itemAtIndex(target))
            FocusNavigator.completeScrollAndBuild(this);
        return itemAtIndex(target) !== null;
    }
}
