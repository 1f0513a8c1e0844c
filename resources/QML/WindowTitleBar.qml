import QtQuick 2.15

// The title bar of the module's home: its title and a close button.
Rectangle {
    id: bar
    objectName: "windowTitleBar"

    signal closeClick()
    property string title: ""

    height: 56
    color: "#1E88E5"

    Text {
        anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
        text: bar.title
        color: "#ffffff"
        font { family: "Noto Sans CJK SC"; pixelSize: 20; bold: true }
    }
    Rectangle {
        objectName: "closeButton"
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        width: 36; height: 36; radius: 18
        color: closeArea.containsMouse ? "#1565C0" : "transparent"
        Text { anchors.centerIn: parent; text: "✕"; color: "#ffffff"; font.pixelSize: 18 }
        MouseArea {
            id: closeArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: bar.closeClick()
        }
    }
}
