import QtQuick 2.15
import "../../js/theme.js" as Theme

// A rounded text button; `kind` chooses the look: "primary", "danger" or "plain".
Rectangle {
    id: button

    property string text: ""
    property string kind: "plain"
    property alias pixelSize: label.font.pixelSize
    signal clicked()

    implicitWidth: Math.max(88, label.implicitWidth + 32)
    implicitHeight: 36
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    opacity: enabled ? 1 : 0.4
    color: {
        var base = kind === "primary" ? Theme.accent : (kind === "danger" ? Theme.danger : Theme.hoverColor);
        return mouse.pressed ? Qt.darker(base, 1.2) : (mouse.containsMouse ? Qt.lighter(base, 1.15) : base);
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSize
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
