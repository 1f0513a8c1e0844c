import QtQuick 2.15
import QtQuick.Window 2.15
import "../../js/theme.js" as Theme

// The bars' own modal confirmation: a text and "确定" / "取消".
Window {
    id: box

    property string text: ""
    property bool cancelVisible: true
    property string okText: "确定"
    property string cancelText: "取消"
    signal accepted()
    signal rejected()

    function ask(message) {
        text = message;
        x = Screen.virtualX + (Screen.width - width) / 2;
        y = Screen.virtualY + (Screen.height - height) / 2;
        show();
        raise();
        requestActivate();
    }

    width: 380
    height: 180
    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.popupColor

    Rectangle {
        anchors.fill: parent
        color: Theme.popupColor
        border.color: Theme.barBorder

        Text {
            objectName: "confirmText"
            text: box.text
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 16
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 24
            y: 42
        }
        Row {
            spacing: 16
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            TextButton {
                objectName: "confirmOk"
                text: box.okText
                kind: "primary"
                onClicked: { box.close(); box.accepted(); }
            }
            TextButton {
                objectName: "confirmCancel"
                visible: box.cancelVisible
                text: box.cancelText
                onClicked: { box.close(); box.rejected(); }
            }
        }
    }
}
