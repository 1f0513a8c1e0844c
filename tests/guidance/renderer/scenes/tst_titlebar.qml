import QtQuick 2.15
import QtTest 1.15

// The scenes are created in a visible item: the test case itself is never shown.
Item {
    id: stage
    width: 800
    height: 80

TestCase {
    id: test
    name: "QuestionTitlebar"
    when: windowShown
    width: 800
    height: 80

    property var titlebar

    function init() {
        QuestionRedndererHost.QuestionCount = 0;
        QuestionRedndererHost.submitButtonText = "提交答案";
        QuestionRedndererHost.closeButtonVisible = false;
        var component = Qt.createComponent("qrc:/level/qml/QuestionRendererTitlebar.qml");
        compare(component.status, Component.Ready, component.errorString());
        titlebar = component.createObject(stage, {width: 800, height: 56});
    }
    function cleanup() {
        titlebar.destroy();
    }

    function test_followsTheView() {
        compare(findChild(titlebar, "title").text, "共0题");
        QuestionRedndererHost.QuestionCount = 7;
        compare(findChild(titlebar, "title").text, "共7题");
        QuestionRedndererHost.submitButtonText = "提交笔记";
        compare(findChild(titlebar, "submitText").text, "提交笔记");
        verify(!findChild(titlebar, "closeButton").visible);
        QuestionRedndererHost.closeButtonVisible = true;
        verify(findChild(titlebar, "closeButton").visible);
    }

    function test_buttonsReachTheView() {
        QuestionRedndererHost.closeButtonVisible = true;
        var submits = QuestionRedndererHost.submitClicks;
        var closes = QuestionRedndererHost.closeClicks;
        mouseClick(findChild(titlebar, "submitButton"));
        compare(QuestionRedndererHost.submitClicks, submits + 1);
        mouseClick(findChild(titlebar, "closeButton"));
        compare(QuestionRedndererHost.closeClicks, closes + 1);
    }
}
}
