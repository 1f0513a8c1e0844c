import QtQuick 2.15

// The save form's buttons: green, or white with a grey border for "取消".
Rectangle {
    id: button

    property string text: ""
    property bool plain: false
    signal clicked()

    width: Math.max(120, label.implicitWidth + 40)
    height: 44
    radius: 22
    opacity: enabled ? 1 : 0.5
    color: {
        var base = plain ? "#ffffff" : "#16A949";
        return mouse.pressed ? Qt.darker(base, 1.15) : (mouse.containsMouse ? Qt.lighter(base, 1.08) : base);
    }
    border.width: plain ? 1 : 0
    border.color: "#cccccc"

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.plain ? "#555555" : "#ffffff"
        font.family: "Noto Sans CJK SC"
        font.pixelSize: 16
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
