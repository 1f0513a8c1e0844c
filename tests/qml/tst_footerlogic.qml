import QtQuick 2.15
import QtTest 1.15
import "qrc:/view/js/footer.js" as Footer

TestCase {
    name: "FooterLogic"

    function test_duration_data() {
        return [
            { tag: "nothing recorded", ms: 0, text: "00:00" },
            { tag: "a started second counts", ms: 1, text: "00:01" },
            { tag: "59,001 ms is a minute", ms: 59001, text: "01:00" },
            { tag: "exact minute", ms: 60000, text: "01:00" },
            { tag: "over an hour keeps minutes", ms: 3725000, text: "62:05" }
        ];
    }
    function test_duration(row) {
        compare(Footer.formatDuration(row.ms), row.text);
    }

    function test_tags_data() {
        return [
            { tag: "empty", type: 0, name: "empty" },
            { tag: "remark", type: 1, name: "remarks" },
            { tag: "book", type: 2, name: "book" },
            { tag: "question", type: 4, name: "question" },
            { tag: "remark and book", type: 3, name: "multimix" },
            { tag: "remark and question", type: 5, name: "multimix" },
            { tag: "book and question", type: 6, name: "multimix" },
            { tag: "all", type: 7, name: "multimix" }
        ];
    }
    function test_tags(row) {
        compare(Footer.tagName(row.type), row.name);
    }

    function test_booksMergeByBook() {
        var point = { time: 1000, id: "{p}", type: 0 };
        Footer.mergeBooks(point, [{ bookguid: "{b1}", bookpage: [5, 3] }]);
        Footer.mergeBooks(point, [{ bookguid: "{b1}", bookpage: [3, 4] }, { bookguid: "{b2}", bookpage: [1] }]);
        compare(point.type, 2);
        compare(point.bookpages.length, 2);
        compare(point.bookpages[0].bookpage, [3, 4, 5]);
        compare(point.bookpages[1].bookpage, [1]);
    }

    function test_normalizeDropsEmptyRemark() {
        var point = Footer.normalize({ time: 1, id: "{p}", type: 5, remark: "",
                                       questions: [{ questionguid: "{q}" }] });
        compare(point.type, 4);
        verify(point.remark === undefined);
        point = Footer.normalize({ time: 1, id: "{p}", type: 4, questions: [] });
        compare(point.type, 0);
        verify(point.questions === undefined);
    }
}
