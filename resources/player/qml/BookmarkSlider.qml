import QtQuick 2.15
import "defines.js" as Defines

// The time line of the lesson with a marker per checkpoint. Dragging asks for a seek on release;
// the window decides whether it is allowed.
Item {
    id: slider
    objectName: "bookmarkSlider"

    property real length: 0
    property real position: 0
    property var points: []
    property var passed: ({})
    property string nextId: ""
    property bool dragging: dragArea.pressed

    signal seekRequested(real ms)
    signal markerClicked(var point)

    function xOf(ms) {
        return slider.length > 0 ? Math.min(1, ms / slider.length) * track.width : 0;
    }

    height: 36

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 6
        radius: 3
        color: "#55FFFFFF"
        Rectangle {
            width: slider.xOf(dragArea.pressed ? dragArea.previewMs : slider.position)
            height: parent.height
            radius: 3
            color: "#17A849"
        }
    }

    MouseArea {
        id: dragArea
        property real previewMs: 0
        anchors.fill: parent
        function msAt(x) {
            return Math.max(0, Math.min(1, x / track.width)) * slider.length;
        }
        onPressed: previewMs = msAt(mouse.x)
        onPositionChanged: previewMs = msAt(mouse.x)
        onReleased: slider.seekRequested(msAt(mouse.x))
    }

    Rectangle {
        objectName: "sliderHandle"
        width: 16
        height: 16
        radius: 8
        color: "#ffffff"
        anchors.verticalCenter: parent.verticalCenter
        x: slider.xOf(dragArea.pressed ? dragArea.previewMs : slider.position) - width / 2
    }

    Repeater {
        objectName: "markers"
        model: slider.points
        delegate: Rectangle {
            objectName: "marker_" + modelData.id
            property bool finished: Defines.isFinished(modelData, slider.passed)
            width: 22
            height: 22
            radius: 4
            y: -14
            x: slider.xOf(modelData.time) - width / 2
            color: modelData.id === slider.nextId ? "#FF6600" : (finished ? "#51BF78" : "#3D8BFD")
            border.color: "#ffffff"
            border.width: 1
            Text {
                anchors.centerIn: parent
                text: Defines.markerText(modelData.type)
                color: "#ffffff"
                font.pixelSize: 12
            }
            MouseArea {
                anchors.fill: parent
                onClicked: slider.markerClicked(modelData)
            }
        }
    }
}
