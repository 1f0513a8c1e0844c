import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import "controls"
import "../js/theme.js" as Theme
import "../js/footer.js" as Footer

// What one checkpoint holds, and the insertions made at its time.
PopupWindow {
    id: detail

    property var footer
    property int pointIndex: -1
    readonly property var point: footer && pointIndex >= 0 && pointIndex < footer.points.length
                                 ? footer.points[pointIndex] : null

    function openFor(index, anchor) {
        pointIndex = index;
        remarkField.text = point && point.remark ? point.remark : "";
        var p = anchor.mapToGlobal(anchor.width / 2, 0);
        x = Math.max(Screen.virtualX, Math.min(p.x - width / 2, Screen.virtualX + Screen.width - width));
        bottomEdge = footer.mapToGlobal(0, 0).y - 10;
        show();
        raise();
    }
    onVisibleChanged: if (!visible && pointIndex >= 0) footer.setRemark(pointIndex, remarkField.text)

    // The panel grows upwards as questions and pages are added: it never reaches the footer's
    // slider.
    property real bottomEdge: Screen.virtualY + Screen.height
    y: Math.max(Screen.virtualY, bottomEdge - height)

    heading: point ? "关键点 " + Footer.formatPosition(point.time) : ""
    width: 460
    height: 40 + body.implicitHeight + 18

    TextButton {
        objectName: "removeCheckpointButton"
        parent: detail.panel
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 8
        height: 28
        pixelSize: 13
        kind: "danger"
        text: "删除关键点"
        onClicked: detail.footer.removeCheckpoint(detail.pointIndex)
    }

    Column {
        id: body
        x: 16
        width: parent.width - 32
        spacing: 10

        Row {
            spacing: 8
            TextButton {
                objectName: "insertBankQuestion"
                text: "题库选题"
                height: 32
                pixelSize: 13
                onClicked: detail.footer.insertQuestionFromDBSystem(detail.point.time)
            }
            TextButton {
                objectName: "insertBookQuestion"
                text: "课本习题"
                height: 32
                pixelSize: 13
                onClicked: detail.footer.insertQuestionFromEBook(detail.point.time)
            }
            TextButton {
                objectName: "insertBookPage"
                text: "课本页"
                height: 32
                pixelSize: 13
                onClicked: detail.footer.insertBook(detail.point.time)
            }
        }

        BarText { text: "备注"; color: Theme.subText; font.pixelSize: 13 }
        TextField {
            id: remarkField
            objectName: "remarkField"
            width: parent.width
            height: 34
            placeholderText: "给学生的提示（可不填）"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.text
            placeholderTextColor: "#7d8591"
            background: Rectangle { radius: 4; color: "#262b32"; border.color: Theme.barBorder }
            onEditingFinished: detail.footer.setRemark(detail.pointIndex, text)
        }

        Row {
            spacing: 8
            BarText {
                text: "题目"
                color: Theme.subText
                font.pixelSize: 13
                anchors.verticalCenter: parent.verticalCenter
            }
            TextButton {
                objectName: "previewAllQuestions"
                visible: !!(detail.point && detail.point.questions && detail.point.questions.length > 0)
                text: "预览全部"
                height: 26
                pixelSize: 12
                onClicked: detail.footer.previewQuestions(detail.point.questions)
            }
        }
        ListView {
            id: questionList
            objectName: "questionList"
            width: parent.width
            height: count === 0 ? 20 : Math.min(count, 3) * 48 - 4
            clip: true
            spacing: 4
            model: detail.point && detail.point.questions ? detail.point.questions : []
            delegate: Rectangle {
                width: questionList.width
                height: 44
                radius: 4
                color: "#2e343d"
                Column {
                    x: 10
                    width: parent.width - 130
                    anchors.verticalCenter: parent.verticalCenter
                    BarText {
                        width: parent.width
                        elide: Text.ElideRight
                        text: modelData.questionname || "题目"
                        font.pixelSize: 13
                    }
                    BarText {
                        text: [modelData.subjectname, modelData.gradename].filter(Boolean).join(" · ")
                        color: Theme.subText
                        font.pixelSize: 11
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    TextButton {
                        text: "预览"; height: 26; pixelSize: 12; implicitWidth: 52
                        onClicked: detail.footer.previewQuestions([modelData])
                    }
                    TextButton {
                        text: "移除"; height: 26; pixelSize: 12; implicitWidth: 52
                        onClicked: detail.footer.removeQuestion(detail.pointIndex, modelData.questionguid)
                    }
                }
            }
            BarText {
                visible: questionList.count === 0
                text: "暂无题目"
                color: "#7d8591"
                font.pixelSize: 13
            }
        }

        BarText { text: "课本页"; color: Theme.subText; font.pixelSize: 13 }
        ListView {
            id: bookList
            objectName: "bookList"
            width: parent.width
            height: count === 0 ? 20 : Math.min(count, 3) * 40 - 4
            clip: true
            spacing: 4
            model: detail.point && detail.point.bookpages ? detail.point.bookpages : []
            delegate: Rectangle {
                id: bookRow
                property var book: modelData
                width: bookList.width
                height: 36
                radius: 4
                color: "#2e343d"
                BarText {
                    id: bookName
                    x: 10
                    width: 120
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                    text: bookRow.book.bookname || bookRow.book.name || "课本"
                    font.pixelSize: 13
                }
                Row {
                    anchors.left: bookName.right
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Repeater {
                        model: bookRow.book.bookpage || []
                        Rectangle {
                            width: pageText.implicitWidth + 14
                            height: 24
                            radius: 12
                            color: pageMouse.containsMouse ? Theme.accent : Theme.hoverColor
                            BarText { id: pageText; anchors.centerIn: parent; text: "第" + modelData + "页"; font.pixelSize: 12 }
                            MouseArea {
                                id: pageMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: detail.footer.host.previewBookPage(bookRow.book.bookguid, modelData)
                            }
                        }
                    }
                }
                TextButton {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "移除"; height: 24; pixelSize: 12; implicitWidth: 52
                    onClicked: detail.footer.removeBook(detail.pointIndex, bookRow.book.bookguid)
                }
            }
            BarText {
                visible: bookList.count === 0
                text: "暂无课本页"
                color: "#7d8591"
                font.pixelSize: 13
            }
        }
    }
}
