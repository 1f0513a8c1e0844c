import QtQuick 2.15
import QtQuick.Window 2.15
import VlcPlayer 0.1
import "defines.js" as Defines

// The player of a case. In video mode this window is the full-screen video with its bars; in
// board mode the whiteboard page lies beneath as a window of its own and this one is the control
// bar along the bottom, with the caption bar as a second window at the top. The bars hide
// 3 seconds after the last interaction (not while the message window is open).
Window {
    id: player
    objectName: "RecordPlayerWindow"

    readonly property bool boardMode: typeof RecordPlayerHost !== "undefined" && RecordPlayerHost ? RecordPlayerHost.boardOpend : false
    readonly property bool student: typeof RecordPlayerHost !== "undefined" && RecordPlayerHost ? !RecordPlayerHost.isTeacher : true
    readonly property bool review: typeof RecordPlayerHost !== "undefined" && RecordPlayerHost ? RecordPlayerHost.reviewMode : false
    readonly property bool onlyWatch: typeof RecordPlayerHost !== "undefined" && RecordPlayerHost ? RecordPlayerHost.onlyWatchMode : false
    readonly property bool adventure: typeof RecordPlayerHost !== "undefined" && RecordPlayerHost ? RecordPlayerHost.adventureMode : false

    property var checkpoints: []
    property var passed: ({})
    property string nextId: ""
    property var resourcesModel: []
    property bool barsShown: true
    property string errorText: ""
    property real resumeMs: 0
    // The last seek the scene refused, for the student's message and for tests.
    property real refusedSeekMs: -1
    readonly property var nextPoint: {
        for (var i = 0; i < checkpoints.length; ++i)
            if (checkpoints[i].id === nextId)
                return checkpoints[i];
        return null;
    }

    flags: Qt.FramelessWindowHint | Qt.Window
    color: "#000000"
    x: Screen.virtualX
    y: boardMode ? Screen.virtualY + Screen.height - controlBar.height : Screen.virtualY
    width: Screen.width > 0 ? Screen.width : 1280
    height: boardMode ? controlBar.height : (Screen.height > 0 ? Screen.height : 800)

    // ---- functions the player object calls by name ----

    function putBookmarks(text) {
        var parsed = Defines.parseCheckpoints(String(text), vlcPlayer.length);
        checkpoints = parsed.points;
        if (parsed.error)
            showError("该导学案的关卡信息有误，部分关卡无法显示。");
        recomputeNext();
    }

    function setPassedCheckpoints(text) {
        var object = {};
        try {
            object = JSON.parse(String(text));
        } catch (e) {
            object = {};
        }
        passed = (object && typeof object === "object" && !Array.isArray(object)) ? object : {};
        recomputeNext();
    }

    function passedCheckpoints() {
        return passed;
    }

    function setMessage(text) {
        messageWindow.text = String(text || "");
    }

    function setResumePosition(ms) {
        resumeMs = Number(ms) || 0;
        resumeBanner.visible = !player.review && resumeMs > 3000;
    }

    function appendPassedCheckpoints(pointId, subId) {
        var key = String(pointId) + "#" + subId;
        var copy = {};
        for (var k in passed)
            copy[k] = passed[k];
        copy[key] = true;
        passed = copy;
        var before = nextId;
        recomputeNext();
        var changed = before !== nextId;
        if (!boardMode)
            showVideoWindow();
        if (!changed && adventure && nextPoint !== null)
            openTips(nextPoint);
        return changed;
    }

    function showVideoWindow() {
        player.visible = true;
        player.raise();
    }

    function hidePopWindows() {
        tipsWindow.visible = false;
        resourceWindow.visible = false;
        if (messageWindow.visible)
            messageWindow.close();
    }

    function popupBars(show) {
        barsShown = show;
        if (show)
            hideTimer.restart();
    }

    function pushDownloadResources(list) {
        var model = [];
        for (var i = 0; i < list.length; ++i)
            model.push({name: String(list[i].name), guid: String(list[i].guid), status: "none",
                        progress: 0});
        resourcesModel = model;
    }

    function setResourceDownloadProgress(guid, status, progress) {
        var model = resourcesModel.slice();
        for (var i = 0; i < model.length; ++i) {
            if (model[i].guid === String(guid)) {
                var entry = {name: model[i].name, guid: model[i].guid, status: String(status),
                             progress: progress >= 0 ? progress / 100 : model[i].progress};
                model[i] = entry;
            }
        }
        resourcesModel = model;
    }

    function showError(text) {
        errorText = String(text);
        errorTimer.restart();
    }

    // ---- the scene's own rules ----

    function recomputeNext() {
        var point = adventure && !review ? Defines.nextCheckpoint(checkpoints, passed) : null;
        nextId = point ? point.id : "";
    }

    function openTips(point) {
        tipsWindow.point = point;
        tipsWindow.passed = passed;
        tipsWindow.visible = true;
        tipsWindow.raise();
    }

    // A seek from the slider: free up to the next unfinished checkpoint, refused past it.
    function requestSeek(ms) {
        if (adventure && !review && nextPoint !== null && ms > nextPoint.time) {
            refusedSeekMs = ms;
            showError("请先完成前面的关卡，再往后观看。");
            return false;
        }
        RecordPlayerHost.seek(ms);
        return true;
    }

    // Playing on to the next checkpoint stops there and shows what it asks.
    function checkReached(ms) {
        if (!adventure || review || nextPoint === null || !vlcPlayer.playing)
            return;
        if (ms >= nextPoint.time) {
            RecordPlayerHost.pause();
            openTips(nextPoint);
        }
    }

    function quitPlayer(submit) {
        resourceWindow.visible = false;
        if (messageWindow.visible)
            messageWindow.close();
        tipsWindow.visible = false;
        RecordPlayerHost.savePassedCheckpoint(passed);
        checkpoints = [];
        RecordPlayerHost.quit(submit);
    }

    function openMessage() {
        messageWindow.readOnly = review;
        messageWindow.visible = true;
        messageWindow.raise();
        if (!review)
            RecordPlayerHost.showVirtualKeyboard();
    }

    function interacted() {
        barsShown = true;
        hideTimer.restart();
    }

    onVisibleChanged: {
        if (visible) {
            barsShown = true;
            hideTimer.restart();
        } else {
            // The window's own hide: with the player already hidden, a change of "visible"
            // would wait for the player to show again, and it would end the binding above.
            captionWindow.hide();
            hidePopWindows();
        }
    }

    Timer {
        id: hideTimer
        interval: 3000
        onTriggered: {
            if (!messageWindow.visible && !slider.dragging)
                player.barsShown = false;
        }
    }

    Timer {
        id: errorTimer
        interval: 5000
        onTriggered: player.errorText = ""
    }

    VlcPlayer {
        id: vlcPlayer
        objectName: "vlcPlayer"
        onTimeChanged: player.checkReached(time)
        onLengthChanged: {
            // Checkpoints past the end stop at the end.
            if (length > 0 && player.checkpoints.length > 0) {
                var points = player.checkpoints.slice();
                for (var i = 0; i < points.length; ++i)
                    if (points[i].time > length)
                        points[i].time = length;
                player.checkpoints = points;
            }
        }
    }

    VlcVideoSurface {
        id: surface
        objectName: "videoSurface"
        anchors.fill: parent
        visible: !player.boardMode
        source: vlcPlayer
        MouseArea {
            anchors.fill: parent
            onClicked: player.interacted()
        }
    }

    // In video mode the caption bar slides inside this window.
    Rectangle {
        id: videoCaption
        visible: !player.boardMode
        width: parent.width
        height: 60
        y: player.barsShown ? 0 : -height
        Behavior on y { NumberAnimation { duration: 300 } }
        color: "#AA000000"
        CaptionBar {
            anchors.fill: parent
            showMessage: player.student && !player.onlyWatch
            showFinish: player.student && !player.review && !player.onlyWatch
            showPublish: !player.student && !player.review && !player.onlyWatch
            onMessageClicked: player.openMessage()
            onFinishClicked: player.quitPlayer(true)
            onPublishClicked: player.quitPlayer(true)
            onCloseClicked: player.quitPlayer(false)
        }
    }

    Rectangle {
        id: controlBar
        objectName: "controlBar"
        width: parent.width
        height: 100
        y: player.boardMode ? (player.barsShown ? 0 : height - 8)
                            : (player.barsShown ? player.height - height : player.height)
        Behavior on y { NumberAnimation { duration: 300 } }
        color: "#AA000000"

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: player.interacted()
            onClicked: player.interacted()
        }

        Rectangle {
            id: playButton
            objectName: "playButton"
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            radius: 24
            color: "#17A849"
            Text {
                anchors.centerIn: parent
                text: vlcPlayer.playing ? "❚❚" : "▶"
                color: "#ffffff"
                font.pixelSize: 18
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    player.interacted();
                    if (vlcPlayer.playing)
                        RecordPlayerHost.pause();
                    else if (player.adventure && player.nextPoint !== null
                             && vlcPlayer.time >= player.nextPoint.time)
                        player.openTips(player.nextPoint);
                    else
                        RecordPlayerHost.play();
                }
            }
        }

        BookmarkSlider {
            id: slider
            anchors.left: playButton.right
            anchors.leftMargin: 24
            anchors.right: timeText.left
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            length: vlcPlayer.length
            position: vlcPlayer.time
            points: player.checkpoints
            passed: player.passed
            nextId: player.nextId
            onSeekRequested: {
                player.interacted();
                player.requestSeek(ms);
            }
            onMarkerClicked: player.openTips(point)
        }

        Text {
            id: timeText
            objectName: "timeText"
            anchors.right: attachmentsButton.visible ? attachmentsButton.left : parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: Defines.formatTime(vlcPlayer.time) + "/" + Defines.formatTime(vlcPlayer.length)
            color: "#ffffff"
            font.pixelSize: 16
        }

        Rectangle {
            id: attachmentsButton
            objectName: "attachmentsButton"
            visible: !player.onlyWatch
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            height: 40
            radius: 20
            color: "#33FFFFFF"
            Text {
                anchors.centerIn: parent
                text: "学习资料"
                color: "#ffffff"
                font.pixelSize: 15
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    resourceWindow.visible = !resourceWindow.visible;
                    if (resourceWindow.visible)
                        resourceWindow.raise();
                }
            }
        }
    }

    // In board mode the caption bar is a window of its own over the page.
    Window {
        id: captionWindow
        objectName: "captionWindow"
        flags: Qt.FramelessWindowHint | Qt.Tool | Qt.WindowStaysOnTopHint
        color: "#CC000000"
        x: player.x
        y: Screen.virtualY
        width: player.width
        height: 60
        visible: player.visible && player.boardMode && player.barsShown
        CaptionBar {
            anchors.fill: parent
            showMessage: player.student && !player.onlyWatch
            showFinish: player.student && !player.review && !player.onlyWatch
            showPublish: !player.student && !player.review && !player.onlyWatch
            onMessageClicked: player.openMessage()
            onFinishClicked: player.quitPlayer(true)
            onPublishClicked: player.quitPlayer(true)
            onCloseClicked: player.quitPlayer(false)
        }
    }

    Rectangle {
        id: resumeBanner
        objectName: "resumeBanner"
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: controlBar.top
        anchors.bottomMargin: 16
        width: resumeText.implicitWidth + 160
        height: 44
        radius: 22
        color: "#CC000000"
        Text {
            id: resumeText
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "上次看到 " + Defines.formatTime(player.resumeMs)
            color: "#ffffff"
            font.pixelSize: 15
        }
        Text {
            objectName: "resumeButton"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "继续观看"
            color: "#17A849"
            font.pixelSize: 15
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    resumeBanner.visible = false;
                    player.requestSeek(player.resumeMs);
                }
            }
        }
        Timer {
            running: resumeBanner.visible
            interval: 8000
            onTriggered: resumeBanner.visible = false
        }
    }

    Rectangle {
        objectName: "errorBanner"
        visible: player.errorText !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: player.boardMode ? 4 : 80
        width: errorLabel.implicitWidth + 40
        height: 40
        radius: 20
        color: "#E6FF6600"
        Text {
            id: errorLabel
            objectName: "errorText"
            anchors.centerIn: parent
            text: player.errorText
            color: "#ffffff"
            font.pixelSize: 15
        }
    }

    AnchorTipsWindow {
        id: tipsWindow
        visible: false
        passed: player.passed
        transientParent: player
        onExerciseClicked: RecordPlayerHost.needDoExercise(point)
        onPageClicked: RecordPlayerHost.readBook(bookGuid, page)
        onClosedByUser: {
            if (!(player.adventure && player.nextPoint !== null
                  && vlcPlayer.time >= player.nextPoint.time))
                RecordPlayerHost.play();
        }
    }

    ResourceWindow {
        id: resourceWindow
        visible: false
        transientParent: player
        model: player.resourcesModel
        completeCount: {
            var n = 0;
            for (var i = 0; i < player.resourcesModel.length; ++i)
                if (player.resourcesModel[i].status === "complate")
                    ++n;
            return n;
        }
        onOpenRequested: {
            player.hidePopWindows();
            RecordPlayerHost.openAttachments(guid, name);
        }
    }

    MessageWindow {
        id: messageWindow
        visible: false
        transientParent: player
        onClosedWithText: {
            RecordPlayerHost.saveMessage(text);
            hideTimer.restart();
        }
    }
}
