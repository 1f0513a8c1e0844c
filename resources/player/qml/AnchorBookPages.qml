import QtQuick 2.15
import "defines.js" as Defines

// The textbook pages of a checkpoint under "书页": per book, its pages in rows of three, green
// once read and orange before.
Column {
    id: pagesView
    property var point: null
    property var passed: ({})
    signal pageClicked(string bookGuid, int page)
    spacing: 8
    visible: point !== null && point.bookpages.length > 0

    Text {
        text: "书页"
        color: "#333333"
        font.pixelSize: 18
        font.bold: true
    }
    Repeater {
        model: pagesView.point ? pagesView.point.bookpages : []
        delegate: Column {
            property var book: modelData
            spacing: 4
            Text {
                text: book.bookname
                color: "#666666"
                font.pixelSize: 14
            }
            Repeater {
                model: Defines.rowsOfThree(book.bookpage)
                delegate: Row {
                    spacing: 12
                    Repeater {
                        model: modelData
                        delegate: Text {
                            objectName: "page_" + book.bookguid + "_" + modelData
                            property bool read: pagesView.passed[Defines.pageKey(book.bookguid, modelData)] === true
                            text: "【第" + modelData + "页】"
                            color: read ? Defines.COLOR_DONE : Defines.COLOR_TODO
                            font.pixelSize: 15
                            MouseArea {
                                anchors.fill: parent
                                onClicked: pagesView.pageClicked(book.bookguid, modelData)
                            }
                        }
                    }
                }
            }
        }
    }
}
