import QtQuick 2.15
import "../../js/theme.js" as Theme

// A square bar button: an icon, an optional caption under it, a checked look.
Rectangle {
    id: button

    property alias icon: image.source
    property string text: ""
    property bool checked: false
    property int iconSize: 28
    signal clicked()

    width: 52
    height: text === "" ? 44 : 56
    radius: Theme.radius
    color: checked ? Theme.checkedColor : (mouse.containsMouse ? Theme.hoverColor : "transparent")
    opacity: enabled ? 1 : 0.4

    Image {
        id: image
        width: button.iconSize
        height: button.iconSize
        sourceSize: Qt.size(button.iconSize * 2, button.iconSize * 2)
        anchors.horizontalCenter: parent.horizontalCenter
        y: button.text === "" ? (parent.height - height) / 2 : 5
    }
    Text {
        visible: button.text !== ""
        text: button.text
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 12
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
