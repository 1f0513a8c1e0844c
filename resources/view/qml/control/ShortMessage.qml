import QtQuick 2.15

// A short message over the save form that goes away by itself.
Rectangle {
    id: message

    property alias text: label.text
    property int showMs: 1500

    function show(text) {
        label.text = text;
        visible = true;
        hideTimer.restart();
    }

    visible: false
    z: 100
    width: label.implicitWidth + 48
    height: 48
    radius: 24
    color: "#cc000000"

    Text {
        id: label
        objectName: "shortMessageText"
        anchors.centerIn: parent
        color: "#ffffff"
        font.family: "Noto Sans CJK SC"
        font.pixelSize: 16
    }
    Timer {
        id: hideTimer
        interval: message.showMs
        onTriggered: message.visible = false
    }
}
