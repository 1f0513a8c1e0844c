import QtQuick 2.15
import QtQuick.Window 2.15
import "controls"
import "../js/theme.js" as Theme
import "../js/footer.js" as Footer

// "续录方式": continue from the slider position or from the end of the lesson.
Window {
    id: box

    property int total: 0
    property int current: 0
    signal fromCurrent()
    signal fromEnd()

    function ask(totalMs, currentMs) {
        total = totalMs;
        current = currentMs;
        x = Screen.virtualX + (Screen.width - width) / 2;
        y = Screen.virtualY + (Screen.height - height) / 2;
        show();
        raise();
        requestActivate();
    }

    width: 420
    height: 262
    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.popupColor

    Rectangle {
        anchors.fill: parent
        color: Theme.popupColor
        border.color: Theme.barBorder

        BarText {
            text: "续录方式"
            font.pixelSize: 17
            font.bold: true
            x: 24
            y: 18
        }
        Image {
            objectName: "continueClose"
            source: "../image/close.svg"
            width: 20
            height: 20
            sourceSize: Qt.size(40, 40)
            anchors.right: parent.right
            anchors.margins: 18
            y: 20
            MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: box.close() }
        }
        Grid {
            columns: 2
            rowSpacing: 12
            columnSpacing: 8
            x: 40
            y: 70
            BarText { text: "当前导学案时长："; color: Theme.subText }
            BarText { objectName: "totalText"; text: Footer.formatDuration(box.total) }
            BarText { text: "当前选择的时间："; color: Theme.subText }
            BarText { objectName: "currentText"; text: Footer.formatPosition(box.current) }
        }
        BarText {
            objectName: "replaceNote"
            x: 40
            y: 142
            width: parent.width - 80
            wrapMode: Text.WordWrap
            color: "#ffb86b"
            font.pixelSize: 13
            text: "从当前点续录：该时间点之后已录制的内容将被替换。"
        }
        Row {
            spacing: 16
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            TextButton {
                objectName: "fromCurrentButton"
                text: "从当前点续录"
                kind: "primary"
                onClicked: { box.close(); box.fromCurrent(); }
            }
            TextButton {
                objectName: "fromEndButton"
                text: "从尾部续录"
                kind: "primary"
                onClicked: { box.close(); box.fromEnd(); }
            }
        }
    }
}
