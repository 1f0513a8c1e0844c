import QtQuick 2.15
import QtTest 1.15

TestCase {
    id: test
    name: "RecordingToolbar"

    property var toolbar

    SignalSpy { id: images; signalName: "imageInserted" }
    SignalSpy { id: slides; signalName: "pptInserted" }

    function init() {
        var component = Qt.createComponent("qrc:/view/qml/RecordingToolbar.qml");
        compare(component.status, Component.Ready, component.errorString());
        toolbar = component.createObject(test);
        images.target = toolbar;
        slides.target = toolbar;
        images.clear();
        slides.clear();
    }
    function cleanup() {
        toolbar.onPptConvertError();
        toolbar.destroy();
    }

    function test_slideFiles_data() {
        return [
            { tag: "pptx", url: "file:///home/t/第一课.pptx", accepted: true },
            { tag: "ppt", url: "file:///home/t/lesson.ppt", accepted: true },
            { tag: "picture", url: "file:///home/t/photo.jpg", accepted: false },
            { tag: "pdf", url: "file:///home/t/notes.pdf", accepted: false },
            { tag: "nothing chosen", url: "", accepted: false }
        ];
    }
    function test_slideFiles(row) {
        toolbar.tool = "eraser";
        compare(toolbar.insertPpt(row.url), row.accepted);
        compare(slides.count, row.accepted ? 1 : 0);
        compare(findChild(toolbar, "pptProgress").visible, row.accepted);
        compare(toolbar.tool, row.accepted ? "pen" : "eraser");
    }

    function test_pictureUrlDecoded() {
        toolbar.insertPicture("file:///home/t/%E7%85%A7%E7%89%87%201.png");
        compare(images.count, 1);
        compare(images.signalArguments[0][0], "file:///home/t/照片 1.png");
        compare(toolbar.tool, "pointer");
    }
}
