import QtQuick 2.15
import QtQuick.Window 2.15

// The case's attachments with their downloads: a green bar as wide as the progress; a complete
// one opens on a click, one whose download failed says so.
Window {
    id: resources
    objectName: "resourceWindow"
    property var model: []
    property int completeCount: 0
    signal openRequested(string guid, string name)

    flags: Qt.FramelessWindowHint | Qt.Tool | Qt.WindowStaysOnTopHint
    color: "#ffffff"
    width: 480
    height: Math.min(80 + Math.max(1, list.count) * 64, Screen.height - 98)
    x: Screen.virtualX + Screen.width - width - 20
    y: Screen.virtualY + Screen.height - height - 110

    Rectangle {
        id: header
        width: parent.width
        height: 56
        color: "#17A849"
        Text {
            objectName: "resourceTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "拓展学习资料 (" + resources.completeCount + "/" + resources.model.length + ")"
            color: "#ffffff"
            font.pixelSize: 18
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "✕"
            color: "#ffffff"
            font.pixelSize: 20
            MouseArea {
                anchors.fill: parent
                anchors.margins: -10
                onClicked: resources.visible = false
            }
        }
    }

    ListView {
        id: list
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        clip: true
        model: resources.model
        spacing: 8
        delegate: Rectangle {
            objectName: "resource_" + modelData.guid
            width: list.width
            height: 56
            radius: 4
            color: "#FAFAFA"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: statusText.left
                anchors.top: parent.top
                anchors.topMargin: 8
                text: modelData.name
                elide: Text.ElideMiddle
                font.pixelSize: 15
                color: "#333333"
            }
            Text {
                id: statusText
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.top: parent.top
                anchors.topMargin: 8
                text: modelData.status === "complate" ? "打开"
                      : modelData.status === "error" ? "下载失败"
                      : Math.round(modelData.progress * 100) + "%"
                color: modelData.status === "error" ? "#FF6600" : "#17A849"
                font.pixelSize: 14
            }
            Rectangle {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 10
                width: (parent.width - 24) * Math.max(0, Math.min(1, modelData.progress))
                height: 6
                radius: 3
                color: "#17A849"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (modelData.status === "complate")
                        resources.openRequested(modelData.guid, modelData.name);
                }
            }
        }
    }
}
