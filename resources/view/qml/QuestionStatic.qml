import QtQuick 2.15
import QtQuick.Controls 2.15

// A student's own results: one row per question with his answer, the correct one and a mark.
Rectangle {
    id: root
    objectName: "questionStatic"

    signal closeClicked()
    signal questionOpen(int index)
    signal play()

    readonly property string fontFamily: "Noto Sans CJK SC"
    property string caseName: ""
    property alias rowCount: results.count

    color: "#F4F6F9"

    function setwindowstitle(name) { caseName = name; }
    function setGuidacnceQuestionStaticList(rows) {
        resultModel.clear();
        for (var i = 0; i < rows.length; ++i)
            resultModel.append(rows[i]);
    }
    // A written answer is stored with its separators; a person reads the blanks.
    function readable(text) {
        var pieces = text.split(/@!\$!@|@!\|!@|@!:!@/);
        if (pieces.length > 1)
            pieces.shift();
        return pieces.join("；");
    }

    ListModel { id: resultModel }

    Rectangle {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 60
        color: "#ffffff"
        Text {
            anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
            text: root.caseName
            font { family: root.fontFamily; pixelSize: 20; bold: true }
            color: "#2B3038"
        }
        Row {
            anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
            spacing: 12
            Button { text: "播放导学案"; font.family: root.fontFamily; onClicked: root.play() }
            Button { objectName: "closeButton"; text: "关闭"; font.family: root.fontFamily; onClicked: root.closeClicked() }
        }
    }

    ListView {
        id: results
        objectName: "resultList"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom; margins: 16 }
        clip: true
        spacing: 8
        model: resultModel
        header: Row {
            height: 40
            Repeater {
                model: ["题号", "题目", "题型", "我的答案", "正确答案", "结果"]
                Text {
                    width: results.width / 6; height: 40
                    verticalAlignment: Text.AlignVCenter
                    text: modelData
                    font { family: root.fontFamily; pixelSize: 14; bold: true }
                }
            }
        }
        delegate: Rectangle {
            width: results.width; height: 48; radius: 6
            color: "#ffffff"
            Row {
                anchors.fill: parent
                Repeater {
                    model: [num, name, questiontype, root.readable(useranswer), root.readable(correctanswer)]
                    Text {
                        width: results.width / 6; height: 48
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: modelData
                        font { family: root.fontFamily; pixelSize: 14 }
                    }
                }
                Text {
                    objectName: "mark" + index
                    width: results.width / 6; height: 48
                    verticalAlignment: Text.AlignVCenter
                    text: answerstate ? "√" : "ㄨ"
                    font { family: root.fontFamily; pixelSize: 20; bold: true }
                    color: answerstate ? "#16A949" : "#F04134"
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.questionOpen(index)
            }
        }
    }
}
