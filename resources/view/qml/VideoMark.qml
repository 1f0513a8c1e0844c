import QtQuick 2.15
import QtQuick.Window 2.15
import VlcPlayer 0.1
import "controls"
import "../js/theme.js" as Theme

// The window in which a teacher marks a video of their own: the video above, the playback footer
// with the marks (questions, textbook pages, remarks) below, study materials beside it.
Window {
    id: root

    signal closeVideoMark()
    signal doneMark()

    // The chosen video as a file URL.
    property string videoUrl: ""

    function setVideoUrl(url) {
        materials.close();
        materials.files = [];
        root.videoUrl = url.toString();
        vlcPlayer.mrl = url;
        vlcPlayer.play();
    }
    function setVideoAndBookmark(url, bookmark) {
        footer.reset();
        footer.setAuxData(bookmark);
        root.videoUrl = url.toString();
        vlcPlayer.mrl = url;
        vlcPlayer.play();
    }
    function setUserAnchor(object) {
        footer.setUserAnchor(object);
    }
    function setStudyMaterials(data) {
        materials.setFromPaths(data);
    }
    function getStudyMaterials() {
        return materials.files.slice();
    }
    function hideProgressbarWin() {
        footer.hideProgressbarWin();
    }
    function getVideoPath() {
        return root.videoUrl;
    }
    // A fresh start: no marks, no materials, no video.
    function resetMarks() {
        vlcPlayer.stop();
        // Dropped, so that the same video chosen again loads (and reports its length) afresh.
        vlcPlayer.mrl = "";
        footer.reset();
        materials.close();
        materials.files = [];
        cancelBox.close();
        root.videoUrl = "";
    }
    function stopVideo() {
        vlcPlayer.stop();
    }
    function finish() {
        vlcPlayer.stop();
        footer.closeFloatWindows();
        materials.close();
        root.visible = false;
        root.doneMark();
    }
    function cancel() {
        vlcPlayer.stop();
        footer.closeFloatWindows();
        materials.close();
        root.visible = false;
        root.closeVideoMark();
    }

    x: Screen.virtualX
    y: Screen.virtualY
    width: Screen.width
    height: Screen.height
    flags: Qt.FramelessWindowHint | Qt.Window
    color: "#000000"

    VlcPlayer {
        id: vlcPlayer
        objectName: "vlcPlayer"
        // The media backend may not signal the length of a video as long as the one before it, so
        // the footer (reset in between) also takes it once the video runs.
        onTimeChanged: {
            if (playing && length > 0 && footer.duration === 0)
                footer.setDuration(length);
        }
    }

    Rectangle {
        id: header
        objectName: "header"
        width: parent.width
        height: 64
        color: Theme.barColor
        border.color: Theme.barBorder

        BarText {
            objectName: "videoName"
            x: 24
            width: parent.width - 320
            elide: Text.ElideMiddle
            anchors.verticalCenter: parent.verticalCenter
            text: {
                var text = decodeURIComponent(root.videoUrl);
                return text.substring(text.lastIndexOf("/") + 1);
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            TextButton {
                objectName: "cancelButton"
                text: "取消"
                onClicked: cancelBox.ask("您是否确认要取消本次编辑？")
            }
            TextButton {
                objectName: "doneButton"
                text: "完成"
                kind: "primary"
                onClicked: root.finish()
            }
        }
    }

    VlcVideoSurface {
        objectName: "videoSurface"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        source: vlcPlayer
    }

    PreviewFooter {
        id: footer
        objectName: "VideoMarkFooter"
        host: typeof VideoMarkHost !== "undefined" ? VideoMarkHost : null
        videoPlayer: vlcPlayer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 188
        materialCount: materials.files.length
        onStudyMaterialsRequested: materials.visible ? materials.close() : materials.openAbove(anchor)
        onPlay: vlcPlayer.play()
        onPause: vlcPlayer.pause()
        onSeek: vlcPlayer.time = ms
    }
    StudyMaterials {
        id: materials
        objectName: "studyMaterials"
    }
    ConfirmBox {
        id: cancelBox
        objectName: "cancelConfirm"
        onAccepted: root.cancel()
    }
}
