import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Dialogs 1.3
import "controls"
import "../js/theme.js" as Theme

// The tool bar at the right edge of the recording window: pen, highlighter, picture-board
// pointer, eraser, pictures and slides.
Window {
    id: toolbar

    signal brushSizeChanged(int size)
    signal brushColorChanged(int color)
    signal penMode()
    signal nightPenMode()
    signal eraseMode()
    signal pictureBoard()
    signal imageInserted(string path)
    signal insertInsertFromCamera()
    signal pptInserted(string path)
    signal undo()
    signal redo()
    signal clearPage()

    // "pen", "highlighter", "pointer" or "eraser".
    property string tool: "pen"

    function onPptConvertFinished() {
        progress.close();
    }
    function onPptConvertError() {
        progress.close();
    }
    function onCloseFloatWindows() {
        penPicker.close();
        highlighterPicker.close();
        picturePicker.close();
    }

    // The board's pens as they are: the pickers show what each pen really draws, on every page.
    function showPenState(penColor, penWidth, rasterColor, rasterWidth) {
        penPicker.selectValues(penColor, penWidth);
        highlighterPicker.selectValues(rasterColor, rasterWidth);
    }

    function placeBeside(popup, button) {
        var p = button.mapToItem(null, 0, 0);
        popup.x = toolbar.x - popup.width - 8;
        popup.y = Math.max(Screen.virtualY, toolbar.y + p.y + button.height / 2 - popup.height / 2);
    }
    function togglePopup(popup, button) {
        var wasVisible = popup.visible;
        onCloseFloatWindows();
        if (!wasVisible) {
            placeBeside(popup, button);
            popup.show();
            popup.raise();
        }
    }
    function selectPen() {
        tool = "pen";
        penMode();
        togglePopup(penPicker, penButton);
    }
    function selectHighlighter() {
        tool = "highlighter";
        nightPenMode();
        togglePopup(highlighterPicker, highlighterButton);
    }
    // The converter takes slide files only; a path that ends otherwise is not a presentation.
    function acceptPpt(url) {
        var text = url.toString();
        if (text === "")
            return false;
        return ".pt|x".indexOf(text.charAt(text.length - 1)) >= 0;
    }
    // The new picture is selected for moving: the pointer tool is really active on the board.
    function insertPicture(url) {
        imageInserted(decodeURIComponent(url.toString()));
        selectPointer();
    }
    function selectPointer() {
        onCloseFloatWindows();
        tool = "pointer";
        pictureBoard();
    }
    function insertPpt(url) {
        if (!acceptPpt(url))
            return false;
        pptInserted(url.toString());
        progress.showText("正在导入ppt...");
        tool = "pen";
        return true;
    }

    width: 68
    height: column.height + 16
    x: Screen.virtualX + Screen.width - width - 8
    y: Screen.virtualY + (Screen.height - height) / 2
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.barColor

    Rectangle {
        anchors.fill: parent
        color: Theme.barColor
        border.color: Theme.barBorder

        Column {
            id: column
            y: 8
            spacing: 4
            anchors.horizontalCenter: parent.horizontalCenter
            IconButton {
                id: penButton
                objectName: "penButton"
                icon: "../image/pen.svg"
                text: "钢笔"
                checked: toolbar.tool === "pen"
                onClicked: toolbar.selectPen()
                // The pen's current colour and width.
                Rectangle {
                    objectName: "penSwatch"
                    width: Math.min(12, 4 + penPicker.sizes[penPicker.sizeIndex] / 2)
                    height: width
                    radius: width / 2
                    x: parent.width - width - 4
                    y: 4
                    color: penPicker.colorText(penPicker.colors[penPicker.colorIndex])
                    border.color: "#80ffffff"
                }
            }
            IconButton {
                id: highlighterButton
                objectName: "highlighterButton"
                icon: "../image/highlighter.svg"
                text: "荧光笔"
                checked: toolbar.tool === "highlighter"
                onClicked: toolbar.selectHighlighter()
                Rectangle {
                    objectName: "highlighterSwatch"
                    width: Math.min(12, 4 + highlighterPicker.sizes[highlighterPicker.sizeIndex] / 2)
                    height: width
                    radius: width / 2
                    x: parent.width - width - 4
                    y: 4
                    color: highlighterPicker.colorText(highlighterPicker.colors[highlighterPicker.colorIndex])
                    border.color: "#80ffffff"
                }
            }
            IconButton {
                objectName: "pointerButton"
                icon: "../image/pointer.svg"
                text: "选择"
                checked: toolbar.tool === "pointer"
                onClicked: toolbar.selectPointer()
            }
            IconButton {
                objectName: "eraserButton"
                icon: "../image/eraser.svg"
                text: "橡皮"
                checked: toolbar.tool === "eraser"
                onClicked: {
                    toolbar.onCloseFloatWindows();
                    toolbar.tool = "eraser";
                    toolbar.eraseMode();
                }
            }
            Rectangle { width: 44; height: 1; color: Theme.barBorder; anchors.horizontalCenter: parent.horizontalCenter }
            IconButton {
                objectName: "undoButton"
                icon: "../image/undo.svg"
                text: "撤销"
                onClicked: { toolbar.onCloseFloatWindows(); toolbar.undo(); }
            }
            IconButton {
                objectName: "redoButton"
                icon: "../image/redo.svg"
                text: "重做"
                onClicked: { toolbar.onCloseFloatWindows(); toolbar.redo(); }
            }
            IconButton {
                objectName: "clearPageButton"
                icon: "../image/clearpage.svg"
                text: "清空"
                onClicked: { toolbar.onCloseFloatWindows(); toolbar.clearPage(); }
            }
            Rectangle { width: 44; height: 1; color: Theme.barBorder; anchors.horizontalCenter: parent.horizontalCenter }
            IconButton {
                id: pictureButton
                objectName: "pictureButton"
                icon: "../image/picture.svg"
                text: "图片"
                onClicked: toolbar.togglePopup(picturePicker, pictureButton)
            }
            IconButton {
                objectName: "slidesButton"
                icon: "../image/slides.svg"
                text: "PPT"
                onClicked: {
                    toolbar.onCloseFloatWindows();
                    pptDialog.open();
                }
            }
        }
    }

    PenPicker {
        id: penPicker
        objectName: "penPicker"
        heading: "钢笔"
        colors: [0x000000, 0xfe0100, 0xff6700, 0xfef000, 0x16a949, 0x00ffff, 0x0001fe, 0xff00ff, 0xffffff]
        sizeIndex: 2
        colorIndex: 8
        onSizeChosen: toolbar.brushSizeChanged(size)
        onColorChosen: toolbar.brushColorChanged(color)
    }
    PenPicker {
        id: highlighterPicker
        objectName: "highlighterPicker"
        heading: "荧光笔"
        colors: [0x999999, 0xff9a99, 0xffc399, 0xfffa99, 0xdaf599, 0xa1ddb6, 0x99ffff, 0x999aff, 0xff9aff]
        sizeIndex: 0
        colorIndex: 0
        onSizeChosen: toolbar.brushSizeChanged(size)
        onColorChosen: toolbar.brushColorChanged(color)
    }
    PopupWindow {
        id: picturePicker
        objectName: "picturePicker"
        width: 200
        height: 112
        Column {
            anchors.centerIn: parent
            spacing: 8
            TextButton {
                objectName: "cameraButton"
                width: 168
                text: "马上照一张"
                onClicked: {
                    picturePicker.close();
                    toolbar.insertInsertFromCamera();
                }
            }
            TextButton {
                objectName: "localPictureButton"
                width: 168
                text: "导入本地图片"
                onClicked: {
                    picturePicker.close();
                    imageDialog.open();
                }
            }
        }
    }
    FileDialog {
        id: imageDialog
        title: "导入本地图片"
        nameFilters: ["image files (*.jpg *.png)"]
        selectMultiple: false
        onAccepted: toolbar.insertPicture(fileUrl)
    }
    FileDialog {
        id: pptDialog
        title: "导入PPT"
        nameFilters: ["ppt files (*.ppt *.pptx)"]
        selectMultiple: false
        onAccepted: toolbar.insertPpt(fileUrl)
    }
    ProgressWindow {
        id: progress
        objectName: "pptProgress"
    }
}
