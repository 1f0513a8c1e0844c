import QtQuick 2.15

// The question view's pager. It keeps the selected page itself and reports a click only on a
// page that is not the selected one, so selecting the current page does nothing.
Rectangle {
    id: pager
    color: "#f4f4f4"
    implicitHeight: 56

    property string selectedId: ""
    readonly property int count: pages.count
    signal pageClick(string index)

    function clearPages() {
        pages.clear();
        selectedId = "";
    }
    function setPages(ids, names) {
        clearPages();
        var count = Math.min(ids.length, names.length);
        for (var i = 0; i < count; ++i)
            pages.append({pageId: String(ids[i]), pageName: String(names[i])});
        if (pages.count > 0)
            selectedId = pages.get(0).pageId;
    }
    function setPageChecked(id) {
        for (var i = 0; i < pages.count; ++i) {
            if (pages.get(i).pageId === String(id)) {
                selectedId = String(id);
                return true;
            }
        }
        return false;
    }
    function clickPage(id) {
        if (String(id) === selectedId || !setPageChecked(id))
            return false;
        pageClick(String(id));
        return true;
    }

    ListModel { id: pages }

    Row {
        anchors.centerIn: parent
        spacing: 8
        Repeater {
            model: pages
            delegate: Rectangle {
                objectName: "page" + pageId
                width: 40
                height: 40
                radius: 20
                color: pageId === pager.selectedId ? "#2f80ed" : "#ffffff"
                border.color: "#2f80ed"
                Text {
                    anchors.centerIn: parent
                    text: pageName
                    color: pageId === pager.selectedId ? "#ffffff" : "#2f80ed"
                    font.pixelSize: 16
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: pager.clickPage(pageId)
                }
            }
        }
    }
}
