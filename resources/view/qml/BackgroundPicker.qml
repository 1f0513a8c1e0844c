import QtQuick 2.15
import "controls"
import "../js/theme.js" as Theme

// "背景设置": six textures (values 0-5) and ten plain colours (values 6-15).
PopupWindow {
    id: picker

    property int selected: 0
    property var colors: ["#ffffff", "#fff8e1", "#e8f5e9", "#e3f2fd", "#fce4ec",
                          "#f3e5f5", "#eceff1", "#1b5e20", "#263238", "#000000"]
    signal chosen(int value)

    function choose(value) {
        selected = value;
        chosen(value);
    }

    heading: "背景设置"
    width: 348
    height: 250

    Column {
        x: 16
        spacing: 8
        BarText { text: "底纹"; color: Theme.subText; font.pixelSize: 13 }
        Grid {
            columns: 3
            spacing: 8
            Repeater {
                model: 6
                Rectangle {
                    objectName: "texture" + index
                    width: 100
                    height: 58
                    radius: 4
                    color: picker.selected === index ? Theme.checkedColor : "transparent"
                    Image {
                        anchors.fill: parent
                        anchors.margins: 2
                        source: "../image/texture" + index + ".svg"
                        sourceSize: Qt.size(192, 108)
                    }
                    MouseArea { anchors.fill: parent; onClicked: picker.choose(index) }
                }
            }
        }
        BarText { text: "颜色"; color: Theme.subText; font.pixelSize: 13 }
        Row {
            spacing: 4
            Repeater {
                model: picker.colors
                Rectangle {
                    objectName: "backgroundColor" + index
                    width: 28
                    height: 28
                    radius: 4
                    color: picker.selected === index + 6 ? Theme.checkedColor : "transparent"
                    Rectangle {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        radius: 3
                        color: modelData
                        border.color: "#80ffffff"
                    }
                    MouseArea { anchors.fill: parent; onClicked: picker.choose(index + 6) }
                }
            }
        }
    }
}
