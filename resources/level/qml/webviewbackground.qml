import QtQuick 2.15

// The grey margin beside the question page; a click there closes the pen panel.
Rectangle {
    id: background
    color: "#7E7E7E"
    signal click()

    MouseArea {
        objectName: "backgroundArea"
        anchors.fill: parent
        onClicked: background.click()
    }
}
