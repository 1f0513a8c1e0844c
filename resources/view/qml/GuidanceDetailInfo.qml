import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The teacher's statistics of one sent case: five tabs filled by the host view with JSON rows.
// Charts are drawn from the same rows: a teacher reads a bar faster than a column of numbers.
Rectangle {
    id: root
    objectName: "guidanceDetailInfo"

    signal closeClicked()
    signal questionOpen(int index)
    signal play()
    // Play the lesson from a moment (a question's checkpoint), in milliseconds.
    signal playFrom(double positionMs)

    readonly property string fontFamily: "Noto Sans CJK SC"
    readonly property color green: "#16A949"
    readonly property color amber: "#F5A623"
    readonly property color grey: "#B0B6BE"
    readonly property color line: "#E6E9EE"
    readonly property color ink: "#2B3038"
    readonly property color soft: "#7A8290"
    readonly property color accent: "#1E88E5"

    property string caseName: ""
    property string className: ""
    property int studentCount: 0
    property int finishedCount: 0
    property int unfinishedCount: 0
    property string editTime: ""
    property string sendTime: ""
    property int readMode: 0
    property int fullyViewed: 0
    property int partlyViewed: 0
    property int notViewed: 0
    property int questionCount: 0
    property int attachmentCount: 0
    property int attachmentClicks: 0
    property var watchStrip: []
    property int durationSeconds: 0
    property alias currentTab: tabs.currentIndex

    color: "#F4F6F9"

    function setwindowstitle(name) { caseName = name; }
    function setGuidanceSimpleInfo(klass, students, finished, unfinished, edit, send, mode) {
        className = klass; studentCount = students; finishedCount = finished;
        unfinishedCount = unfinished; editTime = edit; sendTime = send; readMode = mode;
    }
    function setGuidanceStaticinfo(full, part, none, questions, students, finished, files, clicks) {
        fullyViewed = full; partlyViewed = part; notViewed = none; questionCount = questions;
        studentCount = students; finishedCount = finished; attachmentCount = files;
        attachmentClicks = clicks;
    }
    function fill(model, rows) {
        model.clear();
        if (!rows || rows.length === undefined)
            return;
        for (var i = 0; i < rows.length; ++i)
            model.append(rows[i]);
    }
    function setGuidanceViewStaticList(rows) { fill(viewModel, rows); }
    function setGuidanceStudentList(rows) { fill(studentModel, rows); }
    function setGuidacnceQuestionStaticList(rows) { fill(questionModel, rows); }
    function setGuidanceFileStaticList(rows) { fill(fileModel, rows); }
    function setGuidanceMessageList(rows) { fill(messageModel, rows); }
    function setUserHead(userId, url) {
        for (var i = 0; i < messageModel.count; ++i) {
            if (messageModel.get(i).userid === userId)
                messageModel.setProperty(i, "imgsource", url);
        }
    }
    function setWatchStrip(counts, seconds) { durationSeconds = seconds; watchStrip = counts; }

    function rateColour(rate) { return rate === 0 ? grey : (rate === 100 ? green : amber); }
    function letter(i) { return String.fromCharCode(65 + i); }

    ListModel { id: viewModel }
    ListModel { id: studentModel }
    ListModel { id: questionModel }
    ListModel { id: fileModel }
    ListModel { id: messageModel }

    // ---- title bar ----
    Rectangle {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 60
        color: "#ffffff"
        Text {
            objectName: "caseTitle"
            anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
            width: parent.width - 320
            elide: Text.ElideRight
            text: root.caseName
            font { family: root.fontFamily; pixelSize: 20; bold: true }
            color: root.ink
        }
        Row {
            anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
            spacing: 12
            Button {
                objectName: "playButton"
                text: "播放导学案"
                font.family: root.fontFamily
                onClicked: root.play()
            }
            Button {
                objectName: "closeButton"
                text: "关闭"
                font.family: root.fontFamily
                onClicked: root.closeClicked()
            }
        }
        Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 1; color: root.line }
    }

    TabBar {
        id: tabs
        objectName: "tabs"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        font { family: root.fontFamily; pixelSize: 15 }
        TabButton { text: "统计概要" }
        TabButton { text: "观看统计" }
        TabButton { text: "试题统计" }
        TabButton { text: "附件统计" }
        TabButton { text: "学生反馈" }
    }

    StackLayout {
        anchors { left: parent.left; right: parent.right; top: tabs.bottom; bottom: parent.bottom; margins: 16 }
        currentIndex: tabs.currentIndex

        // ---- summary ----
        Flickable {
            contentHeight: summaryColumn.height
            clip: true
            Column {
                id: summaryColumn
                width: parent.width
                spacing: 16
                Text {
                    text: "班级：" + root.className + "    发送时间：" + root.sendTime
                          + "    编辑时间：" + root.editTime + "    模式："
                          + (root.readMode === 0 ? "自由观看" : "闯关模式")
                    font { family: root.fontFamily; pixelSize: 14 }
                    color: root.soft
                }
                Row {
                    spacing: 16
                    Repeater {
                        model: [
                            { label: "学生人数", value: root.studentCount },
                            { label: "已观看", value: root.finishedCount },
                            { label: "未观看", value: root.notViewed },
                            { label: "完整观看", value: root.fullyViewed },
                            { label: "部分观看", value: root.partlyViewed },
                            { label: "试题", value: root.questionCount },
                            { label: "已提交", value: root.finishedCount },
                            { label: "附件", value: root.attachmentCount },
                            { label: "附件点击", value: root.attachmentClicks }
                        ]
                        delegate: Rectangle {
                            width: 120; height: 84; radius: 8; color: "#ffffff"
                            border.color: root.line
                            Column {
                                anchors.centerIn: parent
                                spacing: 6
                                Text {
                                    objectName: "summary_" + modelData.label
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: modelData.value
                                    font { family: root.fontFamily; pixelSize: 26; bold: true }
                                    color: root.ink
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: modelData.label
                                    font { family: root.fontFamily; pixelSize: 13 }
                                    color: root.soft
                                }
                            }
                        }
                    }
                }
                // Where in the lesson the class watched, second by second.
                Rectangle {
                    width: parent.width; height: 150; radius: 8; color: "#ffffff"
                    border.color: root.line
                    Text {
                        id: stripTitle
                        x: 16; y: 10
                        text: "全班观看分布（每一秒有多少学生看过）"
                        font { family: root.fontFamily; pixelSize: 14 }
                        color: root.ink
                    }
                    Text {
                        anchors { right: parent.right; rightMargin: 16; top: parent.top; topMargin: 10 }
                        visible: root.watchStrip.length === 0
                        text: "暂无观看记录"
                        font { family: root.fontFamily; pixelSize: 13 }
                        color: root.soft
                    }
                    Canvas {
                        id: strip
                        objectName: "watchStrip"
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; top: stripTitle.bottom; margins: 16 }
                        property var counts: root.watchStrip
                        onCountsChanged: requestPaint()
                        onWidthChanged: requestPaint()
                        onPaint: {
                            var ctx = getContext("2d");
                            ctx.reset();
                            ctx.fillStyle = "#EEF2F7";
                            ctx.fillRect(0, 0, width, height);
                            var n = counts ? counts.length : 0;
                            if (n === 0)
                                return;
                            var most = Math.max(1, root.studentCount);
                            for (var i = 0; i < n; ++i)
                                most = Math.max(most, counts[i]);
                            ctx.fillStyle = root.accent;
                            var step = width / n;
                            for (var s = 0; s < n; ++s) {
                                var h = height * counts[s] / most;
                                ctx.fillRect(s * step, height - h, Math.max(step, 1), h);
                            }
                        }
                    }
                }
            }
        }

        // ---- viewing ----
        ListView {
            id: viewList
            objectName: "viewList"
            clip: true
            model: viewModel
            header: rowHeader
            property var columns: ["学号", "姓名", "观看时长", "总时长", "用时", "完成时间", "观看率"]
            Component {
                id: rowHeader
                Row {
                    height: 40
                    Repeater {
                        model: viewList.columns
                        Text {
                            width: viewList.width / 8 * (index === 6 ? 2 : 1)
                            height: 40
                            verticalAlignment: Text.AlignVCenter
                            text: modelData
                            font { family: root.fontFamily; pixelSize: 14; bold: true }
                            color: root.ink
                        }
                    }
                }
            }
            delegate: Rectangle {
                width: viewList.width; height: 40
                color: index % 2 ? "#ffffff" : "#F9FAFC"
                Row {
                    anchors.fill: parent
                    Repeater {
                        model: [userindex, username, viewtimestr, alltimestr, costtimestr, overtime]
                        Text {
                            width: viewList.width / 8; height: 40
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: modelData
                            font { family: root.fontFamily; pixelSize: 14 }
                            color: root.ink
                        }
                    }
                    Item {
                        width: viewList.width / 4; height: 40
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 60; height: 10; radius: 5; color: "#EEF2F7"
                            Rectangle {
                                width: parent.width * viewrate / 100; height: parent.height
                                radius: 5; color: root.rateColour(viewrate)
                            }
                        }
                        Text {
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            width: 52
                            text: viewrate + "%"
                            font { family: root.fontFamily; pixelSize: 14 }
                            color: root.rateColour(viewrate)
                        }
                    }
                }
            }
        }

        // ---- questions ----
        ListView {
            id: questionList
            objectName: "questionList"
            clip: true
            spacing: 8
            model: questionModel
            delegate: Rectangle {
                width: questionList.width
                height: 96
                radius: 8
                color: "#ffffff"
                border.color: flagged ? root.amber : root.line
                Text {
                    x: 16; y: 10
                    width: parent.width * 0.35
                    elide: Text.ElideRight
                    text: num + ". " + name
                    font { family: root.fontFamily; pixelSize: 15; bold: true }
                    color: root.ink
                }
                Text {
                    x: 16; y: 38
                    text: "作答 " + answercount + "/" + studentcount + "    正确 " + correctcount
                          + " (" + correctrate + ")    错误 " + wrongcount + " (" + wrongrate + ")"
                    font { family: root.fontFamily; pixelSize: 13 }
                    color: root.soft
                }
                // Item analysis: greyed while the class is too small to say much.
                Text {
                    objectName: "analysis" + numindex
                    x: 16; y: 64
                    visible: analysed
                    text: "难度系数 " + facility + "    区分度 " + discrimination + "    n=" + analysisn
                          + (analysisnote !== "" ? "    " + analysisnote : "")
                    font { family: root.fontFamily; pixelSize: 13 }
                    color: greyed ? root.grey : (flagged ? root.amber : root.ink)
                }
                // Option counters as small bars; the correct option is green.
                Row {
                    anchors { left: parent.left; leftMargin: parent.width * 0.4; verticalCenter: parent.verticalCenter }
                    spacing: 10
                    Repeater {
                        model: 9
                        Column {
                            property string count: questionModel.get(numindex) ? questionModel.get(numindex)["answer" + index] : ""
                            visible: count !== ""
                            spacing: 2
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 18
                                height: Math.max(2, 44 * parseInt(count || "0") / Math.max(1, studentcount))
                                color: (correctanswer & (1 << index)) ? root.green : root.grey
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: root.letter(index) + " " + count
                                font { family: root.fontFamily; pixelSize: 12 }
                                color: root.ink
                            }
                        }
                    }
                }
                Row {
                    anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    spacing: 8
                    Button {
                        text: "看讲解"
                        visible: positionms >= 0
                        font.family: root.fontFamily
                        onClicked: root.playFrom(positionms)
                    }
                    Button {
                        objectName: "questionOpen" + numindex
                        text: "作答详情"
                        font.family: root.fontFamily
                        onClicked: root.questionOpen(numindex)
                    }
                }
            }
        }

        // ---- attachments ----
        ListView {
            id: fileList
            objectName: "fileList"
            clip: true
            model: fileModel
            header: Row {
                height: 40
                Repeater {
                    model: ["附件", "点击次数", "最后点击"]
                    Text {
                        width: fileList.width / 3; height: 40
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        font { family: root.fontFamily; pixelSize: 14; bold: true }
                        color: root.ink
                    }
                }
            }
            delegate: Row {
                height: 40
                Repeater {
                    model: [filename, fileccount, filectime]
                    Text {
                        width: fileList.width / 3; height: 40
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        text: modelData
                        font { family: root.fontFamily; pixelSize: 14 }
                        color: root.ink
                    }
                }
            }
        }

        // ---- student feedback ----
        ListView {
            id: messageList
            objectName: "messageList"
            clip: true
            spacing: 10
            model: messageModel
            delegate: Rectangle {
                width: messageList.width
                height: Math.max(72, messageText.implicitHeight + 44)
                radius: 8
                color: "#ffffff"
                border.color: root.line
                Image {
                    x: 12; y: 12; width: 44; height: 44
                    source: imgsource
                    fillMode: Image.PreserveAspectCrop
                }
                Text {
                    x: 68; y: 12
                    text: name + "    " + datetime
                    font { family: root.fontFamily; pixelSize: 13 }
                    color: root.soft
                }
                Text {
                    id: messageText
                    x: 68; y: 34
                    width: parent.width - 84
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText // a student's text is shown as written, never as markup
                    text: msg
                    font { family: root.fontFamily; pixelSize: 15 }
                    color: root.ink
                }
            }
        }
    }
}
