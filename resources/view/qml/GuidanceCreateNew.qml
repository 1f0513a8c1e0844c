import QtQuick 2.15
import QtQuick.Window 2.15
import "../js/theme.js" as Theme

// The chooser of a new case's kind: a lesson recorded on the whiteboard, or one made from a video
// the teacher has. Closing it only hides it; nothing is started.
Window {
    id: root

    x: Screen.virtualX
    y: Screen.virtualY
    width: Screen.width
    height: Screen.height
    flags: Qt.FramelessWindowHint | Qt.Window
    color: "transparent"

    Rectangle {
        anchors.fill: parent
        color: "#f4f6f8"
    }

    Rectangle {
        id: titleBar
        objectName: "titleBar"
        width: parent.width
        height: 72
        color: "#17A849"

        Text {
            objectName: "titleText"
            anchors.centerIn: parent
            text: "新建导学案"
            color: "#ffffff"
            font.family: Theme.fontFamily
            font.pixelSize: 24
        }
        Rectangle {
            id: closeButton
            objectName: "closeButton"
            width: 72
            height: 72
            anchors.right: parent.right
            color: closeMouse.containsMouse ? Qt.darker("#17A849", 1.15) : "transparent"
            Image {
                anchors.centerIn: parent
                source: "../image/close.svg"
                sourceSize: Qt.size(56, 56)
                width: 28
                height: 28
            }
            MouseArea {
                id: closeMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.visible = false
            }
        }
    }

    ListModel {
        id: kinds
        ListElement {
            title: "交互微课(推荐)"
            description: "该模式支持导入PPT，进行原笔迹板书讲授，可插入图片。还可以在微课任意位置插入试题、电子书指定页等，实现学生在观看微课的过程中实时互动。"
            advantages: "优点：文件小，学生下载快"
            drawbacks: "缺点：不支持动画"
        }
        ListElement {
            title: "导入视频"
            description: "该模式支持老师讲本地视频导入直接形成微课。还可以在微课任意位置插入试题、电子书指定页等，实现学生在观看微课的过程中实时互动。"
            advantages: "优点：现有资源便捷使用"
            drawbacks: "缺点：不支持动画，文件大，学生下载慢"
        }
    }

    ListView {
        id: list
        objectName: "kindList"
        width: 672
        height: 550
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 36
        orientation: ListView.Horizontal
        spacing: 100
        interactive: false
        currentIndex: -1
        model: kinds
        delegate: Rectangle {
            objectName: "kind" + index
            width: 286
            height: 550
            radius: 8
            color: "#ffffff"
            border.width: 2
            border.color: mouse.containsMouse || ListView.isCurrentItem ? "#17A849" : "#dde2e8"

            Image {
                objectName: "picture"
                x: 23
                y: 24
                width: 240
                height: 180
                source: "img/createtype" + index + ".png"
                fillMode: Image.PreserveAspectFit
            }
            Column {
                x: 23
                y: 228
                width: 240
                spacing: 16
                Text {
                    text: title
                    color: "#1f2329"
                    font.family: Theme.fontFamily
                    font.pixelSize: 22
                    font.bold: true
                }
                Text {
                    width: parent.width
                    text: description
                    color: "#4e5661"
                    wrapMode: Text.Wrap
                    lineHeight: 1.3
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                Text {
                    width: parent.width
                    text: advantages
                    color: "#17A849"
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
                Text {
                    width: parent.width
                    text: drawbacks
                    color: "#d9534f"
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                }
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    list.currentIndex = index;
                    if (index === 0)
                        GuidanceCreateNewHost.createGuidanceByRecord();
                    else
                        GuidanceCreateNewHost.createGuidanceByVideo();
                }
            }
        }
    }
}
