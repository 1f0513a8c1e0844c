import QtQuick 2.15
import QtTest 1.15

// The bars are created in a visible item: the test case itself is never shown.
Item {
    id: stage
    width: 1200
    height: 80

TestCase {
    id: test
    name: "RecordFooter"
    when: windowShown
    width: 1200
    height: 80

    property var footer

    SignalSpy { id: started; signalName: "start" }
    SignalSpy { id: paused; signalName: "pause" }
    SignalSpy { id: background; signalName: "backgroundChanged" }
    SignalSpy { id: gotoPage; signalName: "gotoPage" }

    function init() {
        var component = Qt.createComponent("qrc:/view/qml/RecordFooter.qml");
        compare(component.status, Component.Ready, component.errorString());
        footer = component.createObject(stage, { width: 1200, height: 72 });
        started.target = footer;
        paused.target = footer;
        background.target = footer;
        gotoPage.target = footer;
        started.clear(); paused.clear(); background.clear(); gotoPage.clear();
    }
    function cleanup() {
        footer.reset();
        footer.destroy();
    }
    function find(name) {
        return findChild(footer, name);
    }

    function test_timeLabel_data() {
        return [
            { tag: "initial", ms: -1, text: "00:00" },
            { tag: "zero", ms: 0, text: "00:00" },
            { tag: "seconds rounded up", ms: 59001, text: "01:00" },
            { tag: "minutes and seconds", ms: 754200, text: "12:35" }
        ];
    }
    function test_timeLabel(row) {
        if (row.ms >= 0)
            footer.setDuration(row.ms);
        compare(find("timeLabel").text, row.text);
    }

    function test_pageLabel() {
        compare(find("pageLabel").text, "0 / 0");
        footer.onPagesChanged(0, 1);
        compare(find("pageLabel").text, "1 / 1");
        footer.onPagesChanged(9, 12);
        compare(find("pageLabel").text, "10 / 12");
        // After a continuation no page is current until the teacher picks one.
        footer.onPagesChanged(-1, 12);
        compare(find("pageLabel").text, "0 / 12");
    }

    function test_recordButtonPulsesWhileRecording() {
        var button = find("recordButton");
        mouseClick(button);
        compare(started.count, 1);
        verify(footer.recording);
        verify(find("previewButton").visible);
        var icon = button.children[0];
        tryVerify(function () { return icon.opacity < 0.9; }, 2000, "the record button pulses");
        mouseClick(button);
        compare(paused.count, 1);
        verify(!footer.recording);
        tryCompare(icon, "opacity", 1);
        // The preview button stays: there is a recording to preview.
        verify(find("previewButton").visible);
    }

    function test_backgroundValues() {
        var picker = find("backgroundPicker");
        mouseClick(find("backgroundButton"));
        verify(picker.visible);
        for (var i = 0; i < 6; ++i)
            findChild(picker.panel, "texture" + i).children[1].clicked(null);
        for (var j = 0; j < 10; ++j)
            findChild(picker.panel, "backgroundColor" + j).children[1].clicked(null);
        compare(background.count, 16);
        for (var k = 0; k < 16; ++k)
            compare(background.signalArguments[k][0], k);
        footer.closeFloatWindows();
        verify(!picker.visible);
    }

    function test_pageChooser() {
        footer.onPagesChanged(0, 4);
        var chooser = find("pageChooser");
        mouseClick(find("pageBox"));
        verify(chooser.visible);
        compare(chooser.height, 52 + 4 * 40);
        footer.closeFloatWindows();
        verify(!chooser.visible);
    }
}
}
