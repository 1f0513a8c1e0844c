import QtQuick 2.15
import QtTest 1.15

// The scenes are created in a visible item: the test case itself is never shown.
Item {
    id: stage
    width: 600
    height: 80

TestCase {
    id: test
    name: "Pager"
    when: windowShown
    width: 600
    height: 80

    property var pager

    SignalSpy { id: clicks; signalName: "pageClick" }

    function init() {
        var component = Qt.createComponent("qrc:/level/qml/Pages.qml");
        compare(component.status, Component.Ready, component.errorString());
        pager = component.createObject(stage, {width: 600, height: 56});
        clicks.target = pager;
        clicks.clear();
        pager.setPages(["1", "2", "3"], ["1", "2", "3"]);
        // The row places its pages on the next frame.
        waitForRendering(pager);
    }
    function cleanup() {
        pager.destroy();
    }

    function test_firstPageMarked() {
        compare(pager.count, 3);
        compare(pager.selectedId, "1");
    }

    function test_clicks_data() {
        return [
            { tag: "another page", page: "2", reported: 1, selected: "2" },
            { tag: "the current page does nothing", page: "1", reported: 0, selected: "1" },
            { tag: "a page that is not there", page: "9", reported: 0, selected: "1" }
        ];
    }
    function test_clicks(row) {
        var page = findChild(pager, "page" + row.page);
        if (page)
            mouseClick(page);
        else
            pager.clickPage(row.page);
        compare(clicks.count, row.reported);
        if (row.reported)
            compare(clicks.signalArguments[0][0], row.page);
        compare(pager.selectedId, row.selected);
    }

    function test_checkedByTheView() {
        verify(pager.setPageChecked("3"));
        compare(pager.selectedId, "3");
        compare(clicks.count, 0);
        mouseClick(findChild(pager, "page3"));
        compare(clicks.count, 0);
        verify(!pager.setPageChecked("7"));
        compare(pager.selectedId, "3");
    }

    function test_clearAndRefill() {
        pager.clearPages();
        compare(pager.count, 0);
        compare(pager.selectedId, "");
        pager.setPages(["1", "2"], ["1", "2"]);
        compare(pager.count, 2);
        compare(pager.selectedId, "1");
    }
}
}
