import QtQuick
import Kivo.Screens.Details
import Kivo.State
import Kivo.Ui

// A movie's details: poster, title, facts and plot, with "Resume …" (when it was
// watched past ten seconds), "Play" or "Start over", and the favourite toggle.
FocusScope {
    id: screen
    objectName: "movieScreen"

    property string streamId
    readonly property alias controller: controller

    MovieController {
        id: controller
        objectName: "movieController"
        state: AppScope.state
        streamId: screen.streamId
        // Back from the player, or a film that ended: the button that plays takes the
        // focus, never "Start over" beside a new "Resume", nor a Resume that went away.
        onPositionChanged: screen._focusPlayButton()
    }
    onVisibleChanged: if (visible) _focusPlayButton()

    // Resume when there is a position, otherwise Play; the favourite button keeps the
    // focus it has.
    function _focusPlayButton() {
        if (!controller.found || favoriteButton.focus)
            return;
        (controller.canResume ? resumeButton : playButton).takeFocus();
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    DetailsHeader {
        id: header
        x: 72
        width: parent.width - 2 * x
        y: Math.max(40, (parent.height - height) / 2)
        poster: controller.posterUrl
        title: controller.title
        meta: controller.meta
        plot: controller.plot
        plotLines: 6

        PillButton {
            id: resumeButton
            objectName: "resumeButton"
            visible: controller.found && controller.canResume
            label: controller.resumeText
            icon: "play"
            primary: true
            autofocus: controller.canResume
            onPressed: controller.play(true)
        }
        PillButton {
            id: playButton
            objectName: "playButton"
            visible: controller.found
            label: controller.playText
            icon: controller.playIcon
            primary: !controller.canResume
            autofocus: !controller.canResume
            onPressed: controller.play(false)
        }
        PillButton {
            id: favoriteButton
            objectName: "favoriteButton"
            visible: controller.found
            label: controller.favoriteText
            icon: controller.isFavorite ? "heartFilled" : "heart"
            onPressed: controller.toggleFavorite()
        }
    }

    PointerBackButton {
        x: 12
        y: 12
    }
}
