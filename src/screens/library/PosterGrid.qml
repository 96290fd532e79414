import QtQuick
import Kivo.Screens.Common
import Kivo.Ui

// Six posters a row, 20 pixels between columns and 22 between rows, each cell 0.58 as
// wide as it is high. Virtualised: only the visible rows and the rows just beyond them
// (cacheBuffer) exist, so the next row is there before a held Down needs it, and a
// poster's picture goes with its tile. The grid is one traversal group; the arrows are
// left to the directional movement.
GridView {
    id: grid

    readonly property int columns: 6
    readonly property int columnGap: 20
    readonly property int rowGap: 22
    // Each cell is a card and the gap to its right; the last gap lies in the right margin.
    readonly property real cardWidth: Math.floor((width - leftMargin - rightMargin) / columns) - columnGap

    signal open(int row)
    signal toggleFavorite(int row)

    Traversal.group: true
    keyNavigationEnabled: false
    // No current item, as TileList: FocusKeeper decides where the focus goes when a
    // focused poster leaves.
    currentIndex: -1
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    // Room for the enlarged focused poster at the edges of the clipped view.
    leftMargin: 24
    rightMargin: 24 - columnGap
    topMargin: 20
    bottomMargin: 20
    cellWidth: cardWidth + columnGap
    cellHeight: Math.round(cardWidth / 0.58) + rowGap
    cacheBuffer: 2 * cellHeight
    // Tiles are not recycled: a poster and its picture go when the row leaves the cache.
    reuseItems: false

    delegate: PosterCard {
        id: card
        required property int index
        required title
        required isFavorite
        required property string posterUrl
        objectName: "poster-" + index
        // A poster that left the grid lingers until the next turn of the event loop;
        // the focus must not land on it meanwhile.
        enabled: index >= 0
        width: grid.cardWidth
        poster: card.posterUrl
        onSelect: grid.open(index)
        onLongPress: grid.toggleFavorite(index)
        // In the first and the last row the focus stays rather than leap out of the grid,
        // and so it does while the row it goes to is not built yet.
        Keys.onUpPressed: event => event.accepted = index < grid.columns || !grid.readyAt(index - grid.columns)
        Keys.onDownPressed: event => event.accepted = Math.floor(index / grid.columns) === Math.floor((grid.count - 1) / grid.columns) || !grid.readyAt(Math.min(index + grid.columns, grid.count - 1))
    }

    // Whether the poster at `target` exists, once what waits to be built is built: the
    // rows beyond the screen are built in the window's idle time, and a key held faster
    // than they come would find no poster to move to and drop the focus.
    function readyAt(target) {
        if (!itemAtIndex(target))
            FocusNavigator.completeScrollAndBuild(this);
        return itemAtIndex(target) !== null;
    }
}
