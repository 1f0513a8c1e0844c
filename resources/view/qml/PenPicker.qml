import QtQuick 2.15
import QtQuick.Window 2.15
import "controls"
import "../js/theme.js" as Theme

// Size and colour picker of the pen or the highlighter. A click emits the value at once.
PopupWindow {
    id: picker

    property var sizes: [1, 2, 4, 8, 10, 12, 14, 16, 18]
    property var colors: []
    property int sizeIndex: 0
    property int colorIndex: 0
    signal sizeChosen(int size)
    signal colorChosen(int color)

    // Selects the entries of this colour and size, where the lists have them.
    function selectValues(color, size) {
        var c = colors.indexOf(color);
        if (c >= 0)
            colorIndex = c;
        var s = sizes.indexOf(size);
        if (s >= 0)
            sizeIndex = s;
    }
    function colorText(value) {
        var hex = value.toString(16);
        while (hex.length < 6)
            hex = "0" + hex;
        return "#" + hex;
    }

    width: 9 * 36 + 32
    height: 190

    Column {
        x: 16
        spacing: 8
        BarText { text: "笔宽"; color: Theme.subText; font.pixelSize: 13 }
        Row {
            spacing: 4
            Repeater {
                model: picker.sizes
                Rectangle {
                    objectName: "size" + index
                    width: 32
                    height: 32
                    radius: 6
                    color: index === picker.sizeIndex ? Theme.checkedColor
                                                      : (sizeMouse.containsMouse ? Theme.hoverColor : "transparent")
                    Rectangle {
                        anchors.centerIn: parent
                        width: Math.max(2, modelData + 2)
                        height: width
                        radius: width / 2
                        color: "#ffffff"
                    }
                    MouseArea {
                        id: sizeMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            picker.sizeIndex = index;
                            picker.sizeChosen(modelData);
                        }
                    }
                }
            }
        }
        BarText { text: "颜色"; color: Theme.subText; font.pixelSize: 13 }
        Row {
            spacing: 4
            Repeater {
                model: picker.colors
                Rectangle {
                    objectName: "color" + index
                    width: 32
                    height: 32
                    radius: 6
                    color: index === picker.colorIndex ? Theme.checkedColor : "transparent"
                    Rectangle {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        radius: 11
                        color: picker.colorText(modelData)
                        border.color: "#80ffffff"
                        border.width: 1
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            picker.colorIndex = index;
                            picker.colorChosen(modelData);
                        }
                    }
                }
            }
        }
    }
}
