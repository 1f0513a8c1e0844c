import QtQuick 2.15
import VlcPlayer 0.1

// The host's video item, kept in a file of its own: the preview footer loads it and still works
// (without a player) when the host's player module is missing.
Item {
    property alias player: vlcPlayer

    VlcPlayer {
        id: vlcPlayer
        objectName: "vlcPlayer"
    }
}
