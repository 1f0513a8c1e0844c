import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15

// The message to the teacher: at most 200 characters; read-only when re-watching. Closing it
// hands the text to the player.
Window {
    id: messageWindow
    objectName: "messageWindow"
    property bool readOnly: false
    property alias text: editor.text
    readonly property int maxLength: 200
    signal closedWithText(string text)

    flags: Qt.FramelessWindowHint | Qt.Tool | Qt.WindowStaysOnTopHint
    color: "#ffffff"
    width: 560
    height: 360
    x: Screen.virtualX + (Screen.width - width) / 2
    y: Screen.virtualY + 80

    function close() {
        messageWindow.visible = false;
        messageWindow.closedWithText(editor.text);
    }

    Rectangle {
        id: header
        width: parent.width
        height: 56
        color: "#17A849"
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "给老师留言"
            color: "#ffffff"
            font.pixelSize: 18
        }
        Text {
            objectName: "messageClose"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "✕"
            color: "#ffffff"
            font.pixelSize: 20
            MouseArea {
                anchors.fill: parent
                anchors.margins: -10
                onClicked: messageWindow.close()
            }
        }
    }

    ScrollView {
        anchors.top: header.bottom
        anchors.bottom: counter.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        TextArea {
            id: editor
            objectName: "messageEditor"
            readOnly: messageWindow.readOnly
            wrapMode: TextEdit.Wrap
            font.pixelSize: 16
            placeholderText: messageWindow.readOnly ? "" : "写下你想对老师说的话"
            onTextChanged: {
                if (length > messageWindow.maxLength) {
                    var cursor = cursorPosition;
                    text = text.substring(0, messageWindow.maxLength);
                    cursorPosition = Math.min(cursor, messageWindow.maxLength);
                }
            }
        }
    }

    Row {
        id: counter
        objectName: "messageCounter"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: !messageWindow.readOnly
        Text { text: "你还可以输入"; font.pixelSize: 14; color: "#999999" }
        Text {
            objectName: "messageRemaining"
            text: Math.max(0, messageWindow.maxLength - editor.length)
            font.pixelSize: 14
            color: "#FF6600"
        }
        Text { text: "字"; font.pixelSize: 14; color: "#999999" }
    }
}
