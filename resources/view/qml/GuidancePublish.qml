import QtQuick 2.15
import "control"

// The publish panel over the save form: which classes get the case, and how they may watch it
// (free viewing, or level mode with its checkpoints).
Rectangle {
    id: panel
    objectName: "publishPanel"

    property var classesModel: []
    property var selected: []
    property int mode: 0 // 0 "自主观看", 1 "通关模式"
    signal publish(var classIds, int type)
    signal closed()

    function reset() {
        mode = 0;
        selected = classesModel.length === 1 ? [classesModel[0].class_id] : [];
    }
    function isSelected(id) {
        return selected.indexOf(id) !== -1;
    }
    function toggle(id) {
        var list = selected.slice();
        var at = list.indexOf(id);
        if (at === -1)
            list.push(id);
        else
            list.splice(at, 1);
        selected = list;
    }

    color: "#99000000"
    onClassesModelChanged: {
        // Keep only classes still offered.
        var ids = [];
        for (var i = 0; i < classesModel.length; ++i)
            if (isSelected(classesModel[i].class_id))
                ids.push(classesModel[i].class_id);
        selected = ids;
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    Rectangle {
        width: 600
        height: 440
        radius: 8
        anchors.centerIn: parent
        color: "#ffffff"
        clip: true

        Rectangle {
            width: parent.width
            height: 60
            color: "#16A949"
            Text {
                text: "发布导学案"
                color: "#ffffff"
                font.family: "Noto Sans CJK SC"
                font.pixelSize: 20
                anchors.verticalCenter: parent.verticalCenter
                x: 24
            }
            Text {
                objectName: "publishClose"
                text: "×"
                color: "#ffffff"
                font.pixelSize: 30
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 20
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: panel.closed()
                }
            }
        }

        Column {
            x: 28
            y: 80
            width: parent.width - 56
            spacing: 12

            Text {
                text: "选择分发班级"
                color: "#333333"
                font.family: "Noto Sans CJK SC"
                font.pixelSize: 16
                font.bold: true
            }
            Flow {
                width: parent.width
                spacing: 10
                Repeater {
                    model: panel.classesModel
                    delegate: Rectangle {
                        readonly property int classId: modelData.class_id
                        readonly property bool checked: panel.isSelected(classId)
                        objectName: "publishClass_" + classId
                        width: classText.implicitWidth + 48
                        height: 40
                        radius: 4
                        color: checked ? "#e8f6ec" : "#ffffff"
                        border.color: checked ? "#16A949" : "#cccccc"
                        Rectangle {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            radius: 3
                            border.color: parent.checked ? "#16A949" : "#aaaaaa"
                            color: parent.checked ? "#16A949" : "#ffffff"
                            Text {
                                anchors.centerIn: parent
                                visible: parent.parent.checked
                                text: "✓"
                                color: "#ffffff"
                                font.pixelSize: 12
                            }
                        }
                        Text {
                            id: classText
                            x: 34
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.class_name
                            color: "#333333"
                            font.family: "Noto Sans CJK SC"
                            font.pixelSize: 15
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: panel.toggle(parent.classId)
                        }
                    }
                }
            }
            Text {
                visible: panel.classesModel.length === 0
                text: "没有可分发的班级"
                color: "#999999"
                font.family: "Noto Sans CJK SC"
                font.pixelSize: 14
            }
            Item {
                width: 1
                height: 8
            }
            Text {
                text: "选择分发模式"
                color: "#333333"
                font.family: "Noto Sans CJK SC"
                font.pixelSize: 16
                font.bold: true
            }
            Row {
                spacing: 24
                Repeater {
                    model: [{"text": "自主观看", "type": 0, "name": "publishModeFree"},
                            {"text": "通关模式", "type": 1, "name": "publishModeLevel"}]
                    delegate: Item {
                        objectName: modelData.name
                        width: modeRow.width
                        height: modeRow.height
                        Row {
                            id: modeRow
                            spacing: 8
                            Rectangle {
                                width: 18
                                height: 18
                                radius: 9
                                border.color: panel.mode === modelData.type ? "#16A949" : "#aaaaaa"
                                border.width: 2
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: "#16A949"
                                    visible: panel.mode === modelData.type
                                }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.text
                                color: "#333333"
                                font.family: "Noto Sans CJK SC"
                                font.pixelSize: 15
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: panel.mode = modelData.type
                        }
                    }
                }
            }
        }

        Row {
            spacing: 16
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 24
            SaveButton {
                objectName: "publishCancel"
                text: "取消"
                plain: true
                onClicked: panel.closed()
            }
            SaveButton {
                objectName: "publishConfirm"
                text: "发布"
                onClicked: panel.publish(panel.selected.slice(), panel.mode)
            }
        }
    }
}
