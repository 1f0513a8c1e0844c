.pragma library

// Checkpoint rules shared by the player scene and its pop-ups.

var TYPE_REMARK = 1;
var TYPE_BOOK = 2;
var TYPE_EXERCISE = 4;

var COLOR_DONE = "#51BF78";
var COLOR_TODO = "#FF6600";

function pad(n) {
    return n < 10 ? "0" + n : "" + n;
}

// "mm:ss", or "h:mm:ss" past an hour.
function formatTime(ms) {
    var total = Math.max(0, Math.floor((ms || 0) / 1000));
    var h = Math.floor(total / 3600);
    var m = Math.floor((total % 3600) / 60);
    var s = total % 60;
    return (h > 0 ? h + ":" + pad(m) : pad(m)) + ":" + pad(s);
}

function exerciseKey(point) {
    return point.id + "#-1";
}

function pageKey(bookGuid, page) {
    return bookGuid + "#" + page;
}

function hasExercise(point) {
    return (point.type & TYPE_EXERCISE) !== 0 && point.questions.length > 0;
}

// Every key a checkpoint needs passed before it is finished.
function requiredKeys(point) {
    var keys = [];
    if (hasExercise(point))
        keys.push(exerciseKey(point));
    if ((point.type & TYPE_BOOK) !== 0) {
        for (var i = 0; i < point.bookpages.length; ++i) {
            var book = point.bookpages[i];
            for (var j = 0; j < book.bookpage.length; ++j)
                keys.push(pageKey(book.bookguid, book.bookpage[j]));
        }
    }
    return keys;
}

function isFinished(point, passed) {
    var keys = requiredKeys(point);
    for (var i = 0; i < keys.length; ++i) {
        if (passed[keys[i]] !== true)
            return false;
    }
    return true;
}

// The first checkpoint in list order that is not finished, or null.
function nextCheckpoint(points, passed) {
    for (var i = 0; i < points.length; ++i) {
        if (!isFinished(points[i], passed))
            return points[i];
    }
    return null;
}

// Checkpoints as the scene keeps them, from the checkpoint file's text: anything that is not an
// object with an id and a time is left out, unknown type bits are dropped, times are clamped to
// the lesson, and the list is ordered by time (a file may list them in any order).
function parseCheckpoints(text, lengthMs) {
    var list = [];
    var parsed;
    try {
        parsed = JSON.parse(text);
    } catch (e) {
        return {points: [], error: true};
    }
    if (!Array.isArray(parsed))
        return {points: [], error: true};
    var error = false;
    for (var i = 0; i < parsed.length; ++i) {
        var p = parsed[i];
        if (!p || typeof p !== "object" || typeof p.id !== "string" || typeof p.time !== "number") {
            error = true;
            continue;
        }
        var point = {
            id: p.id,
            time: Math.max(0, p.time),
            type: (typeof p.type === "number" ? p.type : 0) & 7,
            tag: p.tag || "",
            remark: typeof p.remark === "string" ? p.remark : "",
            questions: Array.isArray(p.questions) ? p.questions : [],
            bookpages: []
        };
        if (Array.isArray(p.bookpages)) {
            for (var b = 0; b < p.bookpages.length; ++b) {
                var book = p.bookpages[b] || {};
                var pages = Array.isArray(book.bookpage) ? book.bookpage.filter(function(n) {
                    return typeof n === "number";
                }) : [];
                pages.sort(function(a, c) { return a - c; });
                point.bookpages.push({bookguid: book.bookguid || "", bookname: book.bookname || "",
                                      bookpage: pages});
            }
        }
        if (lengthMs > 0 && point.time > lengthMs)
            point.time = lengthMs;
        list.push(point);
    }
    list.sort(function(a, c) { return a.time - c.time; });
    return {points: list, error: error};
}

// The marker icon's letter for a checkpoint's type.
function markerText(type) {
    var kinds = 0;
    if (type & TYPE_REMARK) ++kinds;
    if (type & TYPE_BOOK) ++kinds;
    if (type & TYPE_EXERCISE) ++kinds;
    if (kinds > 1)
        return "多";
    if (type & TYPE_EXERCISE)
        return "题";
    if (type & TYPE_BOOK)
        return "书";
    return "注";
}

// Pages in rows of three.
function rowsOfThree(pages) {
    var rows = [];
    for (var i = 0; i < pages.length; i += 3)
        rows.push(pages.slice(i, i + 3));
    return rows;
}
