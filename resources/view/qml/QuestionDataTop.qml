import QtQuick 2.15
import QtQuick.Controls 2.15

// The answer browser's top bar: how many questions, how many students handed in and how many
// should have, the class list and closing.
Rectangle {
    id: root
    objectName: "questionDataTop"

    signal personinfoClick()
    signal close()

    readonly property string fontFamily: "Noto Sans CJK SC"
    property int questionCount: 0
    property int shouldCount: 0
    property int submittedCount: 0
    readonly property int missingCount: Math.max(0, shouldCount - submittedCount)

    color: "#ffffff"

    function setQuestionCount(count) { questionCount = Number(count) || 0; }
    function setPersonCountInfo(should, submitted) {
        shouldCount = Number(should) || 0;
        submittedCount = Number(submitted) || 0;
    }

    Text {
        objectName: "questionCountText"
        anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
        text: "共" + root.questionCount + "题"
        font { family: root.fontFamily; pixelSize: 18; bold: true }
        color: "#2B3038"
    }

    Row {
        anchors.centerIn: parent
        spacing: 28
        Repeater {
            model: [
                { name: "missingText", label: "未交", value: root.missingCount, colour: "#F04134" },
                { name: "submittedText", label: "已交", value: root.submittedCount, colour: "#16A949" },
                { name: "shouldText", label: "应交", value: root.shouldCount, colour: "#2B3038" }
            ]
            Text {
                objectName: modelData.name
                text: modelData.label + " " + modelData.value
                font { family: root.fontFamily; pixelSize: 16 }
                color: modelData.colour
            }
        }
    }

    Row {
        anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
        spacing: 12
        Button {
            objectName: "personListButton"
            text: "学生列表"
            font.family: root.fontFamily
            onClicked: root.personinfoClick()
        }
        Button {
            objectName: "closeButton"
            text: "关闭"
            font.family: root.fontFamily
            onClicked: root.close()
        }
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: "#E3E6EB"
    }
}
