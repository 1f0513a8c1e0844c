import QtQuick 2.15
import QtQuick.Window 2.15
import "controls"
import "../js/theme.js" as Theme

// A small centred window with a text and a running bar while something takes time.
Window {
    id: progress

    property string text: ""

    function showText(message) {
        text = message;
        x = Screen.virtualX + (Screen.width - width) / 2;
        y = Screen.virtualY + (Screen.height - height) / 2;
        show();
        raise();
    }

    width: 320
    height: 110
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.popupColor

    Rectangle {
        anchors.fill: parent
        color: Theme.popupColor
        border.color: Theme.barBorder
        BarText {
            objectName: "progressText"
            text: progress.text
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
        }
        Rectangle {
            id: track
            width: 240
            height: 6
            radius: 3
            color: Theme.hoverColor
            anchors.horizontalCenter: parent.horizontalCenter
            y: 70
            clip: true
            Rectangle {
                id: runner
                width: 80
                height: parent.height
                radius: 3
                color: Theme.accent
                NumberAnimation on x {
                    running: progress.visible
                    from: -80
                    to: 240
                    duration: 1200
                    loops: Animation.Infinite
                }
            }
        }
    }
}
