import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import "controls"
import "control"

// The save form of a finished case: cover, folder, name and remark, and the three ways to keep
// it (local store, the school's cloud, published to classes). The host object GuidanceSaveHost
// does the work; this scene checks the input, shows progress and the short messages.
Window {
    id: root
    objectName: "guidanceSave"

    signal stopProgress()
    signal ready2GetBook(int subjectIndex, int gradeIndex)

    readonly property color green: "#16A949"
    readonly property string fontFamily: "Noto Sans CJK SC"

    property var coverModel: ["", "", "", "", "", "", "", ""]
    property int coverIndex: 0
    property string teacherName: ""
    property string teacherHead: ""
    property var classesModel: []
    // Opened from a case already in the cloud: the publish panel is the whole view.
    property bool directPublish: false

    // The folder choice: type 0 the chapter tree, 1 the teacher's own folders.
    property int folderType: 0
    property int gradeIndex: -1
    property string gradeName: ""
    property int subjectIndex: -1
    property string subjectName: ""
    property string folderGuid: ""
    property string folderName: ""
    property var gradeNames: []
    property var subjectNames: []
    property var folderNames: ({})
    readonly property bool folderChosen: folderGuid !== ""
                                         && folderGuid !== "{00000000-0000-0000-0000-000000000000}"
    readonly property string folderPath: {
        if (!folderChosen)
            return "";
        var parts = [folderType === 0 ? "章节树" : "自定义"];
        if (gradeName !== "")
            parts.push(gradeName);
        if (folderType === 0 && subjectName !== "")
            parts.push(subjectName);
        parts.push(folderName);
        return parts.join(" >> ");
    }

    width: 1040
    height: 700
    visible: false
    color: "#ffffff"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    title: "导学案保存信息"

    onVisibleChanged: {
        if (visible) {
            x = Screen.virtualX + (Screen.width - width) / 2;
            y = Screen.virtualY + (Screen.height - height) / 2;
            raise();
            requestActivate();
        }
    }

    // ---- called by the host ----

    function initUI(name, remark, coverimg) {
        nameField.text = name;
        remarkField.text = remark;
        progress.visible = false;
        publishLoader.active = false;
        coverPreviewLoader.active = false;
        folderOverlay.visible = false;
        directPublish = false;
        selectCover(coverimg);
    }
    function setCoverModel(list) {
        var slots = [];
        for (var i = 0; i < 8; ++i)
            slots.push(i < list.length && list[i] ? String(list[i]) : "");
        coverModel = slots;
    }
    function setTeacherInfo(name, headpic) {
        teacherName = name;
        teacherHead = headpic;
    }
    function setClassesModel(list) {
        classesModel = list;
        if (publishLoader.item)
            publishLoader.item.classesModel = list;
    }
    function showPublishView() {
        directPublish = true;
        progress.visible = false;
        visible = true;
        openPublish();
    }
    function publishLocal() {
        directPublish = false;
        openPublish();
    }
    function hideProgress(disappear) {
        progress.visible = false;
        if (disappear)
            closeView();
    }
    function updateCompressProgress(value) {
        progress.update("正在打包导学案...", value);
    }
    function updateCopyProgress(value) {
        progress.update("正在拷贝导学案...", value);
    }
    function updateUploadProgress(value) {
        progress.update("正在上传到云...", value);
    }
    function getCoverImgSrc() {
        return coverModel[coverIndex] || "";
    }

    // The folder chooser's feed, passed on to it; the names are kept for the folder path.
    function chooser() {
        return folderChooserLoader.item;
    }
    function setGrades(grades) {
        gradeNames = grades;
        if (chooser() && chooser().setGrades)
            chooser().setGrades(grades);
    }
    function setSubjects(subjects) {
        subjectNames = subjects;
        if (chooser() && chooser().setSubjects)
            chooser().setSubjects(subjects);
    }
    function clearFolderTreeNode(type) {
        if (chooser() && chooser().clearFolderTreeNode)
            chooser().clearFolderTreeNode(type);
    }
    function createFolderTreeNode(type, guid, parentGuid, name, system) {
        folderNames[guid] = name;
        if (chooser() && chooser().createFolderTreeNode)
            chooser().createFolderTreeNode(type, guid, parentGuid, name, system);
    }
    function appendItemsToMode(type, items) {
        for (var i = 0; i < items.length; ++i)
            folderNames[items[i].guid_] = items[i].name_;
        if (chooser() && chooser().appendItemsToMode)
            chooser().appendItemsToMode(type, items);
    }
    // A stored case's folder, restored through the chooser, which reports it with chooseItem:
    // a chapter when the chooser finds it there, the teacher's own folder otherwise.
    function setBook(subject, grade, guid) {
        clearFolder();
        var c = chooser();
        if (c && c.setBook && c.setBook(subject, grade, guid))
            return true;
        return setUserForlder(grade, guid);
    }
    function setUserForlder(grade, guid) {
        var c = chooser();
        return c && c.setUserForlder ? c.setUserForlder(grade, guid) : false;
    }
    function clearFolder() {
        chooseFolder(folderType, -1, "", -1, "", "", "");
    }
    // What the chooser reports when the teacher confirms a folder.
    function chooseFolder(typeIndex, subject, subjectText, grade, gradeText, guid, name) {
        folderOverlay.visible = false;
        folderType = typeIndex;
        subjectIndex = subject;
        subjectName = subjectText;
        gradeIndex = grade;
        gradeName = gradeText;
        folderGuid = guid;
        folderName = name;
    }

    // ---- the scene's own ----

    function showMessage(text) {
        shortMessage.show(text);
    }
    function selectCover(url) {
        var text = url ? String(url) : "";
        if (text === "") {
            coverIndex = 0;
            return;
        }
        for (var i = 0; i < coverModel.length; ++i) {
            if (coverModel[i] === text) {
                coverIndex = i;
                return;
            }
        }
        placeCustomCover(4, text);
    }
    function placeCustomCover(slot, url) {
        var slots = coverModel.slice();
        slots[slot] = url;
        coverModel = slots;
        coverIndex = slot;
    }
    // A picture the teacher picked for a custom slot; refused with a message when unusable.
    function setCustomCover(slot, url) {
        var problem = GuidanceSaveHost.coverFileProblem(String(url));
        if (problem !== "") {
            showMessage(problem);
            return false;
        }
        placeCustomCover(slot, String(url));
        return true;
    }
    function checkInput() {
        if (nameField.text.trim() === "") {
            showMessage("导学案名字不能为空！");
            return false;
        }
        if (!folderChosen) {
            var type = chooser() ? chooser().typeIndex : folderType;
            showMessage(type === 0 ? "请到章或节" : "未指定目录");
            return false;
        }
        return true;
    }
    function checkLogin() {
        if (GuidanceSaveHost.checkUserLogin())
            return true;
        showMessage("无法连接学校服务器，请稍后再试");
        return false;
    }
    function saveLocal() {
        if (nameField.text.trim() === "") {
            showMessage("导学案名字不能为空！");
            return;
        }
        progress.start("正在保存...");
        GuidanceSaveHost.save2Local(folderGuid, gradeIndex, gradeName, subjectIndex, subjectName,
                                    teacherName, nameField.text, remarkField.text);
    }
    function saveCloud() {
        if (!checkLogin() || !checkInput())
            return;
        progress.start("正在创建导学案...");
        GuidanceSaveHost.save2Cloud(false, folderGuid, gradeIndex, gradeName, subjectIndex,
                                    subjectName, teacherName, nameField.text, remarkField.text,
                                    null, 0);
    }
    function startPublish() {
        if (!checkLogin() || !checkInput())
            return;
        openPublish();
    }
    function openPublish() {
        publishLoader.active = true;
        publishLoader.item.classesModel = classesModel;
        publishLoader.item.reset();
    }
    function publishTo(classIds, type) {
        if (classIds.length === 0) {
            showMessage("未选择分发班级！");
            return;
        }
        if (!checkLogin())
            return;
        progress.start("发布中，请稍后...");
        if (directPublish)
            GuidanceSaveHost.publishDirectly(classIds, type);
        else
            GuidanceSaveHost.save2Cloud(true, folderGuid, gradeIndex, gradeName, subjectIndex,
                                        subjectName, teacherName, nameField.text,
                                        remarkField.text, classIds, type);
    }
    function closePublish() {
        if (directPublish)
            closeView();
        else
            publishLoader.active = false;
    }
    function askToClose() {
        confirm.ask("您是否确认要抛弃此导学案？");
    }
    function closeView() {
        publishLoader.active = false;
        coverPreviewLoader.active = false;
        progress.visible = false;
        visible = false;
        GuidanceSaveHost.showGlobalUIWhenClose();
    }
    function openCoverDialog(slot) {
        coverDialog.slot = slot;
        coverDialog.open();
    }
    function previewCover() {
        coverPreviewLoader.active = true;
        var page = coverPreviewLoader.item;
        if (!page)
            return;
        if (page.initCoverPage)
            page.initCoverPage(getCoverImgSrc(), nameField.text, remarkField.text, gradeName,
                               subjectName, teacherName, teacherHead);
        // Above the save window, which stays on top itself.
        page.flags = page.flags | Qt.WindowStaysOnTopHint;
        page.visible = true;
        page.raise();
    }

    Rectangle {
        id: header
        objectName: "saveHeader"
        width: parent.width
        height: 72
        color: root.green

        Text {
            text: "导学案保存信息"
            color: "#ffffff"
            font.family: root.fontFamily
            font.pixelSize: 24
            anchors.verticalCenter: parent.verticalCenter
            x: 28
        }
        Text {
            objectName: "saveCloseButton"
            text: "×"
            color: "#ffffff"
            font.pixelSize: 34
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 24
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: root.askToClose()
            }
        }
        MouseArea {
            // The header moves the window.
            property point pressedAt
            anchors.fill: parent
            anchors.rightMargin: 80
            onPressed: pressedAt = Qt.point(mouse.x, mouse.y)
            onPositionChanged: {
                root.x += mouse.x - pressedAt.x;
                root.y += mouse.y - pressedAt.y;
            }
        }
    }

    // Left: the cover.
    Column {
        id: coverColumn
        x: 28
        y: header.height + 20
        width: 300
        spacing: 10

        Rectangle {
            width: 300
            height: 169
            color: "#f2f2f2"
            border.color: "#dddddd"
            Image {
                objectName: "coverPreview"
                anchors.fill: parent
                anchors.margins: 1
                source: root.getCoverImgSrc()
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            Rectangle {
                objectName: "previewButton"
                width: 96
                height: 30
                radius: 15
                color: "#99000000"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                Text {
                    anchors.centerIn: parent
                    text: "点击预览"
                    color: "#ffffff"
                    font.family: root.fontFamily
                    font.pixelSize: 14
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.previewCover()
                }
            }
        }
        Row {
            spacing: 12
            Text {
                text: "封面"
                color: "#333333"
                font.family: root.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                text: "已有封面"
                color: "#999999"
                font.family: root.fontFamily
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Grid {
            columns: 2
            spacing: 8
            Repeater {
                model: 8
                delegate: Rectangle {
                    id: slot
                    readonly property string url: root.coverModel[index] || ""
                    readonly property bool custom: index >= 4
                    objectName: "coverSlot" + index
                    width: 146
                    height: 82
                    color: "#f5f5f5"
                    border.width: root.coverIndex === index ? 3 : 1
                    border.color: root.coverIndex === index ? root.green : "#dddddd"
                    Image {
                        anchors.fill: parent
                        anchors.margins: 3
                        source: slot.url
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        visible: slot.url !== ""
                    }
                    Text {
                        visible: slot.custom && slot.url === ""
                        anchors.centerIn: parent
                        text: "+"
                        color: "#aaaaaa"
                        font.pixelSize: 36
                    }
                    Rectangle {
                        visible: slot.custom && slot.url !== ""
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottomMargin: 3
                        width: parent.width - 6
                        height: 22
                        color: "#88000000"
                        Text {
                            anchors.centerIn: parent
                            text: "长按可换"
                            color: "#ffffff"
                            font.family: root.fontFamily
                            font.pixelSize: 12
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (slot.custom && slot.url === "")
                                root.openCoverDialog(index);
                            else
                                root.coverIndex = index;
                        }
                        onPressAndHold: {
                            if (slot.custom && slot.url !== "")
                                root.openCoverDialog(index);
                        }
                    }
                }
            }
        }
    }

    // Right: where, what and why.
    Column {
        x: coverColumn.x + coverColumn.width + 48
        y: header.height + 20
        width: root.width - x - 36
        spacing: 10

        Text {
            text: "章节"
            color: "#333333"
            font.family: root.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
        Rectangle {
            width: parent.width
            height: 40
            radius: 4
            border.color: "#dddddd"
            Text {
                objectName: "folderPath"
                text: root.folderPath !== "" ? root.folderPath : "请选择章节或目录"
                color: root.folderPath !== "" ? "#333333" : "#aaaaaa"
                elide: Text.ElideMiddle
                font.family: root.fontFamily
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                width: parent.width - 80
            }
            Text {
                objectName: "folderEdit"
                text: "编辑"
                color: root.green
                font.family: root.fontFamily
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 12
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: {
                        if (!root.chooser()) {
                            root.showMessage("目录暂时无法选择");
                            return;
                        }
                        folderOverlay.visible = true;
                    }
                }
            }
        }
        Text {
            text: "名称"
            color: "#333333"
            font.family: root.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
        TextField {
            id: nameField
            objectName: "saveName"
            width: parent.width
            font.family: root.fontFamily
            font.pixelSize: 15
            placeholderText: "请输入导学案名称"
            selectByMouse: true
        }
        Text {
            text: "备注"
            color: "#333333"
            font.family: root.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
        ScrollView {
            width: parent.width
            height: 170
            background: Rectangle {
                radius: 4
                border.color: "#dddddd"
            }
            TextArea {
                id: remarkField
                objectName: "saveRemark"
                font.family: root.fontFamily
                font.pixelSize: 15
                wrapMode: TextArea.Wrap
                placeholderText: "请输入备注"
                selectByMouse: true
            }
        }
        Row {
            spacing: 10
            Image {
                objectName: "saveTeacherHead"
                width: 36
                height: 36
                source: root.teacherHead
                fillMode: Image.PreserveAspectFit
            }
            Text {
                objectName: "saveTeacherName"
                text: root.teacherName !== "" ? "主讲：" + root.teacherName : ""
                color: "#666666"
                font.family: root.fontFamily
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Row {
        spacing: 16
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 28

        SaveButton {
            objectName: "saveCancelButton"
            text: "取消"
            plain: true
            onClicked: root.askToClose()
        }
        SaveButton {
            objectName: "saveLocalButton"
            text: "保存到本地"
            onClicked: root.saveLocal()
        }
        SaveButton {
            objectName: "saveCloudButton"
            text: "保存到导学案"
            onClicked: root.saveCloud()
        }
        SaveButton {
            objectName: "publishButton"
            text: "发布"
            onClicked: root.startPublish()
        }
    }

    // The chooser is loaded with the scene (the host feeds it while it is hidden) and shown over
    // the form by "编辑".
    Rectangle {
        id: folderOverlay
        objectName: "folderOverlay"
        anchors.fill: parent
        z: 40
        visible: false
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
        Loader {
            id: folderChooserLoader
            anchors.centerIn: parent
            source: "control/FolderChoose.qml"
        }
    }
    Connections {
        target: folderChooserLoader.item
        ignoreUnknownSignals: true
        function onChooseItem(typeIndex, subjectIndex, subjectName, gradeIndex, gradename, guid, name) {
            root.chooseFolder(typeIndex, subjectIndex, subjectName, gradeIndex, gradename,
                              String(guid), name);
        }
        function onGetBook(subjectIndex, gradeIndex) {
            root.ready2GetBook(subjectIndex, gradeIndex);
        }
        function onCloseChooser() {
            folderOverlay.visible = false;
        }
    }

    Loader {
        id: coverPreviewLoader
        active: false
        source: "control/CoverPagePreview.qml"
    }
    Connections {
        target: coverPreviewLoader.item
        ignoreUnknownSignals: true
        function onCloseCoverPreview() {
            coverPreviewLoader.active = false;
        }
    }

    Loader {
        id: publishLoader
        objectName: "publishLoader"
        active: false
        anchors.fill: parent
        source: "GuidancePublish.qml"
    }
    Connections {
        target: publishLoader.item
        function onPublish(classIds, type) {
            root.publishTo(classIds, type);
        }
        function onClosed() {
            root.closePublish();
        }
    }

    SaveProgress {
        id: progress
        objectName: "saveProgress"
        anchors.fill: parent
        z: 50
        onCancel: root.stopProgress()
    }

    ShortMessage {
        id: shortMessage
        objectName: "shortMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - 140
    }

    ConfirmBox {
        id: confirm
        onAccepted: root.closeView()
    }

    FileDialog {
        id: coverDialog
        property int slot: 4
        title: "Please choose a file"
        nameFilters: ["image files (*.jpg *.png)"]
        selectMultiple: false
        onAccepted: root.setCustomCover(slot, fileUrl.toString())
    }
}
