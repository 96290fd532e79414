import QtQuick
import Kivo

// The Library page of the rail (being built: shows its title).
FocusScope {
    id: page
    objectName: "libraryPage"

    // Where each list was scrolled to, kept by the shell.
    property ScrollMemory scrollMemory: null
    // "movie" or "series".
    property string kind: "movie"

    SectionTitle {
        x: 40
        y: 32
        title: "Library"
    }
}
