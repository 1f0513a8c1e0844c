import QtQuick 2.15
import QtQuick.Controls 2.15

// The class list of the answer browser: one tile per student, coloured by how much of the lesson
// he watched (grey nothing, green all, amber part).
Item {
    id: root
    objectName: "personListView"

    signal personClicked(int id)
    signal closeClicked()

    readonly property string fontFamily: "Noto Sans CJK SC"
    property alias personCount: persons.count

    function setperlistviewdata(rows) {
        personModel.clear();
        for (var i = 0; i < rows.length; ++i)
            personModel.append(rows[i]);
    }
    function rateColour(rate) {
        if (rate === 0)
            return "#B8BDC6";
        return rate === 100 ? "#16A949" : "#F5A623";
    }

    ListModel { id: personModel }

    implicitWidth: 720
    implicitHeight: 520

    Rectangle {
        id: panel
        objectName: "personPanel"
        anchors.fill: parent
        color: "#ffffff"
        border.color: "#D5D9E0"

        Text {
            id: title
            anchors { left: parent.left; leftMargin: 24; top: parent.top; topMargin: 18 }
            text: "学生列表"
            font { family: root.fontFamily; pixelSize: 18; bold: true }
            color: "#2B3038"
        }
        Row {
            anchors { right: closeButton.left; rightMargin: 16; verticalCenter: title.verticalCenter }
            spacing: 12
            Repeater {
                model: [{ label: "未观看", rate: 0 }, { label: "部分观看", rate: 50 },
                        { label: "全部观看", rate: 100 }]
                Row {
                    spacing: 4
                    Rectangle { width: 12; height: 12; radius: 6; anchors.verticalCenter: parent.verticalCenter
                                color: root.rateColour(modelData.rate) }
                    Text { text: modelData.label; font { family: root.fontFamily; pixelSize: 12 }
                           color: "#6B7280" }
                }
            }
        }
        Button {
            id: closeButton
            objectName: "closeButton"
            anchors { right: parent.right; rightMargin: 16; verticalCenter: title.verticalCenter }
            text: "关闭"
            font.family: root.fontFamily
            onClicked: root.closeClicked()
        }

        Text {
            anchors.centerIn: parent
            visible: persons.count === 0
            text: "班级里还没有学生"
            font { family: root.fontFamily; pixelSize: 16 }
            color: "#6B7280"
        }

        GridView {
            id: persons
            objectName: "personList"
            anchors { left: parent.left; right: parent.right; top: title.bottom; bottom: parent.bottom
                      margins: 20 }
            clip: true
            cellWidth: 132; cellHeight: 64
            model: personModel
            delegate: Rectangle {
                objectName: "person" + index
                width: persons.cellWidth - 10; height: persons.cellHeight - 10
                radius: 6
                color: root.rateColour(model.viewrate)
                Column {
                    anchors.centerIn: parent
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: userindex
                        font { family: root.fontFamily; pixelSize: 12 }
                        color: "#ffffff"
                    }
                    Text {
                        width: persons.cellWidth - 20
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: username
                        font { family: root.fontFamily; pixelSize: 15; bold: true }
                        color: "#ffffff"
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.personClicked(model.id)
                }
            }
        }
    }
}
