import QtQuick 2.15
import QtQuick.Window 2.15
import "controls"
import "../js/theme.js" as Theme

// The bar at the top of the recording window: finish, continue and cancel. Folded it is only its
// round handle at the left edge.
Window {
    id: header
    objectName: "RecordingHeader"

    signal closeRecordingView()
    signal doneRecord()
    signal continueRecordPrompt()
    // The answer to a question of the recording window ("askQuestion").
    signal questionAnswered(string key, bool accepted)

    property bool folded: true
    property bool finishVisible: false
    property bool continueVisible: false

    function onChange2RecordHeader() {
        folded = true;
        continueVisible = false;
    }
    function onChange2PreviewHeader() {
        folded = false;
        continueVisible = true;
    }
    function setFinishBtnVisible(visible) {
        finishVisible = visible;
    }
    // A question of the recording window, answered with `questionAnswered(key, ...)`.
    function askQuestion(key, message, okText, cancelText) {
        question.key = key;
        question.okText = okText ? okText : "确定";
        question.cancelText = cancelText ? cancelText : "取消";
        question.ask(message);
    }
    function closeQuestion() {
        question.close();
    }

    x: Screen.virtualX
    y: Screen.virtualY
    // Folded, the bar still shows "完成录制": finishing never needs the bar opened first.
    width: folded ? (finishVisible ? 30 + foldedFinish.width + 12 : 30) : Screen.width
    height: 60
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.barColor

    Rectangle {
        anchors.fill: parent
        color: Theme.barColor
        border.color: Theme.barBorder
        visible: !header.folded

        BarText {
            text: "微课录制"
            font.pixelSize: 18
            x: 48
            anchors.verticalCenter: parent.verticalCenter
        }
        Row {
            spacing: 14
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            TextButton {
                objectName: "continueButton"
                text: "继续录制"
                visible: header.continueVisible
                onClicked: header.continueRecordPrompt()
            }
            TextButton {
                objectName: "finishButton"
                text: "完成录制"
                kind: "primary"
                visible: header.finishVisible
                onClicked: header.doneRecord()
            }
            TextButton {
                objectName: "cancelButton"
                text: "取消录制"
                kind: "danger"
                onClicked: confirm.ask("您是否确认要取消本次录制？")
            }
        }
    }

    TextButton {
        id: foldedFinish
        objectName: "foldedFinishButton"
        x: 34
        anchors.verticalCenter: parent.verticalCenter
        text: "完成录制"
        kind: "primary"
        visible: header.folded && header.finishVisible
        onClicked: header.doneRecord()
    }

    // The round handle that folds and unfolds the bar.
    Rectangle {
        objectName: "foldHandle"
        width: 26
        height: 26
        radius: 13
        x: 2
        anchors.verticalCenter: parent.verticalCenter
        color: handleMouse.containsMouse ? Theme.accent : Theme.hoverColor
        Image {
            anchors.centerIn: parent
            width: 18
            height: 18
            sourceSize: Qt.size(36, 36)
            source: header.folded ? "../image/unfold.svg" : "../image/fold.svg"
        }
        MouseArea {
            id: handleMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: header.folded = !header.folded
        }
    }

    ConfirmBox {
        id: confirm
        objectName: "cancelConfirm"
        onAccepted: header.closeRecordingView()
    }
    ConfirmBox {
        id: question
        objectName: "question"
        property string key: ""
        width: 420
        onAccepted: header.questionAnswered(key, true)
        onRejected: header.questionAnswered(key, false)
    }
}
