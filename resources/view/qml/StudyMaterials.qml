import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Dialogs 1.3
import "controls"
import "../js/theme.js" as Theme

// Study materials (attachments) of the case: files the students can open beside the lesson.
PopupWindow {
    id: panel

    // File URLs, in the order they were added.
    property var files: []

    function fileName(url) {
        var text = decodeURIComponent(url.toString());
        return text.substring(text.lastIndexOf("/") + 1);
    }
    function addFiles(urls) {
        var list = files.slice();
        for (var i = 0; i < urls.length; ++i) {
            // Kept readable: the save step turns these into plain paths.
            var url = decodeURIComponent(urls[i].toString());
            if (list.indexOf(url) < 0)
                list.push(url);
        }
        files = list;
    }
    // Paths or file URLs of a stored case's attachments.
    function setFromPaths(data) {
        var list = [];
        if (data) {
            for (var i = 0; i < data.length; ++i) {
                var text = data[i].toString();
                list.push(text.indexOf("file:") === 0 ? text : "file:///" + text.replace(/^\/+/, ""));
            }
        }
        files = list;
    }
    function removeAt(index) {
        var list = files.slice();
        list.splice(index, 1);
        files = list;
    }
    function openAbove(anchor) {
        var p = anchor.mapToGlobal(anchor.width / 2, 0);
        x = Math.max(Screen.virtualX, Math.min(p.x - width / 2, Screen.virtualX + Screen.width - width));
        y = p.y - height - 16;
        show();
        raise();
    }

    heading: "学习资料"
    width: 380
    height: 300

    ListView {
        id: list
        objectName: "materialList"
        x: 16
        width: parent.width - 32
        height: parent.height - 60
        clip: true
        spacing: 4
        model: panel.files
        delegate: Rectangle {
            width: list.width
            height: 36
            radius: 4
            color: "#2e343d"
            Image {
                x: 8
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                source: "../image/material.svg"
                sourceSize: Qt.size(40, 40)
            }
            BarText {
                x: 36
                width: parent.width - 100
                elide: Text.ElideMiddle
                anchors.verticalCenter: parent.verticalCenter
                text: panel.fileName(modelData)
                font.pixelSize: 13
            }
            TextButton {
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: "移除"; height: 24; pixelSize: 12; implicitWidth: 52
                onClicked: panel.removeAt(index)
            }
        }
        BarText {
            visible: list.count === 0
            text: "还没有学习资料"
            color: "#7d8591"
            font.pixelSize: 13
        }
    }
    TextButton {
        objectName: "addMaterialButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        text: "添加资料"
        kind: "primary"
        onClicked: materialDialog.open()
    }
    FileDialog {
        id: materialDialog
        title: "添加学习资料"
        selectMultiple: true
        onAccepted: panel.addFiles(fileUrls)
    }
}
