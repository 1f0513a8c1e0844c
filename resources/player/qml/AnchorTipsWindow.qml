import QtQuick 2.15
import QtQuick.Window 2.15
import "defines.js" as Defines

// What a checkpoint asks of the student: its time, its exercises, its textbook pages and the
// teacher's remark. Closing it resumes playing.
Window {
    id: tips
    objectName: "anchorTipsWindow"
    property var point: null
    property var passed: ({})
    signal exerciseClicked(var point)
    signal pageClicked(string bookGuid, int page)
    signal closedByUser()

    flags: Qt.FramelessWindowHint | Qt.Tool | Qt.WindowStaysOnTopHint
    color: "#ffffff"
    width: 520
    height: Math.min(content.implicitHeight + 110, Screen.height - 98)
    x: Screen.virtualX + (Screen.width - width) / 2
    y: Screen.virtualY + (Screen.height - height) / 2

    Rectangle {
        id: header
        width: parent.width
        height: 56
        color: "#17A849"
        Text {
            objectName: "tipsTime"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: tips.point ? "关卡 " + Defines.formatTime(tips.point.time) : ""
            color: "#ffffff"
            font.pixelSize: 18
        }
        Text {
            objectName: "tipsClose"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "✕"
            color: "#ffffff"
            font.pixelSize: 20
            MouseArea {
                anchors.fill: parent
                anchors.margins: -10
                onClicked: {
                    tips.visible = false;
                    tips.closedByUser();
                }
            }
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20
        contentHeight: content.implicitHeight
        clip: true
        Column {
            id: content
            width: parent.width
            spacing: 18
            AnchorQuestions {
                width: parent.width
                point: tips.point
                passed: tips.passed
                onQuestionClicked: tips.exerciseClicked(tips.point)
            }
            AnchorBookPages {
                width: parent.width
                point: tips.point
                passed: tips.passed
                onPageClicked: tips.pageClicked(bookGuid, page)
            }
            Text {
                objectName: "tipsRemark"
                width: parent.width
                visible: tips.point !== null && tips.point.remark !== ""
                text: tips.point ? tips.point.remark : ""
                wrapMode: Text.Wrap
                color: "#555555"
                font.pixelSize: 15
            }
        }
    }
}
