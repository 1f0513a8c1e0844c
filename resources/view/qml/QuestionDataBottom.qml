import QtQuick 2.15
import QtQuick.Controls 2.15

// The answer browser's bottom bar: one button per question (the current one marked) and how
// many students handed in an answer to the question shown.
Rectangle {
    id: root
    objectName: "questionDataBottom"

    signal indexClick(int index)

    readonly property string fontFamily: "Noto Sans CJK SC"
    property int indexCount: 0
    property int currentIndex: 0
    property int realCount: 0

    color: "#ffffff"

    function setIndexCount(count, current) {
        indexCount = Math.max(0, Number(count) || 0);
        currentIndex = Number(current) || 0;
    }
    function setpersonrealcount(count) { realCount = Number(count) || 0; }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: "#E3E6EB"
    }

    Flickable {
        id: pagerArea
        anchors { left: parent.left; leftMargin: 20; right: counted.left; rightMargin: 20
                  verticalCenter: parent.verticalCenter }
        height: 36
        contentWidth: pager.width
        clip: true
        Row {
            id: pager
            objectName: "pager"
            spacing: 6
            Repeater {
                model: root.indexCount
                Rectangle {
                    objectName: "page" + index
                    width: 36; height: 36; radius: 18
                    readonly property bool current: index === root.currentIndex
                    color: current ? "#2F80ED" : "#F4F6F9"
                    border.color: current ? "#2F80ED" : "#D5D9E0"
                    Text {
                        anchors.centerIn: parent
                        text: index + 1
                        font { family: root.fontFamily; pixelSize: 14; bold: parent.current }
                        color: parent.current ? "#ffffff" : "#2B3038"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (index !== root.currentIndex) root.indexClick(index)
                    }
                }
            }
        }
    }

    Text {
        id: counted
        objectName: "realCountText"
        anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
        text: "本题已交 " + root.realCount + " 人"
        font { family: root.fontFamily; pixelSize: 16 }
        color: "#2B3038"
    }
}
