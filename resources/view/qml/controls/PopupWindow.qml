import QtQuick 2.15
import QtQuick.Window 2.15
import "../../js/theme.js" as Theme

// A frameless pop-up over the full-screen board: a rounded panel with an optional title.
Window {
    id: popup

    property string heading: ""
    default property alias content: body.data
    property alias panel: frame

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.popupColor

    Rectangle {
        id: frame
        anchors.fill: parent
        color: Theme.popupColor
        border.color: Theme.barBorder
        border.width: 1

        Text {
            id: heading
            visible: popup.heading !== ""
            text: popup.heading
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.bold: true
            x: 16
            y: 12
        }
        Item {
            id: body
            anchors.fill: parent
            anchors.topMargin: popup.heading !== "" ? 40 : 0
        }
    }
}
