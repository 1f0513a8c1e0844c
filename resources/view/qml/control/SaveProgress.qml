import QtQuick 2.15

// The save view's progress: a title, a bar with its percentage and "取消". It covers the form, so
// nothing else can be pressed while a save runs; cancel asks the running step to stop and the
// bar stays until that step reports its end.
Rectangle {
    id: progress

    property string title: ""
    property int value: -1 // -1: running without a known share
    property bool cancelRequested: false
    signal cancel()

    function start(text) {
        title = text;
        value = -1;
        cancelRequested = false;
        visible = true;
    }
    function update(text, percent) {
        title = text;
        value = Math.max(0, Math.min(100, percent));
        visible = true;
    }

    visible: false
    color: "#99000000"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
    }
    Rectangle {
        width: 420
        height: 170
        radius: 8
        anchors.centerIn: parent
        color: "#ffffff"

        Text {
            objectName: "progressTitle"
            text: progress.title
            color: "#333333"
            font.family: "Noto Sans CJK SC"
            font.pixelSize: 18
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
        }
        Rectangle {
            id: track
            width: 320
            height: 8
            radius: 4
            color: "#e6e6e6"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 76
            clip: true
            Rectangle {
                objectName: "progressBar"
                visible: progress.value >= 0
                width: track.width * Math.max(0, progress.value) / 100
                height: parent.height
                radius: 4
                color: "#16A949"
            }
            Rectangle {
                visible: progress.value < 0
                width: 80
                height: parent.height
                radius: 4
                color: "#16A949"
                NumberAnimation on x {
                    running: progress.visible && progress.value < 0
                    from: -80
                    to: 320
                    duration: 1200
                    loops: Animation.Infinite
                }
            }
        }
        Text {
            objectName: "progressValue"
            text: progress.value >= 0 ? progress.value + "%" : ""
            color: "#666666"
            font.pixelSize: 14
            anchors.horizontalCenter: parent.horizontalCenter
            y: 92
        }
        SaveButton {
            objectName: "progressCancel"
            plain: true
            text: progress.cancelRequested ? "正在取消..." : "取消"
            enabled: !progress.cancelRequested
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            onClicked: {
                progress.cancelRequested = true;
                progress.cancel();
            }
        }
    }
}
