import QtQuick 2.15

// The folder chooser of the save scene: a case goes under a chapter of a textbook ("章节树",
// type 0) or into one of the teacher's own folders ("自定义", type 1). The host fills the rows and
// trees through the functions below and answers "getBook" with the chapter trees of a grade and
// subject. "chooseItem" tells the choice, when the teacher confirms it and when a stored choice
// is restored.
Rectangle {
    id: chooser
    objectName: "FolderChoose"

    // The tab shown: 0 chapter tree, 1 own folders.
    property int typeIndex: 0
    property int gradeIndex: -1
    property int subjectIndex: -1
    property var grades: []
    property var subjects: []
    // The choice last confirmed or restored; chosenType -1 while there is none.
    property int chosenType: -1
    property string chosenGuid: ""
    property string chosenName: ""
    // A chapter to mark once the trees of its grade and subject arrive.
    property string pendingGuid: ""
    readonly property string nullGuid: "{00000000-0000-0000-0000-000000000000}"
    // The node checked in a tree, not yet confirmed.
    property int checkedType: -1
    property string checkedGuid: ""
    readonly property color accent: "#16A949"

    signal chooseItem(int typeIndex, int subjectIndex, string subjectName, int gradeIndex,
                      string gradename, string guid, string name)
    signal getBook(int subjectIndex, int gradeIndex)
    // The teacher closed the chooser without choosing.
    signal closeChooser()

    function setGrades(list) {
        grades = list ? list : [];
        if (gradeIndex >= grades.length)
            gradeIndex = -1;
    }

    function setSubjects(list) {
        subjects = list ? list : [];
        if (subjectIndex >= subjects.length)
            subjectIndex = -1;
    }

    function clearFolderTreeNode(type) {
        modelOf(type).clear();
        if (checkedType === type)
            checkedGuid = "";
    }

    // One node of a tree whose parents come before their children, placed after its parent's
    // last descendant so the list stays in tree order.
    function createFolderTreeNode(type, guid, parentGuid, name, system) {
        var model = modelOf(type);
        var parentRow = isNullGuid(parentGuid) || parentGuid === guid ? -1 : rowOf(model, String(parentGuid));
        var level = 0;
        var at = model.count;
        var visible = 1;
        if (parentRow >= 0) {
            var parentNode = model.get(parentRow);
            level = parentNode.level_ + 1;
            visible = parentNode.visible_ === 1 && parentNode.spend_ === 1 ? 1 : 0;
            model.setProperty(parentRow, "hasChildren_", 1);
            at = parentRow + 1;
            while (at < model.count && model.get(at).level_ > parentNode.level_)
                ++at;
        }
        model.insert(at, {
            "checked_": 0, "name_": String(name), "guid_": String(guid),
            "prarentGuid_": parentRow >= 0 ? String(parentGuid) : nullGuid,
            "level_": level, "hasChildren_": 0, "spend_": 1, "visible_": visible,
            "system_": system ? 1 : 0
        });
    }

    function appendItemsToMode(type, items) {
        var model = modelOf(type);
        for (var i = 0; items && i < items.length; ++i) {
            var item = items[i];
            model.append({
                "checked_": item.checked_ ? 1 : 0, "name_": String(item.name_),
                "guid_": String(item.guid_), "prarentGuid_": String(item.prarentGuid_),
                "level_": item.level_, "hasChildren_": item.hasChildren_ ? 1 : 0,
                "spend_": item.spend_ ? 1 : 0, "visible_": item.visible_ ? 1 : 0, "system_": 0
            });
        }
        if (type === 0 && pendingGuid !== "")
            markPending();
    }

    // Restores a chapter-tree choice. False, with the chapter list cleared and nothing chosen,
    // when an index is outside its list or the guid is empty or null; otherwise the grade and
    // subject are selected, their trees asked for, and the chapter marked once it is there.
    function setBook(subjectIndex, gradeIndex, guid) {
        typeIndex = 0;
        pendingGuid = "";
        if (!inRange(subjectIndex, subjects) || !inRange(gradeIndex, grades) || isNullGuid(guid)) {
            chooser.subjectIndex = -1;
            chooser.gradeIndex = -1;
            clearFolderTreeNode(0);
            clearChoice();
            return false;
        }
        pendingGuid = String(guid);
        chooser.gradeIndex = gradeIndex;
        chooser.subjectIndex = subjectIndex;
        requestBooks();
        if (pendingGuid !== "" && chapterModel.count > 0)
            markPending();
        return true;
    }

    // Restores an own-folder choice; false, with nothing chosen, when the folder is not listed.
    function setUserForlder(gradeIndex, guid) {
        typeIndex = 1;
        pendingGuid = "";
        chooser.gradeIndex = inRange(gradeIndex, grades) ? gradeIndex : -1;
        var row = isNullGuid(guid) ? -1 : rowOf(folderModel, String(guid));
        if (row < 0) {
            clearChoice();
            return false;
        }
        checkRow(folderModel, row);
        confirm();
        return true;
    }

    function clearChoice() {
        uncheckAll(chapterModel);
        uncheckAll(folderModel);
        chosenType = -1;
        chosenGuid = "";
        chosenName = "";
    }

    function currentChoice() {
        return {
            "typeIndex": chosenType, "guid": chosenGuid, "name": chosenName,
            "gradeIndex": gradeIndex, "gradeName": inRange(gradeIndex, grades) ? grades[gradeIndex] : "",
            "subjectIndex": chosenType === 0 ? subjectIndex : -1,
            "subjectName": chosenType === 0 && inRange(subjectIndex, subjects) ? subjects[subjectIndex] : ""
        };
    }

    // Internals.

    function modelOf(type) {
        return type === 1 ? folderModel : chapterModel;
    }

    function inRange(index, list) {
        return typeof index === "number" && index >= 0 && list && index < list.length;
    }

    function isNullGuid(guid) {
        return guid === undefined || guid === null || String(guid) === "" || String(guid) === nullGuid;
    }

    function rowOf(model, guid) {
        for (var i = 0; i < model.count; ++i) {
            if (model.get(i).guid_ === guid)
                return i;
        }
        return -1;
    }

    function uncheckAll(model) {
        checkedGuid = "";
        for (var i = 0; i < model.count; ++i) {
            if (model.get(i).checked_)
                model.setProperty(i, "checked_", 0);
        }
    }

    function checkedRow(model) {
        for (var i = 0; i < model.count; ++i) {
            if (model.get(i).checked_)
                return i;
        }
        return -1;
    }

    // Checks one node (of both trees, one at a time) and opens the nodes above it.
    function checkRow(model, row) {
        uncheckAll(chapterModel);
        uncheckAll(folderModel);
        model.setProperty(row, "checked_", 1);
        checkedType = model === folderModel ? 1 : 0;
        checkedGuid = model.get(row).guid_;
        var parentGuid = model.get(row).prarentGuid_;
        while (!isNullGuid(parentGuid)) {
            var parentRow = rowOf(model, parentGuid);
            if (parentRow < 0)
                break;
            if (!model.get(parentRow).spend_)
                setExpanded(model, parentRow, true);
            parentGuid = model.get(parentRow).prarentGuid_;
        }
    }

    // A node is shown when its parent is shown and open.
    function setExpanded(model, row, expanded) {
        model.setProperty(row, "spend_", expanded ? 1 : 0);
        var node = model.get(row);
        var open = {};
        open[node.guid_] = node.visible_ === 1 && expanded;
        for (var i = row + 1; i < model.count && model.get(i).level_ > node.level_; ++i) {
            var child = model.get(i);
            var shown = open[child.prarentGuid_] === true;
            model.setProperty(i, "visible_", shown ? 1 : 0);
            open[child.guid_] = shown && child.spend_ === 1;
        }
    }

    function markPending() {
        var row = rowOf(chapterModel, pendingGuid);
        pendingGuid = "";
        if (row < 0 || chapterModel.get(row).level_ === 0) {
            clearChoice();
            return;
        }
        checkRow(chapterModel, row);
        confirm();
    }

    function requestBooks() {
        clearFolderTreeNode(0);
        if (gradeIndex >= 0 && subjectIndex >= 0)
            chooser.getBook(subjectIndex, gradeIndex);
    }

    function confirm() {
        var model = modelOf(typeIndex);
        var row = checkedRow(model);
        if (row < 0)
            return;
        var node = model.get(row);
        chosenType = typeIndex;
        chosenGuid = node.guid_;
        chosenName = node.name_;
        var choice = currentChoice();
        chooser.chooseItem(choice.typeIndex, choice.subjectIndex, choice.subjectName,
                           choice.gradeIndex, choice.gradeName, choice.guid, choice.name);
    }

    width: 640
    height: 520
    color: "#ffffff"
    radius: 6
    border.color: "#d9dde3"

    ListModel { id: chapterModel; objectName: "chapterModel" }
    ListModel { id: folderModel; objectName: "folderModel" }

    Column {
        id: head
        x: 24
        y: 20
        width: parent.width - 48
        spacing: 14

        Row {
            spacing: 0
            Repeater {
                model: ["章节树", "自定义"]
                delegate: Rectangle {
                    objectName: "typeTab" + index
                    width: 120
                    height: 34
                    color: chooser.typeIndex === index ? chooser.accent : "#eef1f4"
                    radius: 4
                    Text {
                        anchors.centerIn: parent
                        text: modelData
                        color: chooser.typeIndex === index ? "#ffffff" : "#333333"
                        font.pixelSize: 15
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: chooser.typeIndex = index
                    }
                }
            }
        }

        ChipRow {
            objectName: "gradeRow"
            width: head.width
            accent: chooser.accent
            title: "年级"
            names: chooser.grades
            current: chooser.gradeIndex
            onPicked: {
                chooser.gradeIndex = index;
                if (chooser.typeIndex === 0)
                    chooser.requestBooks();
            }
        }

        ChipRow {
            objectName: "subjectRow"
            width: head.width
            accent: chooser.accent
            visible: chooser.typeIndex === 0
            title: "学科"
            names: chooser.subjects
            current: chooser.subjectIndex
            onPicked: {
                chooser.subjectIndex = index;
                chooser.requestBooks();
            }
        }
    }

    Rectangle {
        id: treeFrame
        x: 24
        anchors.top: head.bottom
        anchors.topMargin: 14
        anchors.bottom: buttons.top
        anchors.bottomMargin: 14
        width: parent.width - 48
        color: "#f7f8fa"
        border.color: "#e3e6ea"
        radius: 4
        clip: true

        ListView {
            id: tree
            objectName: "folderTree"
            anchors.fill: parent
            anchors.margins: 6
            model: chooser.typeIndex === 1 ? folderModel : chapterModel
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                width: tree.width
                height: visible_ ? 34 : 0
                visible: visible_ === 1
                color: checked_ ? "#e3f5e8" : (rowMouse.containsMouse ? "#eef1f4" : "transparent")
                radius: 3

                Text {
                    id: arrow
                    x: 8 + level_ * 22
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    text: hasChildren_ ? (spend_ ? "▾" : "▸") : ""
                    color: "#666666"
                    font.pixelSize: 14
                }
                Text {
                    anchors.left: arrow.right
                    anchors.leftMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: name_
                    color: checked_ ? chooser.accent : "#333333"
                    font.pixelSize: 14
                    font.bold: level_ === 0
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: checked_ === 1
                    text: "✓"
                    color: chooser.accent
                    font.pixelSize: 16
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: function(mouse) {
                        var model = tree.model;
                        // A book is a root, not a place: it only opens and closes.
                        var isBook = chooser.typeIndex === 0 && level_ === 0;
                        if (isBook || (hasChildren_ && mouse.x < arrow.x + arrow.width + 4)) {
                            chooser.setExpanded(model, index, !spend_);
                            return;
                        }
                        chooser.checkRow(model, index);
                    }
                }
            }
        }

        Text {
            anchors.centerIn: parent
            visible: tree.count === 0
            color: "#999999"
            font.pixelSize: 14
            text: chooser.typeIndex === 1 ? "还没有文件夹"
                : (chooser.gradeIndex < 0 || chooser.subjectIndex < 0 ? "请选择年级和学科" : "没有教材")
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        spacing: 12
        ChooserButton {
            objectName: "cancelButton"
            text: "取消"
            onClicked: chooser.closeChooser()
        }
        ChooserButton {
            objectName: "confirmButton"
            text: "确定"
            primary: true
            accent: chooser.accent
            enabled: chooser.checkedGuid !== "" && chooser.checkedType === chooser.typeIndex
            onClicked: chooser.confirm()
        }
    }

    component ChooserButton: Rectangle {
        id: button
        property string text
        property bool primary: false
        property color accent: "#16A949"
        signal clicked()
        width: 96
        height: 36
        radius: 4
        opacity: enabled ? 1 : 0.45
        color: primary ? (buttonMouse.pressed ? Qt.darker(accent, 1.15) : accent)
                       : (buttonMouse.pressed ? "#e3e6ea" : "#ffffff")
        border.color: primary ? accent : "#c9ced6"
        Text {
            anchors.centerIn: parent
            text: button.text
            color: button.primary ? "#ffffff" : "#333333"
            font.pixelSize: 15
        }
        MouseArea {
            id: buttonMouse
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    // A titled row of names, one of which is current.
    component ChipRow: Row {
        id: row
        property string title
        property var names: []
        property int current: -1
        property color accent
        signal picked(int index)
        spacing: 10
        Text {
            width: 44
            height: 30
            verticalAlignment: Text.AlignVCenter
            text: row.title + "："
            color: "#666666"
            font.pixelSize: 14
        }
        Flow {
            width: row.width - 54
            spacing: 8
            Repeater {
                model: row.names
                delegate: Rectangle {
                    objectName: row.objectName + "Chip" + index
                    width: label.implicitWidth + 28
                    height: 30
                    radius: 15
                    color: row.current === index ? row.accent : "#eef1f4"
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: modelData
                        color: row.current === index ? "#ffffff" : "#333333"
                        font.pixelSize: 14
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: row.picked(index)
                    }
                }
            }
        }
    }
}
