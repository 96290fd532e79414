import QtQuick
import Kivo

// A virtualised list of tiles for the remote: one traversal group, arrow keys left to the
// directional movement, and the rows beyond the visible ones already built (cacheBuffer),
// so the next tile exists before the focus needs it. Tiles set ensureVisible to scroll.
ListView {
    Traversal.group: true
    keyNavigationEnabled: false
    cacheBuffer: orientation === ListView.Vertical ? Math.max(360, height) : Math.max(640, width)
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    reuseItems: false
}
