import QtQuick
import Kivo

// The Home page of the rail (being built: shows its title).
FocusScope {
    id: page
    objectName: "homePage"

    // Where each list was scrolled to, kept by the shell.
    property ScrollMemory scrollMemory: null

    SectionTitle {
        x: 40
        y: 32
        title: "Home"
    }
}
