import QtQuick 2.15
import QtTest 1.15

// The bars are created in a visible item: the test case itself is never shown.
Item {
    id: stage
    width: 1200
    height: 200

TestCase {
    id: test
    name: "PreviewFooter"
    when: windowShown
    width: 1200
    height: 200

    property var footer

    SignalSpy { id: continued; signalName: "continueRecord" }
    SignalSpy { id: seeked; signalName: "seek" }
    SignalSpy { id: removedQuestions; target: FooterHost; signalName: "previewQuestionsSignal" }

    function question(id) {
        return { questionguid: id, fileguid: "", questionname: "题目" + id,
                 subjectname: "数学", gradename: "七年级" };
    }
    function points() {
        return [
            { time: 90000, id: "{c}", type: 4, questions: [question("{q3}")] },
            { time: 10000, id: "{a}", type: 4, questions: [question("{q1}"), question("{q2}")] },
            { time: 50000, id: "{b}", type: 1, remark: "看黑板" }
        ];
    }

    function init() {
        var component = Qt.createComponent("qrc:/view/qml/PreviewFooter.qml");
        compare(component.status, Component.Ready, component.errorString());
        footer = component.createObject(stage, { width: 1200, height: 188 });
        continued.target = footer;
        seeked.target = footer;
        continued.clear();
        seeked.clear();
        removedQuestions.clear();
    }
    function cleanup() {
        footer.reset();
        footer.destroy();
    }

    function test_checkpointsInTimeOrder() {
        footer.setDuration(120000);
        footer.setAuxData(points());
        var data = footer.getAuxData();
        compare(data.map(function (p) { return p.time; }), [10000, 50000, 90000]);
        compare(footer.getQuestionGuids(), ["{q1}", "{q2}", "{q3}"]);
        compare(findChild(footer, "checkpointList").count, 3);
    }

    function test_lateCheckpointsDropped_data() {
        return [
            { tag: "duration unknown keeps all", duration: 0, times: [10000, 50000, 90000] },
            { tag: "end at a checkpoint keeps it", duration: 50000, times: [10000, 50000] },
            { tag: "short lesson", duration: 20000, times: [10000] }
        ];
    }
    function test_lateCheckpointsDropped(row) {
        footer.setAuxData(points());
        if (row.duration > 0)
            footer.setDuration(row.duration);
        compare(footer.getAuxData().map(function (p) { return p.time; }), row.times);
        compare(footer.getDuration(), row.duration);
    }

    function test_addCheckpointAtSlider() {
        footer.setDuration(120000);
        footer.position = 33000;
        compare(footer.addCheckpoint(), 0);
        // A second press at the same time opens the same checkpoint.
        compare(footer.addCheckpoint(), 0);
        var data = footer.getAuxData();
        compare(data.length, 1);
        compare(data[0].time, 33000);
        compare(data[0].type, 0);
        verify(/^\{[0-9a-f-]{36}\}$/.test(data[0].id), data[0].id);
        verify(findChild(footer, "checkpointDetail").visible);
    }

    function test_answersFillTheirCheckpoint() {
        footer.setDuration(120000);
        footer.setAuxData(points());
        footer.onQuestionsDetailGetDone(50000, [question("{q9}")]);
        footer.onBookpagesDetailGetDone(50000, JSON.stringify([{ bookguid: "{b}", bookpage: [7] }]));
        // An empty answer changes nothing.
        footer.onQuestionsDetailGetDone(10000, []);
        // An answer for a time without a checkpoint makes one there; past the end none.
        footer.onBookpagesDetailGetDone(70000, [{ bookguid: "{b}", bookpage: [8] }]);
        footer.onBookpagesDetailGetDone(130000, [{ bookguid: "{b}", bookpage: [9] }]);
        var data = footer.getAuxData();
        compare(data.length, 4);
        compare(data[1].type, 7);
        compare(data[1].bookpages[0].bookpage, [7]);
        compare(data[2].time, 70000);
        compare(data[2].type, 2);
        compare(footer.getQuestionGuids(), ["{q1}", "{q2}", "{q9}", "{q3}"]);
    }

    function test_emptyRemarkNotSaved() {
        footer.setDuration(120000);
        footer.setAuxData(points());
        footer.setRemark(1, "");
        var saved = footer.getAuxData()[1];
        compare(saved.type, 0);
        verify(saved.remark === undefined);
    }

    function test_removeQuestionAndCheckpoint() {
        footer.setDuration(120000);
        footer.setAuxData(points());
        footer.removeQuestion(0, "{q1}");
        compare(footer.getQuestionGuids(), ["{q2}", "{q3}"]);
        footer.removeCheckpoint(0);
        compare(footer.getQuestionGuids(), ["{q3}"]);
        compare(footer.getAuxData().length, 2);
    }

    function test_questionsWithoutFilesPreviewAtOnce() {
        footer.previewQuestions([question("{q1}"), question("{q2}")]);
        compare(removedQuestions.count, 1);
        compare(removedQuestions.signalArguments[0][0], ["{q1}", "{q2}"]);
    }

    function test_continuePrompt_data() {
        return [
            { tag: "from the current point", position: 40000, button: "fromCurrentButton",
              seeks: [], continuesAt: 40000, duration: 40000, kept: 1 },
            { tag: "from the end, slider inside", position: 40000, button: "fromEndButton",
              seeks: [120000], continuesAt: 120000, duration: 120000, kept: 3 },
            { tag: "from the end, slider at the end", position: 120000, button: "fromEndButton",
              seeks: [], continuesAt: 120000, duration: 120000, kept: 3 },
            { tag: "from the very start is refused", position: 0, button: "fromCurrentButton",
              seeks: [], continuesAt: -1, duration: 120000, kept: 3 }
        ];
    }
    function test_continuePrompt(row) {
        footer.setDuration(120000);
        footer.setAuxData(points());
        footer.position = row.position;
        footer.onContinueRecordPrompt();
        var prompt = findChild(footer, "continuePrompt");
        verify(prompt.visible);
        compare(findChild(prompt, "totalText").text, "02:00");
        compare(findChild(prompt, "currentText").text,
                row.position === 120000 ? "02:00" : (row.position === 0 ? "00:00" : "00:40"));
        findChild(prompt, row.button).clicked();
        verify(!prompt.visible);
        compare(seeked.count, row.seeks.length);
        for (var i = 0; i < row.seeks.length; ++i)
            compare(seeked.signalArguments[i][0], row.seeks[i]);
        if (row.continuesAt < 0) {
            compare(continued.count, 0);
        } else {
            compare(continued.count, 1);
            compare(continued.signalArguments[0][0], row.continuesAt);
        }
        compare(footer.getDuration(), row.duration);
        compare(footer.getAuxData().length, row.kept);
    }
}
}
