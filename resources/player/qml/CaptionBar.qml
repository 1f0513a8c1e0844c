import QtQuick 2.15

// The caption bar: the title, the message button, "完成观看" or "发布导学案", and close.
Item {
    id: bar
    property bool showMessage: false
    property bool showFinish: false
    property bool showPublish: false
    signal messageClicked()
    signal finishClicked()
    signal publishClicked()
    signal closeClicked()

    component CaptionButton: Rectangle {
        property string label: ""
        property bool highlighted: false
        signal clicked()
        width: Math.max(44, caption.implicitWidth + 32)
        height: 40
        radius: 20
        color: highlighted ? "#17A849" : "#33FFFFFF"
        Text {
            id: caption
            anchors.centerIn: parent
            text: parent.label
            color: "#ffffff"
            font.pixelSize: 16
        }
        MouseArea {
            anchors.fill: parent
            onClicked: parent.clicked()
        }
    }

    Text {
        objectName: "captionTitle"
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        text: typeof RecordPlayerHost !== "undefined" && RecordPlayerHost ? RecordPlayerHost.title : ""
        color: "#ffffff"
        font.pixelSize: 20
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16
        CaptionButton {
            objectName: "messageButton"
            visible: bar.showMessage
            label: "留言"
            onClicked: bar.messageClicked()
        }
        CaptionButton {
            objectName: "finishButton"
            visible: bar.showFinish
            label: "完成观看"
            highlighted: true
            onClicked: bar.finishClicked()
        }
        CaptionButton {
            objectName: "publishButton"
            visible: bar.showPublish
            label: "发布导学案"
            highlighted: true
            onClicked: bar.publishClicked()
        }
        CaptionButton {
            objectName: "closeButton"
            label: "✕"
            onClicked: bar.closeClicked()
        }
    }
}
