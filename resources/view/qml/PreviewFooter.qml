import QtQuick 2.15
import QtQuick.Window 2.15
import "controls"
import "../js/theme.js" as Theme
import "../js/footer.js" as Footer

// The footer while previewing: the player's controls, the checkpoints on the time line and what
// each checkpoint holds (remark, textbook pages, questions).
Rectangle {
    id: footer

    signal play()
    signal pause()
    signal seek(int ms)
    signal insertQuestionFromDBSystem(int ms)
    signal insertQuestionFromEBook(int ms)
    signal insertBook(int ms)
    signal continueRecord(int ms)
    // Asks the scene for its study-material panel.
    signal studyMaterialsRequested(var anchor)

    // The controller that answers the footer's requests (uuids, question files, previews): the
    // recording window's footer controller, or whichever view embeds this footer.
    property var host: typeof FooterHost !== "undefined" ? FooterHost : null
    // The checkpoint list ("auxdata"), kept in time order.
    property var points: []
    property int selectedIndex: -1
    // Lesson length in ms; 0 while unknown.
    property int duration: 0
    // Slider position in ms.
    property int position: 0
    property bool localPlaying: false
    property int materialCount: 0
    // A video item of the scene that embeds the footer (the video-mark window): when set, the
    // footer shows and drives that video instead of loading the lesson player of its own.
    property var videoPlayer: null
    // What the video-mark window found beside the teacher's video; its "auxdata" (a checkpoint
    // list) presets the marks.
    property var userAnchor: null

    readonly property var player: videoPlayer ? videoPlayer : (videoLoader.item ? videoLoader.item.player : null)
    readonly property bool hasPlayer: player !== null
    readonly property bool playing: player ? player.playing : localPlaying
    readonly property int playerLength: player ? player.length : 0
    readonly property int playerTime: player ? player.time : 0

    onPlayerLengthChanged: if (playerLength > 0) setDuration(playerLength)
    onPlayerTimeChanged: if (!slider.dragging) position = playerTime

    function setDuration(ms) {
        duration = ms;
        var kept = Footer.withinDuration(points, ms);
        if (kept.length !== points.length) {
            closeFloatWindows();
            selectedIndex = -1;
            points = kept;
        }
        if (position > ms && ms > 0)
            position = ms;
    }
    function getDuration() {
        return duration;
    }
    function getAuxData() {
        return Footer.copy(points).map(Footer.normalize);
    }
    function setAuxData(array) {
        var list = Footer.copy(toArray(array));
        list.sort(function (a, b) { return a.time - b.time; });
        closeFloatWindows();
        selectedIndex = -1;
        points = Footer.withinDuration(list, duration);
    }
    function setUserAnchor(object) {
        userAnchor = object;
        if (object && object.auxdata !== undefined)
            setAuxData(object.auxdata);
    }
    function getQuestionGuids() {
        return Footer.questionGuids(points);
    }
    function onContinueRecordPrompt() {
        closeFloatWindows();
        continuePrompt.ask(duration, position);
    }
    function onQuestionsDetailGetDone(time, data) {
        var questions = toArray(data);
        if (questions.length === 0)
            return;
        var index = pointAt(time);
        if (index < 0)
            return;
        var list = Footer.copy(points);
        Footer.mergeQuestions(list[index], questions);
        points = list;
    }
    function onBookpagesDetailGetDone(time, data) {
        var books = toArray(data);
        if (books.length === 0)
            return;
        var index = pointAt(time);
        if (index < 0)
            return;
        var list = Footer.copy(points);
        Footer.mergeBooks(list[index], books);
        points = list;
    }

    // Delivered lists come as script arrays, JSON texts or Qt lists.
    function toArray(data) {
        if (data === undefined || data === null)
            return [];
        if (typeof data === "string") {
            try {
                data = JSON.parse(data);
            } catch (e) {
                return [];
            }
        }
        if (Array.isArray(data))
            return data;
        var list = [];
        if (data.length !== undefined) {
            for (var i = 0; i < data.length; ++i)
                list.push(data[i]);
        }
        return list;
    }
    // The checkpoint at `time`, made when there is none yet (an answer may come for a time whose
    // checkpoint the teacher has not made by hand). -1 for a time past the lesson end.
    function pointAt(time) {
        var index = Footer.indexAt(points, time);
        if (index >= 0)
            return index;
        if (time < 0 || (duration > 0 && time > duration))
            return -1;
        var list = points.slice();
        index = Footer.insertionIndex(list, time);
        list.splice(index, 0, { "time": time, "id": host.createUuid(), "type": 0 });
        if (selectedIndex >= index)
            selectedIndex += 1;
        points = list;
        return index;
    }
    function addCheckpoint() {
        var index = pointAt(position);
        if (index >= 0)
            selectCheckpoint(index);
        return index;
    }
    function selectCheckpoint(index) {
        selectedIndex = index;
        if (index < 0)
            return;
        cards.positionViewAtIndex(index, ListView.Contain);
        var card = cards.itemAtIndex(index);
        detail.openFor(index, card ? card : cards);
    }
    function removeCheckpoint(index) {
        var questions = points[index].questions || [];
        for (var i = 0; i < questions.length; ++i)
            host.removeQuestionByGuid(questions[i].questionguid);
        var list = points.slice();
        list.splice(index, 1);
        detail.close();
        selectedIndex = -1;
        points = list;
    }
    function removeQuestion(index, guid) {
        var list = Footer.copy(points);
        list[index].questions = (list[index].questions || []).filter(function (q) {
            return q.questionguid !== guid;
        });
        Footer.normalize(list[index]);
        host.removeQuestionByGuid(guid);
        points = list;
    }
    function removeBook(index, bookguid) {
        var list = Footer.copy(points);
        list[index].bookpages = (list[index].bookpages || []).filter(function (b) {
            return b.bookguid !== bookguid;
        });
        Footer.normalize(list[index]);
        points = list;
    }
    function setRemark(index, text) {
        if (index < 0 || index >= points.length || (points[index].remark || "") === text)
            return;
        var list = Footer.copy(points);
        list[index].remark = text;
        if (text !== "")
            list[index].type |= Footer.TypeRemark;
        else
            list[index].type &= ~Footer.TypeRemark;
        points = list;
    }
    // Questions must be on disk before the question bank can show them.
    function previewQuestions(questions) {
        var ids = [];
        var files = [];
        for (var i = 0; i < questions.length; ++i) {
            ids.push(questions[i].questionguid);
            if (questions[i].fileguid)
                files.push(questions[i].fileguid);
        }
        if (ids.length === 0)
            return;
        if (files.length === 0 || host.isQuestionsDownloaded(files)) {
            host.previewQuestions(ids);
        } else {
            progress.showText("正在下载题目...");
            host.downloadQuestions(files, ids);
        }
    }
    function togglePlay() {
        if (playing) {
            localPlaying = false;
            pause();
        } else {
            localPlaying = true;
            play();
        }
    }
    function seekTo(ms) {
        position = Math.max(0, Math.min(ms, duration));
        seek(position);
    }
    // A continuation from 0 would throw the whole lesson away; the recording window refuses it,
    // so the footer keeps its lesson and look too.
    function continueFromCurrent() {
        var ms = position;
        if (ms <= 0)
            return;
        setDuration(ms);
        continueRecord(ms);
    }
    function continueFromEnd() {
        if (duration <= 0)
            return;
        if (position < duration)
            seekTo(duration);
        continueRecord(duration);
    }
    function closeFloatWindows() {
        detail.close();
    }
    function hideProgressbarWin() {
        progress.close();
    }
    function reset() {
        closeFloatWindows();
        continuePrompt.close();
        progress.close();
        points = [];
        userAnchor = null;
        selectedIndex = -1;
        duration = 0;
        position = 0;
        localPlaying = false;
    }

    color: Theme.barColor
    border.color: Theme.barBorder

    Loader {
        id: videoLoader
        objectName: "videoLoader"
        source: "PreviewVideo.qml"
        active: footer.videoPlayer === null
        width: 0
        height: 0
    }

    // Time line with the checkpoints on it.
    Item {
        id: timeline
        x: 24
        y: 8
        width: parent.width - 48
        height: 40

        BarText {
            id: positionText
            objectName: "positionText"
            text: Footer.formatPosition(footer.position)
            font.family: "DejaVu Sans Mono"
            y: 29 - height / 2
        }
        BarText {
            id: durationText
            objectName: "durationText"
            text: Footer.formatDuration(footer.duration)
            font.family: "DejaVu Sans Mono"
            anchors.right: parent.right
            y: 29 - height / 2
        }
        Item {
            id: slider
            objectName: "slider"
            property bool dragging: sliderMouse.pressed
            anchors.left: positionText.right
            anchors.right: durationText.left
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            height: parent.height
            function xOf(ms) { return footer.duration > 0 ? width * ms / footer.duration : 0; }
            function msOf(px) { return footer.duration > 0 ? Math.round(Math.max(0, Math.min(1, px / width)) * footer.duration) : 0; }

            Rectangle {
                id: track
                y: 26
                width: parent.width
                height: 6
                radius: 3
                color: "#4a515c"
                Rectangle {
                    width: slider.xOf(footer.position)
                    height: parent.height
                    radius: 3
                    color: Theme.accent
                }
            }
            Repeater {
                model: footer.points
                Image {
                    objectName: "marker" + index
                    source: "../image/tag_" + Footer.tagName(modelData.type) + ".svg"
                    sourceSize: Qt.size(36, 36)
                    width: 18
                    height: 18
                    x: slider.xOf(modelData.time) - width / 2
                    y: 2
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            footer.seekTo(modelData.time);
                            footer.selectCheckpoint(index);
                        }
                    }
                }
            }
            Rectangle {
                width: 16
                height: 16
                radius: 8
                color: "#ffffff"
                border.color: Theme.accent
                border.width: 3
                x: slider.xOf(footer.position) - 8
                anchors.verticalCenter: track.verticalCenter
            }
            MouseArea {
                id: sliderMouse
                objectName: "sliderTrack"
                anchors.fill: track
                anchors.topMargin: -8
                anchors.bottomMargin: -8
                onPositionChanged: if (pressed) footer.position = slider.msOf(mouse.x)
                onReleased: footer.seekTo(slider.msOf(mouse.x))
            }
        }
    }

    // Controls.
    Row {
        id: controls
        x: 24
        y: 52
        spacing: 12
        IconButton {
            objectName: "playButton"
            icon: footer.playing ? "../image/pause.svg" : "../image/play.svg"
            iconSize: 24
            onClicked: footer.togglePlay()
        }
        TextButton {
            objectName: "addCheckpointButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "插关键点"
            kind: "primary"
            enabled: footer.duration > 0
            onClicked: footer.addCheckpoint()
        }
        TextButton {
            id: materialButton
            objectName: "materialButton"
            anchors.verticalCenter: parent.verticalCenter
            text: footer.materialCount > 0 ? "学习资料（" + footer.materialCount + "）" : "学习资料"
            onClicked: footer.studyMaterialsRequested(materialButton)
        }
    }
    BarText {
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: controls.verticalCenter
        color: Theme.subText
        text: footer.points.length > 0 ? "关键点 " + footer.points.length + " 个" : ""
    }

    // Checkpoint cards.
    ListView {
        id: cards
        objectName: "checkpointList"
        x: 24
        y: 104
        width: parent.width - 48
        height: 76
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        model: footer.points
        delegate: Rectangle {
            width: 230
            height: 76
            radius: Theme.radius
            color: index === footer.selectedIndex ? "#2f4a66" : (cardMouse.containsMouse ? Theme.hoverColor : "#343a44")
            border.color: index === footer.selectedIndex ? Theme.accent : Theme.barBorder
            Image {
                source: "../image/tag_" + Footer.tagName(modelData.type) + ".svg"
                sourceSize: Qt.size(64, 64)
                width: 32
                height: 32
                x: 12
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                x: 56
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                BarText {
                    text: "关键点 " + Footer.formatPosition(modelData.time)
                    font.pixelSize: 15
                }
                BarText {
                    width: 160
                    elide: Text.ElideRight
                    text: Footer.summary(modelData)
                    color: Theme.subText
                    font.pixelSize: 13
                }
            }
            MouseArea {
                id: cardMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: {
                    footer.seekTo(modelData.time);
                    footer.selectCheckpoint(index);
                }
            }
        }
    }
    BarText {
        visible: footer.points.length === 0
        anchors.horizontalCenter: cards.horizontalCenter
        anchors.verticalCenter: cards.verticalCenter
        color: Theme.subText
        text: "拖动进度到需要的时刻，点击“插关键点”添加题目、课本页或备注"
    }

    CheckpointDetail {
        id: detail
        objectName: "checkpointDetail"
        footer: footer
    }
    ContinueRecordMsgBox {
        id: continuePrompt
        objectName: "continuePrompt"
        onFromCurrent: footer.continueFromCurrent()
        onFromEnd: footer.continueFromEnd()
    }
    ProgressWindow {
        id: progress
        objectName: "questionProgress"
    }
}
