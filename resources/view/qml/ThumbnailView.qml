import QtQuick 2.15
import QtQuick.Window 2.15
import "controls"
import "../js/theme.js" as Theme

// Full-screen page overview. In edit mode pages are reordered by dragging and removed while more
// than one remains; leaving always goes to the page the view shows as current.
Window {
    id: view

    property bool editing: false
    property int shownIndex: 0
    property int cellWidth: Math.floor((Screen.width - 100) * 0.225)
    property int cellHeight: Math.floor(cellWidth * 0.5625)

    function open(list, current) {
        pages.clear();
        for (var i = 0; i < list.length; ++i)
            pages.append({ "url": list[i]["thumbnail_url_"] || "" });
        shownIndex = Math.max(0, Math.min(current, pages.count - 1));
        editing = false;
        x = Screen.virtualX;
        y = Screen.virtualY;
        width = Screen.width;
        height = Screen.height;
        show();
        raise();
        requestActivate();
    }
    // Keeps the shown page the same page while others move around it.
    function movePage(from, to) {
        if (from === to || from < 0 || to < 0 || from >= pages.count || to >= pages.count)
            return;
        pages.move(from, to, 1);
        FooterHost.movePageFromThumbnail(from, to);
        if (shownIndex === from)
            shownIndex = to;
        else if (from < shownIndex && to >= shownIndex)
            shownIndex -= 1;
        else if (from > shownIndex && to <= shownIndex)
            shownIndex += 1;
    }
    function removePage(index) {
        if (pages.count <= 1 || index < 0 || index >= pages.count)
            return;
        pages.remove(index, 1);
        FooterHost.removePageFromThumbnail(index);
        if (index < shownIndex || shownIndex >= pages.count)
            shownIndex = Math.max(0, shownIndex - 1);
    }
    function leave() {
        close();
        FooterHost.gotoPageFromThumbnail(shownIndex);
    }

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "#1f2329"

    ListModel { id: pages; objectName: "thumbnailModel" }

    Rectangle {
        id: bar
        width: parent.width
        height: 64
        color: Theme.barColor
        TextButton {
            objectName: "thumbnailBack"
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            text: "返回"
            onClicked: view.leave()
        }
        BarText {
            anchors.centerIn: parent
            text: "页面管理（共 " + pages.count + " 页）"
            font.pixelSize: 18
        }
        BarText {
            visible: view.editing
            anchors.right: parent.right
            anchors.rightMargin: 140
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.subText
            font.pixelSize: 13
            text: "拖动页面调整顺序，点击 × 删除页面"
        }
        TextButton {
            objectName: "thumbnailEdit"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            kind: view.editing ? "primary" : "plain"
            text: view.editing ? "完成" : "编辑"
            onClicked: view.editing = !view.editing
        }
    }

    GridView {
        id: grid
        objectName: "thumbnailGrid"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 24
        width: Math.floor(parent.width / cellWidth) * cellWidth
        cellWidth: view.cellWidth + 24
        cellHeight: view.cellHeight + 60
        clip: true
        interactive: !view.editing
        model: pages
        moveDisplaced: Transition { NumberAnimation { properties: "x,y"; duration: 150 } }

        delegate: Item {
            id: cell
            width: grid.cellWidth
            height: grid.cellHeight
            z: dragArea.drag.active ? 10 : 0

            Rectangle {
                id: card
                width: view.cellWidth
                height: view.cellHeight
                x: (cell.width - width) / 2
                y: 14
                color: "#ffffff"
                border.width: index === view.shownIndex ? 3 : 1
                border.color: index === view.shownIndex ? Theme.accent : Theme.barBorder
                Image {
                    anchors.fill: parent
                    anchors.margins: parent.border.width
                    source: model.url
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                Rectangle {
                    objectName: "thumbnailRemove"
                    visible: view.editing && pages.count > 1
                    width: 28
                    height: 28
                    radius: 14
                    color: Theme.danger
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: -10
                    z: 2
                    Image { anchors.centerIn: parent; width: 16; height: 16; source: "../image/close.svg"; sourceSize: Qt.size(32, 32) }
                    MouseArea { anchors.fill: parent; onClicked: view.removePage(index) }
                }
            }
            BarText {
                y: 14 + view.cellHeight + 8
                anchors.horizontalCenter: parent.horizontalCenter
                text: (index + 1)
            }
            MouseArea {
                id: dragArea
                anchors.fill: card
                drag.target: view.editing ? card : null
                onClicked: {
                    view.shownIndex = index;
                    if (!view.editing)
                        view.leave();
                }
                onReleased: {
                    if (!view.editing)
                        return;
                    var p = card.mapToItem(grid.contentItem, card.width / 2, card.height / 2);
                    var target = grid.indexAt(p.x, p.y);
                    card.x = (cell.width - card.width) / 2;
                    card.y = 14;
                    if (target >= 0)
                        view.movePage(index, target);
                }
            }
        }
    }
}
