import QtQuick 2.15
import QtQuick.Window 2.15
import "controls"
import "../js/theme.js" as Theme

// The footer window of the recording window: the record footer while recording, the preview
// footer (player, checkpoints, study materials) while previewing.
Window {
    id: root

    // 0 record, 1 preview.
    property int mode: 0

    function switchMode(value) {
        closeFloatWindows();
        mode = value;
    }
    function closeFloatWindows() {
        recordFooter.closeFloatWindows();
        previewFooter.closeFloatWindows();
        materials.close();
    }
    function resetUI() {
        materials.close();
        materials.files = [];
        recordFooter.reset();
        previewFooter.reset();
        mode = 0;
        root.visible = false;
    }
    function hideProgressbarWin() {
        previewFooter.hideProgressbarWin();
    }
    function getStudyMaterials() {
        return materials.files.slice();
    }
    function setStudyMaterials(data) {
        materials.setFromPaths(data);
    }

    x: Screen.virtualX
    y: Screen.virtualY + Screen.height - height
    width: Screen.width
    height: mode === 0 ? 72 : 188
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.barColor

    RecordFooter {
        id: recordFooter
        objectName: "RecordingFooter"
        anchors.fill: parent
        visible: root.mode === 0
    }
    PreviewFooter {
        id: previewFooter
        objectName: "PreviewFooter"
        anchors.fill: parent
        visible: root.mode === 1
        materialCount: materials.files.length
        onStudyMaterialsRequested: materials.visible ? materials.close() : materials.openAbove(anchor)
        onContinueRecord: recordFooter.showRecordingLook()
    }
    StudyMaterials {
        id: materials
        objectName: "studyMaterials"
    }
}
