.pragma library

// Pure helpers of the record and preview footers, kept apart from the scenes so that the scene
// tests can check them on their own.

// Checkpoint type bits.
var TypeRemark = 1;
var TypeBook = 2;
var TypeQuestion = 4;

function pad2(n) {
    return n < 10 ? "0" + n : "" + n;
}

// "mm:ss" with the seconds rounded up: a lesson of 59,001 ms has begun its second minute.
function formatDuration(ms) {
    var seconds = Math.ceil(Math.max(0, ms) / 1000);
    return pad2(Math.floor(seconds / 60)) + ":" + pad2(seconds % 60);
}

// Plain "mm:ss" of a position (rounded down): a slider position is not a length.
function formatPosition(ms) {
    var seconds = Math.floor(Math.max(0, ms) / 1000);
    return pad2(Math.floor(seconds / 60)) + ":" + pad2(seconds % 60);
}

function pageLabel(current, total) {
    return (current + 1) + " / " + total;
}

// Tag image of a checkpoint by its type value.
function tagName(type) {
    switch (type) {
    case 0: return "empty";
    case 1: return "remarks";
    case 2: return "book";
    case 4: return "question";
    default: return "multimix";
    }
}

function copy(value) {
    return JSON.parse(JSON.stringify(value));
}

// Index of the checkpoint at exactly `time`, or -1.
function indexAt(points, time) {
    for (var i = 0; i < points.length; ++i) {
        if (points[i].time === time)
            return i;
    }
    return -1;
}

// Position at which a checkpoint of `time` keeps the list in time order.
function insertionIndex(points, time) {
    var i = 0;
    while (i < points.length && points[i].time <= time)
        ++i;
    return i;
}

// Every "questionguid" of every checkpoint, in list order.
function questionGuids(points) {
    var ids = [];
    for (var i = 0; i < points.length; ++i) {
        var questions = points[i].questions || [];
        for (var j = 0; j < questions.length; ++j)
            ids.push(questions[j].questionguid);
    }
    return ids;
}

// Adds questions to a checkpoint, skipping ones it already holds.
function mergeQuestions(point, questions) {
    var list = point.questions || [];
    for (var i = 0; i < questions.length; ++i) {
        var known = false;
        for (var j = 0; j < list.length; ++j) {
            if (list[j].questionguid === questions[i].questionguid)
                known = true;
        }
        if (!known)
            list.push(questions[i]);
    }
    point.questions = list;
    if (list.length > 0)
        point.type |= TypeQuestion;
    return point;
}

// Adds books to a checkpoint; pages of a book it already holds are merged into that book.
function mergeBooks(point, books) {
    var list = point.bookpages || [];
    for (var i = 0; i < books.length; ++i) {
        var book = books[i];
        var target = null;
        for (var j = 0; j < list.length; ++j) {
            if (list[j].bookguid === book.bookguid)
                target = list[j];
        }
        if (!target) {
            target = copy(book);
            target.bookpage = [];
            list.push(target);
        }
        var pages = book.bookpage || [];
        for (var k = 0; k < pages.length; ++k) {
            if (target.bookpage.indexOf(pages[k]) < 0)
                target.bookpage.push(pages[k]);
        }
        target.bookpage.sort(function (a, b) { return a - b; });
    }
    point.bookpages = list;
    if (list.length > 0)
        point.type |= TypeBook;
    return point;
}

// Recomputes a checkpoint's type from what it holds; an empty remark is dropped.
function normalize(point) {
    var type = 0;
    if (point.remark !== undefined && point.remark !== "")
        type |= TypeRemark;
    else
        delete point.remark;
    if (point.bookpages && point.bookpages.length > 0)
        type |= TypeBook;
    else
        delete point.bookpages;
    if (point.questions && point.questions.length > 0)
        type |= TypeQuestion;
    else
        delete point.questions;
    point.type = type;
    return point;
}

// Checkpoints up to `duration`; later ones cannot be reached in the lesson. A duration that is
// not known yet (0 or less) keeps everything.
function withinDuration(points, duration) {
    if (duration <= 0)
        return points;
    return points.filter(function (p) { return p.time <= duration; });
}

// "题目 2 · 课本页 3 · 备注" summary of a checkpoint.
function summary(point) {
    var parts = [];
    if (point.questions && point.questions.length > 0)
        parts.push("题目 " + point.questions.length);
    if (point.bookpages && point.bookpages.length > 0) {
        var pages = 0;
        for (var i = 0; i < point.bookpages.length; ++i)
            pages += (point.bookpages[i].bookpage || []).length;
        parts.push("课本页 " + pages);
    }
    if (point.remark)
        parts.push("备注");
    return parts.length > 0 ? parts.join(" · ") : "尚未添加内容";
}
