import QtQuick 2.15
import "defines.js" as Defines

// The exercises of a checkpoint under "试题": finished ones say "已完成", the others "未完成".
Column {
    id: questionsView
    property var point: null
    property var passed: ({})
    signal questionClicked()
    spacing: 8
    visible: point !== null && point.questions.length > 0

    Text {
        text: "试题"
        color: "#333333"
        font.pixelSize: 18
        font.bold: true
    }
    Repeater {
        model: questionsView.point ? questionsView.point.questions : []
        delegate: Rectangle {
            property bool done: questionsView.passed[Defines.exerciseKey(questionsView.point)] === true
            width: questionsView.width
            height: 40
            radius: 4
            color: questionMouse.containsMouse ? "#F2F6FA" : "#FAFAFA"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: stateText.left
                anchors.verticalCenter: parent.verticalCenter
                text: (index + 1) + ". " + (modelData.questionname || "试题")
                elide: Text.ElideRight
                font.pixelSize: 15
                color: "#333333"
            }
            Text {
                id: stateText
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: parent.done ? "已完成" : "未完成"
                color: parent.done ? Defines.COLOR_DONE : Defines.COLOR_TODO
                font.pixelSize: 15
            }
            MouseArea {
                id: questionMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: questionsView.questionClicked()
            }
        }
    }
}
