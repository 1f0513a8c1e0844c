import QtQuick 2.15
import QtQuick.Window 2.15
import "controls"
import "../js/theme.js" as Theme
import "../js/footer.js" as Footer

// The footer while recording: record button, time, pages and background.
Rectangle {
    id: footer

    signal start()
    signal pause()
    signal prior()
    signal next()
    signal append()
    signal remove()
    signal preview()
    signal gotoPage(int index)
    signal backgroundChanged(int value)
    signal showPagesThumbnail()

    property bool recording: false
    property bool started: false
    property int currentIndex: -1
    property int totalCount: 0
    property string timeText: "00:00"
    // The voice level while recording, 0-100; `silent` when the lesson records silence.
    property int voiceLevel: 0
    property bool silent: false
    property bool startedBefore: false
    readonly property string pageText: totalCount === 0 && currentIndex < 0
                                       ? "0 / 0" : Footer.pageLabel(currentIndex, totalCount)

    function onPagesChanged(current, total) {
        currentIndex = current;
        totalCount = total;
    }
    function setDuration(ms) {
        timeText = Footer.formatDuration(ms);
    }
    function setVoiceLevel(level) {
        voiceLevel = Math.max(0, Math.min(100, level));
    }
    function setSilent(value) {
        silent = value;
    }
    // The window started recording, or refused to start it: the button shows which.
    function setRecording(value) {
        recording = value;
        if (value) {
            started = true;
        } else {
            voiceLevel = 0;
            started = startedBefore;
        }
    }
    function setPagesThumbnail(list, current) {
        thumbnails.open(list, current);
    }
    function toggleRecord() {
        recording = !recording;
        if (recording) {
            startedBefore = started;
            started = true;
            start();
        } else {
            pause();
        }
    }
    // A continuation records at once: the footer shows it without asking the recorder again.
    function showRecordingLook() {
        recording = true;
        started = true;
    }
    function closeFloatWindows() {
        backgroundPicker.close();
        pageChooser.close();
        removeTip.close();
    }
    function reset() {
        closeFloatWindows();
        thumbnails.close();
        recording = false;
        started = false;
        voiceLevel = 0;
        silent = false;
        currentIndex = -1;
        totalCount = 0;
        timeText = "00:00";
    }
    function requestRemove() {
        closeFloatWindows();
        if (totalCount < 2)
            removeTip.tell("最后一页不能删除");
        else
            removeTip.ask("确定要删除当前页吗？");
    }
    function popUp(popup, anchor) {
        var wasVisible = popup.visible;
        closeFloatWindows();
        if (wasVisible)
            return;
        var p = anchor.mapToGlobal(anchor.width / 2, 0);
        popup.x = Math.max(Screen.virtualX, Math.min(p.x - popup.width / 2,
                                                    Screen.virtualX + Screen.width - popup.width));
        // Above the whole footer, never over its edge.
        popup.y = footer.mapToGlobal(0, 0).y - popup.height - 10;
        popup.show();
        popup.raise();
    }

    color: Theme.barColor
    border.color: Theme.barBorder

    Row {
        id: left
        spacing: 12
        x: 24
        anchors.verticalCenter: parent.verticalCenter

        Item {
            objectName: "recordButton"
            width: 44
            height: 44
            Image {
                id: recordIcon
                anchors.fill: parent
                sourceSize: Qt.size(88, 88)
                // While recording the button offers to pause.
                source: footer.recording ? "../image/recording.svg" : "../image/record.svg"
                SequentialAnimation on opacity {
                    running: footer.recording
                    loops: Animation.Infinite
                    onRunningChanged: if (!running) recordIcon.opacity = 1
                    NumberAnimation { from: 1; to: 0.5; duration: 1000 }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: footer.toggleRecord()
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            BarText {
                objectName: "timeLabel"
                text: footer.timeText
                font.pixelSize: 20
                font.family: "DejaVu Sans Mono"
            }
            BarText {
                objectName: "stateLabel"
                text: footer.recording ? (footer.silent ? "正在录制（静音）" : "正在录制")
                                       : (footer.started ? "已暂停" : "点击开始录制")
                color: footer.recording ? "#ff7b72" : Theme.subText
                font.pixelSize: 12
            }
        }
        // The live voice level: ten segments that light up with the voice.
        Row {
            objectName: "voiceLevel"
            visible: footer.started
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: 10
                Rectangle {
                    width: 4
                    height: 8 + index * 2
                    radius: 1
                    anchors.bottom: parent.bottom
                    color: footer.recording && !footer.silent && footer.voiceLevel > index * 10
                           ? (index < 7 ? "#4caf50" : (index < 9 ? "#ffc107" : "#f04134"))
                           : Theme.hoverColor
                }
            }
        }
        TextButton {
            objectName: "previewButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: footer.started
            text: "预览"
            onClicked: {
                footer.closeFloatWindows();
                footer.recording = false;
                footer.preview();
            }
        }
    }

    Row {
        spacing: 6
        anchors.centerIn: parent
        IconButton {
            objectName: "priorButton"
            icon: "../image/prior.svg"
            iconSize: 22
            onClicked: { footer.closeFloatWindows(); footer.prior(); }
        }
        Rectangle {
            id: pageBox
            objectName: "pageBox"
            width: 96
            height: 36
            radius: 18
            anchors.verticalCenter: parent.verticalCenter
            color: pageMouse.containsMouse ? Theme.hoverColor : "#232830"
            BarText {
                objectName: "pageLabel"
                anchors.centerIn: parent
                text: footer.pageText
            }
            MouseArea {
                id: pageMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: footer.popUp(pageChooser, pageBox)
            }
        }
        IconButton {
            objectName: "nextButton"
            icon: "../image/next.svg"
            iconSize: 22
            onClicked: { footer.closeFloatWindows(); footer.next(); }
        }
        Item { width: 12; height: 1 }
        IconButton {
            objectName: "appendButton"
            icon: "../image/addpage.svg"
            iconSize: 24
            onClicked: { footer.closeFloatWindows(); footer.append(); }
        }
        IconButton {
            id: removeButton
            objectName: "removeButton"
            icon: "../image/removepage.svg"
            iconSize: 24
            onClicked: footer.requestRemove()
        }
        IconButton {
            objectName: "thumbnailButton"
            icon: "../image/thumbnails.svg"
            iconSize: 24
            onClicked: { footer.closeFloatWindows(); footer.showPagesThumbnail(); }
        }
    }

    TextButton {
        id: backgroundButton
        objectName: "backgroundButton"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        text: "背景设置"
        onClicked: footer.popUp(backgroundPicker, backgroundButton)
    }

    BackgroundPicker {
        id: backgroundPicker
        objectName: "backgroundPicker"
        onChosen: footer.backgroundChanged(value)
    }

    PopupWindow {
        id: pageChooser
        objectName: "pageChooser"
        heading: "跳转到"
        width: 200
        height: Math.min(360, 52 + footer.totalCount * 40)
        ListView {
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            model: footer.totalCount
            delegate: Rectangle {
                width: ListView.view.width
                height: 38
                radius: 4
                color: index === footer.currentIndex ? Theme.checkedColor
                                                     : (chooserMouse.containsMouse ? Theme.hoverColor : "transparent")
                BarText {
                    anchors.centerIn: parent
                    text: "第 " + (index + 1) + " 页"
                }
                MouseArea {
                    id: chooserMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        pageChooser.close();
                        footer.gotoPage(index);
                    }
                }
            }
        }
    }

    // The page removal tip: a confirmation, or a plain note when only one page is left.
    PopupWindow {
        id: removeTip
        objectName: "removeTip"
        property bool confirming: true
        function ask(message) { confirming = true; tipText.text = message; footer.popUp(removeTip, removeButton); }
        function tell(message) { confirming = false; tipText.text = message; footer.popUp(removeTip, removeButton); }
        width: 240
        height: 110
        BarText {
            id: tipText
            anchors.horizontalCenter: parent.horizontalCenter
            y: 18
        }
        Row {
            spacing: 12
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            TextButton {
                objectName: "removeOk"
                text: removeTip.confirming ? "删除" : "知道了"
                kind: removeTip.confirming ? "danger" : "plain"
                onClicked: {
                    removeTip.close();
                    if (removeTip.confirming)
                        footer.remove();
                }
            }
            TextButton {
                visible: removeTip.confirming
                text: "取消"
                onClicked: removeTip.close()
            }
        }
    }

    ThumbnailView {
        id: thumbnails
        objectName: "thumbnailView"
    }
}
