import QtQuick 2.15
import QtQuick.Window 2.15

// The cover page of a case, full screen: the cover picture, the title, grade and subject, the
// remark and the teacher. Filled through initCoverPage; the close button hides the window and
// says so through closeCoverPreview.
Window {
    id: preview
    objectName: "CoverPagePreview"

    property string coverImgUrl: ""
    property string title: ""
    property string remark: ""
    property string grade: ""
    property string subject: ""
    property string teacher: ""
    property string teacherHeadPicUrl: ""

    // Before a student plays a case the cover page offers to start watching.
    property bool startVisible: false

    signal closeCoverPreview()
    signal startWatching()

    function initCoverPage(coverImgUrl, title, remark, grade, subject, teacher, teacherHeadPicUrl) {
        preview.coverImgUrl = coverImgUrl ? String(coverImgUrl) : "";
        preview.title = title ? String(title) : "";
        preview.remark = remark ? String(remark) : "";
        preview.grade = grade ? String(grade) : "";
        preview.subject = subject ? String(subject) : "";
        preview.teacher = teacher ? String(teacher) : "";
        preview.teacherHeadPicUrl = teacherHeadPicUrl ? String(teacherHeadPicUrl) : "";
    }

    function closePreview() {
        preview.visible = false;
        preview.closeCoverPreview();
    }

    x: Screen.virtualX
    y: Screen.virtualY
    width: Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : 1280
    height: Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : 800
    flags: Qt.FramelessWindowHint | Qt.Window
    color: "#20252b"

    Item {
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: preview.closePreview()
    }

    Rectangle {
        id: card
        objectName: "coverCard"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 900)
        height: Math.min(parent.height - 80, cover.height + details.implicitHeight + 64)
        radius: 8
        color: "#ffffff"
        clip: true

        Image {
            id: cover
            objectName: "coverImage"
            width: parent.width
            height: Math.round(width * 9 / 16)
            source: preview.coverImgUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: false
            Rectangle {
                anchors.fill: parent
                visible: cover.status !== Image.Ready
                color: "#16A949"
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: titleText.implicitHeight + 40
                color: "#99000000"
                Text {
                    id: titleText
                    objectName: "coverTitle"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 28
                    anchors.verticalCenter: parent.verticalCenter
                    text: preview.title
                    color: "#ffffff"
                    font.pixelSize: 30
                    font.bold: true
                    elide: Text.ElideRight
                }
            }
        }

        Column {
            id: details
            anchors.top: cover.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 28
            anchors.topMargin: 24
            spacing: 16

            Row {
                spacing: 10
                Repeater {
                    model: [preview.grade, preview.subject].filter(function(t) { return t !== ""; })
                    delegate: Rectangle {
                        width: tag.implicitWidth + 24
                        height: 28
                        radius: 14
                        color: "#e3f5e8"
                        Text {
                            id: tag
                            anchors.centerIn: parent
                            text: modelData
                            color: "#16A949"
                            font.pixelSize: 14
                        }
                    }
                }
            }

            Text {
                objectName: "coverRemark"
                width: parent.width
                text: preview.remark
                visible: text !== ""
                color: "#555555"
                font.pixelSize: 16
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
            }

            Row {
                spacing: 12
                Item {
                    width: 48
                    height: 48
                    Image {
                        id: head
                        objectName: "teacherHead"
                        anchors.fill: parent
                        source: preview.teacherHeadPicUrl
                        fillMode: Image.PreserveAspectCrop
                        visible: status === Image.Ready
                    }
                    // No picture (or one that cannot be read): the teacher's initial.
                    Rectangle {
                        anchors.fill: parent
                        radius: 24
                        visible: head.status !== Image.Ready
                        color: "#9aa5b1"
                        Text {
                            anchors.centerIn: parent
                            text: preview.teacher !== "" ? preview.teacher.charAt(0) : "?"
                            color: "#ffffff"
                            font.pixelSize: 20
                        }
                    }
                }
                Text {
                    objectName: "coverTeacher"
                    anchors.verticalCenter: parent.verticalCenter
                    text: preview.teacher
                    color: "#333333"
                    font.pixelSize: 16
                }
            }
        }
    }

    Rectangle {
        objectName: "startButton"
        visible: preview.startVisible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: card.bottom
        anchors.topMargin: -28
        width: 200
        height: 52
        radius: 26
        color: startMouse.containsMouse ? "#1BBE54" : "#16A949"
        Text {
            anchors.centerIn: parent
            text: "开始观看"
            color: "#ffffff"
            font.pixelSize: 20
        }
        MouseArea {
            id: startMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                preview.visible = false;
                preview.startWatching();
            }
        }
    }

    Rectangle {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 24
        width: 44
        height: 44
        radius: 22
        color: closeMouse.containsMouse ? "#4a525c" : "#353b45"
        Text {
            anchors.centerIn: parent
            text: "✕"
            color: "#ffffff"
            font.pixelSize: 20
        }
        MouseArea {
            id: closeMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: preview.closePreview()
        }
    }
}
