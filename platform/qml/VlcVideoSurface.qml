import QtQuick 2.15
import QtMultimedia 5.15

// Shows the picture of a VlcPlayer: set `source` to the player object.
VideoOutput {
    fillMode: VideoOutput.PreserveAspectFit
}
