import QtQuick 2.15

// The question view's title bar, bound to the view as "QuestionRedndererHost".
Rectangle {
    id: titlebar
    color: "#2f80ed"
    implicitHeight: 56

    Text {
        objectName: "title"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 16
        color: "#ffffff"
        font.pixelSize: 18
        text: "共" + QuestionRedndererHost.QuestionCount + "题"
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 16
        spacing: 12

        Rectangle {
            objectName: "submitButton"
            width: submitText.implicitWidth + 32
            height: 36
            radius: 18
            color: "#ffffff"
            Text {
                id: submitText
                objectName: "submitText"
                anchors.centerIn: parent
                color: "#2f80ed"
                font.pixelSize: 16
                text: QuestionRedndererHost.submitButtonText
            }
            MouseArea {
                anchors.fill: parent
                onClicked: QuestionRedndererHost.OnSubmitNotesClicked()
            }
        }
        Rectangle {
            objectName: "closeButton"
            visible: QuestionRedndererHost.closeButtonVisible
            width: 36
            height: 36
            radius: 18
            color: "#ffffff"
            Text {
                anchors.centerIn: parent
                color: "#2f80ed"
                font.pixelSize: 18
                text: "×"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: QuestionRedndererHost.OnCloseClicked()
            }
        }
    }
}
