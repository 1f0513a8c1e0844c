// The whiteboard page: strokes on the "whiteboard" layer, pictures on the "pictureboard" layer,
// a background and a back image behind both. The host calls the global functions at the end of
// this file (each answers "ok") and hears from the page through VantorHost.post(json).
//
// Everything is laid out in board units: the reference area of 1920 x 1080 units always fits the
// window, so a lesson drawn on one screen replays in the same place on another.
//
// A stroke chunk is one compact JSON object:
//   {"x":[x0,y0,x1,y1,...],"t":kind,"c":colour,"w":width,"a":alpha}
// "x" holds the points in tenths of a unit, "t" is 0 pen, 1 highlighter, 2 eraser, "c" the colour
// as 0xRRGGBB, "w" the line width in units, "a" the opacity (0-255). Chunks may be concatenated.
//
// A chunk that starts with the page mark {"x":[],"page":1} holds the whole page: the strokes
// before the mark are dropped and the strokes after it are the page. The page sends one after
// an undo, a redo that takes strokes away, or clearing the page, so that a recording replayed
// chunk by chunk (or all chunks of a page joined) shows what the teacher saw. The mark carries
// an empty "x" so that whoever sorts board items by their first object takes it for strokes.
(function () {
    'use strict';

    var REFERENCE_WIDTH = 1920;
    var REFERENCE_HEIGHT = 1080;
    var POINT_SCALE = 10; // points are stored in tenths of a unit
    var PEN = 0, HIGHLIGHTER = 1, ERASER = 2;

    var board = document.getElementById('board');
    var strokesCanvas = document.getElementById('strokes');
    var inkCanvas = document.getElementById('ink');
    var whiteboard = document.getElementById('whiteboard');
    var pictureboard = document.getElementById('pictureboard');
    var picturesLayer = document.getElementById('pictures');
    var background = document.getElementById('background');
    var backimage = document.getElementById('backimage');

    var state = {
        strokes: [],
        pictures: [], // in z-order, the last on top: {id, u, w, h, r, l, t, element}
        scale: 1,
        widthPx: 0,
        heightPx: 0,
        ratio: 1,
        readOnly: false,
        erase: false,
        highlighter: false,
        colour: 0,
        width: 4,
        eraserWidth: 24,
        alpha: 255,
        current: null, // the stroke being drawn
        snapshot: null, // the strokes before an eraser stroke started
        framePending: false,
        gesture: null, // picture being moved, resized or rotated
        undo: [], // the teacher's actions on this page, the last one at the end
        redo: [],
        popupOpen: false, // the host has a pop-up open: the next press only closes it
        areaTop: 0, // room kept free above and below the board, in pixels
        areaBottom: 0
    };
    var HISTORY_LIMIT = 100;
    var PAGE_MARK = {x: [], page: 1};

    function post(message) {
        if (window.VantorHost)
            window.VantorHost.post(JSON.stringify(message));
    }

    function postPictureEvent(event) {
        post({msg: 'pictureboard', data: JSON.stringify(event)});
    }

    // ---- strokes -----------------------------------------------------------------------------

    function cssColour(value) {
        var v = (Number(value) >>> 0) & 0xffffff;
        return '#' + ('000000' + v.toString(16)).slice(-6);
    }

    function setBoardTransform(ctx) {
        var f = state.ratio * state.scale / POINT_SCALE;
        ctx.setTransform(f, 0, 0, f, 0, 0);
    }

    // Draws one stroke the same way live and on replay, so a replayed board matches the drawn
    // one pixel for pixel.
    function renderStroke(ctx, stroke) {
        var p = stroke.x;
        if (!p || p.length < 2)
            return;
        ctx.save();
        setBoardTransform(ctx);
        var kind = stroke.t | 0;
        var width = Math.max(0.1, Number(stroke.w) || 1) * POINT_SCALE;
        if (kind === ERASER) {
            ctx.globalCompositeOperation = 'destination-out';
            ctx.globalAlpha = 1;
            ctx.strokeStyle = ctx.fillStyle = '#000000';
        } else {
            var a = stroke.a === undefined ? 255 : Number(stroke.a);
            ctx.globalAlpha = Math.max(0, Math.min(255, a)) / 255;
            ctx.strokeStyle = ctx.fillStyle = cssColour(stroke.c);
        }
        ctx.lineWidth = width;
        ctx.lineCap = 'round';
        ctx.lineJoin = 'round';
        var n = Math.floor(p.length / 2);
        ctx.beginPath();
        if (n === 1) {
            ctx.arc(p[0], p[1], width / 2, 0, Math.PI * 2);
            ctx.fill();
        } else {
            ctx.moveTo(p[0], p[1]);
            for (var i = 1; i < n - 1; ++i) {
                var mx = (p[2 * i] + p[2 * i + 2]) / 2;
                var my = (p[2 * i + 1] + p[2 * i + 3]) / 2;
                ctx.quadraticCurveTo(p[2 * i], p[2 * i + 1], mx, my);
            }
            ctx.lineTo(p[2 * n - 2], p[2 * n - 1]);
            ctx.stroke();
        }
        ctx.restore();
    }

    function clearCanvas(canvas) {
        var ctx = canvas.getContext('2d');
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.clearRect(0, 0, canvas.width, canvas.height);
    }

    function redrawStrokes() {
        clearCanvas(strokesCanvas);
        var ctx = strokesCanvas.getContext('2d');
        for (var i = 0; i < state.strokes.length; ++i)
            renderStroke(ctx, state.strokes[i]);
    }

    // Splits concatenated JSON objects ("{..}{..}") at the top level; strings may hold braces.
    function splitObjects(text) {
        var parts = [];
        var depth = 0, start = -1, inString = false, escaped = false;
        for (var i = 0; i < text.length; ++i) {
            var ch = text.charCodeAt(i);
            if (inString) {
                if (escaped)
                    escaped = false;
                else if (ch === 92) // backslash
                    escaped = true;
                else if (ch === 34) // quote
                    inString = false;
                continue;
            }
            if (ch === 34) {
                inString = true;
            } else if (ch === 123) { // {
                if (depth === 0)
                    start = i;
                ++depth;
            } else if (ch === 125 && depth > 0) { // }
                --depth;
                if (depth === 0)
                    parts.push(text.substring(start, i + 1));
            }
        }
        return parts;
    }

    function isPageMark(item) {
        return item.page === 1 && item.x.length === 0;
    }

    // The stroke chunks in a text; other board items (pictures, slides) are skipped. `reset` is
    // set when the text holds a page mark: the strokes are then the page, not an addition.
    function parseStrokes(text, result) {
        var strokes = [];
        var parts = splitObjects(String(text || ''));
        for (var i = 0; i < parts.length; ++i) {
            var item;
            try {
                item = JSON.parse(parts[i]);
            } catch (e) {
                continue;
            }
            if (!item || typeof item !== 'object' || !Array.isArray(item.x))
                continue;
            if (isPageMark(item)) {
                strokes = [];
                if (result)
                    result.reset = true;
                continue;
            }
            strokes.push(item);
        }
        return strokes;
    }

    function pageChunk(strokes) {
        var text = JSON.stringify(PAGE_MARK);
        for (var i = 0; i < strokes.length; ++i)
            text += JSON.stringify(strokes[i]);
        return text;
    }

    // ---- undo and redo -----------------------------------------------------------------------

    // Each entry knows how to take itself back and to do itself again; both report to the host
    // as the teacher's own actions do, so the recording follows.
    function remember(entry) {
        state.undo.push(entry);
        if (state.undo.length > HISTORY_LIMIT)
            state.undo.shift();
        state.redo = [];
    }

    function forgetHistory() {
        state.undo = [];
        state.redo = [];
    }

    function postPage() {
        post({msg: 'whiteboard', data: pageChunk(state.strokes)});
    }

    function strokeEntry(stroke) {
        return {
            undo: function () {
                var i = state.strokes.lastIndexOf(stroke);
                if (i >= 0)
                    state.strokes.splice(i, 1);
                redrawStrokes();
                postPage();
            },
            redo: function () {
                state.strokes.push(stroke);
                renderStroke(strokesCanvas.getContext('2d'), stroke);
                post({msg: 'whiteboard', data: JSON.stringify(stroke)});
            }
        };
    }

    function pictureValues(picture) {
        return {id: picture.id, u: picture.u, w: picture.w, h: picture.h, r: picture.r,
                l: picture.l, t: picture.t};
    }

    // A picture moved, resized or rotated: `before` and `after` hold its values, m the event.
    function pictureChangeEntry(m, before, after) {
        function put(values) {
            var index = findPicture(values.id);
            if (index < 0)
                return;
            var picture = state.pictures[index];
            picture.l = values.l;
            picture.t = values.t;
            picture.w = values.w;
            picture.h = values.h;
            picture.r = values.r;
            layoutPicture(picture);
            postPictureEvent(pictureEvent(m, picture));
        }
        return {
            undo: function () { put(before); },
            redo: function () { put(after); }
        };
    }

    function addPictureBack(values) {
        if (findPicture(values.id) >= 0)
            return;
        postPictureEvent(pictureEvent(1, createPicture(values)));
    }

    function removePictureById(id) {
        var index = findPicture(id);
        if (index < 0)
            return;
        var picture = state.pictures[index];
        removePicture(index);
        postPictureEvent(pictureEvent(2, picture));
    }

    function pictureAddedEntry(values) {
        return {
            undo: function () { removePictureById(values.id); },
            redo: function () { addPictureBack(values); }
        };
    }

    function pictureRemovedEntry(values) {
        return {
            undo: function () { addPictureBack(values); },
            redo: function () { removePictureById(values.id); }
        };
    }

    // Clearing the page removes each picture with its own event: the recording does not keep
    // the "all pictures cleared" event.
    function clearPageEntry(strokes, pictures) {
        return {
            undo: function () {
                state.strokes = strokes.slice();
                redrawStrokes();
                postPage();
                for (var i = 0; i < pictures.length; ++i)
                    addPictureBack(pictures[i]);
            },
            redo: function () { clearPageNow(); }
        };
    }

    function clearPageNow() {
        endStroke(null, true);
        state.gesture = null;
        state.strokes = [];
        redrawStrokes();
        postPage();
        while (state.pictures.length)
            removePictureById(state.pictures[state.pictures.length - 1].id);
    }

    // ---- live drawing ------------------------------------------------------------------------

    function boardPoint(event) {
        var rect = board.getBoundingClientRect();
        var zoom = rect.width > 0 && board.offsetWidth > 0 ? rect.width / board.offsetWidth : 1;
        var x = (event.clientX - rect.left) / zoom / state.scale;
        var y = (event.clientY - rect.top) / zoom / state.scale;
        return {x: x, y: y};
    }

    function addPoint(stroke, event) {
        var pt = boardPoint(event);
        var x = Math.round(pt.x * POINT_SCALE);
        var y = Math.round(pt.y * POINT_SCALE);
        var p = stroke.x;
        if (p.length >= 2 && p[p.length - 2] === x && p[p.length - 1] === y)
            return;
        p.push(x, y);
    }

    function renderLive() {
        state.framePending = false;
        var stroke = state.current;
        if (!stroke)
            return;
        if (stroke.t === ERASER) {
            var ctx = strokesCanvas.getContext('2d');
            restoreSnapshot();
            renderStroke(ctx, stroke);
        } else {
            clearCanvas(inkCanvas);
            renderStroke(inkCanvas.getContext('2d'), stroke);
        }
    }

    function scheduleLive() {
        if (state.framePending)
            return;
        state.framePending = true;
        window.requestAnimationFrame(renderLive);
    }

    function takeSnapshot() {
        if (!state.snapshot)
            state.snapshot = document.createElement('canvas');
        state.snapshot.width = strokesCanvas.width;
        state.snapshot.height = strokesCanvas.height;
        var ctx = state.snapshot.getContext('2d');
        ctx.globalCompositeOperation = 'copy';
        ctx.drawImage(strokesCanvas, 0, 0);
    }

    function restoreSnapshot() {
        var ctx = strokesCanvas.getContext('2d');
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalCompositeOperation = 'copy';
        ctx.drawImage(state.snapshot, 0, 0);
        ctx.restore();
    }

    function beginStroke(event) {
        var stroke;
        if (state.erase) {
            stroke = {x: [], t: ERASER, w: state.eraserWidth};
            takeSnapshot();
        } else if (state.highlighter) {
            stroke = {x: [], t: HIGHLIGHTER, c: state.colour,
                      w: Math.max(4, Math.min(200, state.width * 12)), a: state.alpha};
        } else {
            stroke = {x: [], t: PEN, c: state.colour,
                      w: Math.max(1, Math.min(100, state.width)), a: state.alpha};
        }
        state.current = stroke;
        addPoint(stroke, event);
        scheduleLive();
    }

    function extendStroke(event) {
        var events = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
        if (!events.length)
            events = [event];
        for (var i = 0; i < events.length; ++i)
            addPoint(state.current, events[i]);
        scheduleLive();
    }

    function endStroke(event, cancelled) {
        var stroke = state.current;
        state.current = null;
        clearCanvas(inkCanvas);
        if (!stroke)
            return;
        if (cancelled || stroke.x.length < 2) {
            if (stroke.t === ERASER)
                restoreSnapshot();
            return;
        }
        if (stroke.t === ERASER)
            restoreSnapshot();
        renderStroke(strokesCanvas.getContext('2d'), stroke);
        state.strokes.push(stroke);
        remember(strokeEntry(stroke));
        post({msg: 'whiteboard', data: JSON.stringify(stroke)});
    }

    whiteboard.addEventListener('pointerdown', function (event) {
        if (event.button !== 0 || state.readOnly)
            return;
        whiteboard.setPointerCapture(event.pointerId);
        beginStroke(event);
        event.preventDefault();
    });
    whiteboard.addEventListener('pointermove', function (event) {
        if (state.current)
            extendStroke(event);
    });
    whiteboard.addEventListener('pointerup', function (event) {
        if (!state.current)
            return;
        addPoint(state.current, event);
        endStroke(event, false);
    });
    whiteboard.addEventListener('pointercancel', function (event) {
        endStroke(event, true);
    });

    // Every press on the board is a click for the host (it closes its pop-ups on it). While the
    // host has a pop-up open, the press only closes it: it draws nothing and moves nothing.
    board.addEventListener('pointerdown', function (event) {
        post({msg: 'mouseclicked'});
        if (state.popupOpen) {
            state.popupOpen = false;
            event.stopPropagation();
            event.preventDefault();
        }
    }, true);

    // ---- pictures ----------------------------------------------------------------------------

    // Host paths arrive wrapped in double quotes and with back slashes.
    function imageUrl(u) {
        var url = String(u || '');
        if (url.length >= 2 && url.charAt(0) === '"' && url.charAt(url.length - 1) === '"')
            url = url.substring(1, url.length - 1);
        if (url.indexOf('\\') >= 0)
            url = url.replace(/\\/g, '/');
        var path = null;
        if (/^[a-zA-Z]:\//.test(url))
            path = '/' + url;
        else if (url.charAt(0) === '/' && url.charAt(1) !== '/')
            path = url;
        if (path === null)
            return url;
        return 'file://' + encodeURI(path).replace(/#/g, '%23').replace(/\?/g, '%3F');
    }

    function cssUrl(url) {
        return 'url(' + JSON.stringify(url) + ')';
    }

    function findPicture(id) {
        for (var i = 0; i < state.pictures.length; ++i) {
            if (state.pictures[i].id === id)
                return i;
        }
        return -1;
    }

    function layoutPicture(picture) {
        var e = picture.element.style;
        e.left = picture.l + 'px';
        e.top = picture.t + 'px';
        e.width = picture.w + 'px';
        e.height = picture.h + 'px';
        e.transform = 'rotate(' + picture.r + 'deg)';
    }

    function restackPictures() {
        for (var i = 0; i < state.pictures.length; ++i)
            state.pictures[i].element.style.zIndex = String(i + 1);
    }

    function selectPicture(picture) {
        for (var i = 0; i < state.pictures.length; ++i)
            state.pictures[i].element.classList.toggle('selected', state.pictures[i] === picture);
    }

    function pictureEvent(m, picture) {
        var event = {m: m, id: picture.id};
        if (m === 1) {
            event.u = picture.u;
            event.w = picture.w;
            event.h = picture.h;
            event.r = picture.r;
            event.l = picture.l;
            event.t = picture.t;
        } else if (m === 3) {
            event.l = picture.l;
            event.t = picture.t;
        } else if (m === 4) {
            event.r = picture.r;
        } else if (m === 5) {
            event.w = picture.w;
            event.h = picture.h;
        }
        return event;
    }

    function createPicture(values) {
        var picture = {
            id: String(values.id),
            u: String(values.u || ''),
            w: Math.round(Number(values.w) || 0),
            h: Math.round(Number(values.h) || 0),
            r: Math.round(Number(values.r) || 0),
            l: Math.round(Number(values.l) || 0),
            t: Math.round(Number(values.t) || 0)
        };
        var element = document.createElement('div');
        element.className = 'picture';
        var img = document.createElement('img');
        img.src = imageUrl(picture.u);
        img.draggable = false;
        element.appendChild(img);
        ['resize', 'rotate', 'delete'].forEach(function (name) {
            var handle = document.createElement('div');
            handle.className = 'handle ' + name;
            handle.dataset.action = name;
            element.appendChild(handle);
        });
        picture.element = element;
        element.addEventListener('pointerdown', function (event) {
            onPicturePointerDown(picture, event);
        });
        element.addEventListener('pointermove', onPicturePointerMove);
        element.addEventListener('pointerup', onPicturePointerUp);
        element.addEventListener('pointercancel', onPicturePointerUp);
        layoutPicture(picture);
        picturesLayer.appendChild(element);
        state.pictures.push(picture);
        restackPictures();
        return picture;
    }

    function removePicture(index) {
        var picture = state.pictures[index];
        state.pictures.splice(index, 1);
        picture.element.remove();
        restackPictures();
    }

    function removeAllPictures() {
        while (state.pictures.length)
            removePicture(state.pictures.length - 1);
    }

    // Applies a picture event without reporting it: used to restore a stored page or replay a
    // lesson, where the host already knows every event.
    function applyPictureEvent(event) {
        var m = parseInt(event.m, 10);
        var index = findPicture(String(event.id));
        var picture = index >= 0 ? state.pictures[index] : null;
        switch (m) {
        case 1:
            if (picture) {
                removePicture(index);
            }
            createPicture(event);
            return true;
        case 2:
            if (picture)
                removePicture(index);
            return true;
        case 3:
            if (picture) {
                picture.l = Math.round(Number(event.l) || 0);
                picture.t = Math.round(Number(event.t) || 0);
                layoutPicture(picture);
            }
            return true;
        case 4:
            if (picture) {
                picture.r = Math.round(Number(event.r) || 0);
                layoutPicture(picture);
            }
            return true;
        case 5:
            if (picture) {
                picture.w = Math.round(Number(event.w) || 0);
                picture.h = Math.round(Number(event.h) || 0);
                layoutPicture(picture);
            }
            return true;
        case 6:
            if (picture) {
                state.pictures.splice(index, 1);
                state.pictures.push(picture);
                restackPictures();
            }
            return true;
        case 7:
            removeAllPictures();
            return true;
        }
        return false;
    }

    function onPicturePointerDown(picture, event) {
        if (state.readOnly || event.button !== 0)
            return;
        event.stopPropagation();
        event.preventDefault();
        var action = event.target.dataset ? event.target.dataset.action : undefined;
        if (action === 'delete') {
            var index = findPicture(picture.id);
            if (index >= 0) {
                remember(pictureRemovedEntry(pictureValues(picture)));
                removePicture(index);
                postPictureEvent(pictureEvent(2, picture));
            }
            return;
        }
        var index2 = findPicture(picture.id);
        if (index2 >= 0 && index2 !== state.pictures.length - 1) {
            state.pictures.splice(index2, 1);
            state.pictures.push(picture);
            restackPictures();
            postPictureEvent(pictureEvent(6, picture));
        }
        selectPicture(picture);
        picture.element.setPointerCapture(event.pointerId);
        var start = boardPoint(event);
        state.gesture = {
            picture: picture,
            action: action || 'move',
            start: start,
            l: picture.l,
            t: picture.t,
            w: picture.w,
            h: picture.h,
            r: picture.r,
            changed: false
        };
    }

    function onPicturePointerMove(event) {
        var g = state.gesture;
        if (!g)
            return;
        var p = boardPoint(event);
        var picture = g.picture;
        var cx = g.l + g.w / 2, cy = g.t + g.h / 2;
        if (g.action === 'move') {
            picture.l = Math.round(g.l + p.x - g.start.x);
            picture.t = Math.round(g.t + p.y - g.start.y);
        } else if (g.action === 'resize') {
            // Scale from the top left corner, keeping the aspect: the distance of the pointer
            // from that corner compared to where the drag began.
            var d0 = Math.hypot(g.start.x - g.l, g.start.y - g.t);
            var d1 = Math.hypot(p.x - g.l, p.y - g.t);
            var f = d0 > 0 ? d1 / d0 : 1;
            picture.w = Math.max(20, Math.round(g.w * f));
            picture.h = Math.max(20, Math.round(g.h * f));
        } else if (g.action === 'rotate') {
            var angle = Math.atan2(p.y - cy, p.x - cx) * 180 / Math.PI + 90;
            picture.r = Math.round(((angle % 360) + 360) % 360);
        }
        g.changed = true;
        layoutPicture(picture);
    }

    function onPicturePointerUp() {
        var g = state.gesture;
        state.gesture = null;
        if (!g || !g.changed)
            return;
        var picture = g.picture;
        var m = 0;
        if (g.action === 'move' && (picture.l !== g.l || picture.t !== g.t))
            m = 3;
        else if (g.action === 'resize' && (picture.w !== g.w || picture.h !== g.h))
            m = 5;
        else if (g.action === 'rotate' && picture.r !== g.r)
            m = 4;
        if (!m)
            return;
        var before = {id: picture.id, u: picture.u, w: g.w, h: g.h, r: g.r, l: g.l, t: g.t};
        remember(pictureChangeEntry(m, before, pictureValues(picture)));
        postPictureEvent(pictureEvent(m, picture));
    }

    pictureboard.addEventListener('pointerdown', function (event) {
        if (event.target === pictureboard)
            selectPicture(null);
    });

    // ---- layout ------------------------------------------------------------------------------

    function resetBoardSize() {
        board.style.top = state.areaTop + 'px';
        board.style.height = 'calc(100% - ' + (state.areaTop + state.areaBottom) + 'px)';
        var width = board.clientWidth || window.innerWidth;
        var height = board.clientHeight || window.innerHeight;
        var ratio = window.devicePixelRatio || 1;
        if (state.current)
            endStroke(null, true);
        state.widthPx = width;
        state.heightPx = height;
        state.ratio = ratio;
        state.scale = Math.min(width / REFERENCE_WIDTH, height / REFERENCE_HEIGHT);
        [strokesCanvas, inkCanvas].forEach(function (canvas) {
            canvas.width = Math.round(width * ratio);
            canvas.height = Math.round(height * ratio);
            canvas.style.width = width + 'px';
            canvas.style.height = height + 'px';
        });
        picturesLayer.style.transform = 'scale(' + state.scale + ')';
        redrawStrokes();
    }

    window.addEventListener('resize', resetBoardSize);

    // ---- the functions the host calls --------------------------------------------------------

    var OK = 'ok';
    var FAILED = 'error';

    function integerArgument(value) {
        var text = String(value === undefined ? '' : value).trim();
        if (!/^-?\d+$/.test(text))
            return null;
        return parseInt(text, 10);
    }

    window.setreadonly = function (value) {
        state.readOnly = String(value) === '1';
        document.body.classList.toggle('readonly', state.readOnly);
        if (state.readOnly) {
            endStroke(null, true);
            state.gesture = null;
        }
        return OK;
    };

    window.setbackground = function (url, type) {
        if (!url) {
            background.style.backgroundImage = '';
            return OK;
        }
        background.style.backgroundImage = cssUrl(imageUrl(url));
        if (type === 'stretch') {
            background.style.backgroundRepeat = 'no-repeat';
            background.style.backgroundSize = '100% 100%';
        } else {
            background.style.backgroundRepeat = 'repeat';
            background.style.backgroundSize = 'auto';
        }
        return OK;
    };

    window.setbackimage = function (url) {
        backimage.style.backgroundImage = url ? cssUrl(imageUrl(url)) : '';
        return OK;
    };

    window.Appendboarddata = function (data) {
        var parsed = {reset: false};
        var strokes = parseStrokes(data, parsed);
        if (parsed.reset) {
            endStroke(null, true);
            state.strokes = strokes;
            redrawStrokes();
            return OK;
        }
        var ctx = strokesCanvas.getContext('2d');
        for (var i = 0; i < strokes.length; ++i) {
            state.strokes.push(strokes[i]);
            renderStroke(ctx, strokes[i]);
        }
        return OK;
    };

    // An optional second text holds strokes drawn after the page was put: a seek redraws a page
    // and what followed it in one call, and the board once.
    window.setboarddata = function (data, more) {
        endStroke(null, true);
        state.strokes = parseStrokes(data);
        if (more) {
            // What followed may itself start the page anew (a clear or an undo sent a page mark).
            var parsed = {reset: false};
            var after = parseStrokes(more, parsed);
            state.strokes = parsed.reset ? after : state.strokes.concat(after);
        }
        redrawStrokes();
        forgetHistory();
        return OK;
    };

    window.bringtofront = function (panel) {
        if (panel === 'pictureboard') {
            document.body.classList.add('pictures-front');
        } else if (panel === 'whiteboard') {
            document.body.classList.remove('pictures-front');
            selectPicture(null);
        } else {
            return FAILED;
        }
        return OK;
    };

    window.setboardmode = function (mode) {
        if (String(mode) !== '1' && String(mode) !== '2')
            return FAILED;
        state.erase = String(mode) === '2';
        whiteboard.classList.toggle('erasing', state.erase);
        return OK;
    };

    window.setboardraster = function (raster) {
        if (String(raster) !== '1' && String(raster) !== '2')
            return FAILED;
        state.highlighter = String(raster) === '2';
        return OK;
    };

    window.setboardtransparent = function (alpha) {
        var value = integerArgument(alpha);
        if (value === null || value < 0 || value > 255)
            return FAILED;
        state.alpha = value;
        return OK;
    };

    window.setboardcolor = function (colour) {
        var value = integerArgument(colour);
        if (value === null)
            return FAILED;
        state.colour = value & 0xffffff;
        return OK;
    };

    window.setboardwidth = function (width) {
        var value = integerArgument(width);
        if (value === null || value <= 0)
            return FAILED;
        if (state.erase)
            state.eraserWidth = Math.max(8, Math.min(200, value * 6));
        else
            state.width = value;
        return OK;
    };

    // "ok" when the panel holds nothing.
    window.isempty = function (panel) {
        var strokesEmpty = state.strokes.length === 0;
        var picturesEmpty = state.pictures.length === 0;
        var empty;
        if (panel === 'whiteboard')
            empty = strokesEmpty;
        else if (panel === 'pictureboard')
            empty = picturesEmpty;
        else if (panel === 'all' || panel === undefined)
            empty = strokesEmpty && picturesEmpty;
        else
            return FAILED;
        return empty ? OK : 'no';
    };

    window.clear = function (panel) {
        if (panel !== 'whiteboard' && panel !== 'pictureboard' && panel !== 'all')
            return FAILED;
        if (panel !== 'pictureboard') {
            endStroke(null, true);
            state.strokes = [];
            clearCanvas(strokesCanvas);
            clearCanvas(inkCanvas);
        }
        if (panel !== 'whiteboard') {
            state.gesture = null;
            removeAllPictures();
            postPictureEvent({m: 7});
        }
        // The host clears the board to show another page: that page's history starts afresh.
        if (panel === 'all')
            forgetHistory();
        return OK;
    };

    // The teacher's undo, redo and clearing of the page. "ok" when something changed, "none"
    // when there was nothing to do; nothing changes while the board is read-only.
    window.undo = function () {
        if (state.readOnly || state.undo.length === 0)
            return 'none';
        endStroke(null, true);
        var entry = state.undo.pop();
        entry.undo();
        state.redo.push(entry);
        return OK;
    };

    window.redo = function () {
        if (state.readOnly || state.redo.length === 0)
            return 'none';
        endStroke(null, true);
        var entry = state.redo.pop();
        entry.redo();
        state.undo.push(entry);
        return OK;
    };

    window.clearpage = function () {
        if (state.readOnly || (state.strokes.length === 0 && state.pictures.length === 0))
            return 'none';
        var strokes = state.strokes.slice();
        var pictures = state.pictures.map(pictureValues);
        clearPageNow();
        remember(clearPageEntry(strokes, pictures));
        return OK;
    };

    // "1" while the host has a pop-up open over the board.
    window.setpopupopen = function (value) {
        state.popupOpen = String(value) === '1';
        return OK;
    };

    // Keeps `top` and `bottom` pixels free of the board (the preview's bars), so the whole
    // board is seen between them; "0", "0" gives it the whole window again.
    window.setboardarea = function (top, bottom) {
        var t = integerArgument(top === undefined ? '0' : top);
        var b = integerArgument(bottom === undefined ? '0' : bottom);
        if (t === null || b === null || t < 0 || b < 0)
            return FAILED;
        state.areaTop = t;
        state.areaBottom = b;
        resetBoardSize();
        return OK;
    };

    // A new picture is fitted into the visible board and centred; the host learns where it went
    // from the "added" event.
    window.addpicture = function (id, url, w, h, r) {
        var width = integerArgument(w), height = integerArgument(h), rotation = integerArgument(r);
        if (!id || !url || width === null || height === null || width <= 0 || height <= 0)
            return FAILED;
        if (findPicture(String(id)) >= 0)
            return FAILED;
        var visibleW = state.widthPx / state.scale;
        var visibleH = state.heightPx / state.scale;
        var f = Math.min(1, visibleW * 0.6 / width, visibleH * 0.6 / height);
        var fw = Math.max(1, Math.round(width * f));
        var fh = Math.max(1, Math.round(height * f));
        var picture = createPicture({
            id: id,
            u: url,
            w: fw,
            h: fh,
            r: rotation || 0,
            l: Math.round((visibleW - fw) / 2),
            t: Math.round((visibleH - fh) / 2)
        });
        remember(pictureAddedEntry(pictureValues(picture)));
        postPictureEvent(pictureEvent(1, picture));
        return OK;
    };

    window.Appendpicturedata = function (data) {
        var event;
        try {
            event = JSON.parse(String(data));
        } catch (e) {
            return FAILED;
        }
        if (!event || typeof event !== 'object' || Array.isArray(event))
            return FAILED;
        return applyPictureEvent(event) ? OK : FAILED;
    };

    window.resetboradsize = function () {
        resetBoardSize();
        return OK;
    };

    // The stroke layer as a PNG data URL; lets tests and tools compare boards.
    window.getboardimage = function () {
        return strokesCanvas.toDataURL('image/png');
    };

    // Internals for tools and benchmarks.
    window.LearnCase = {
        state: state,
        parseStrokes: parseStrokes,
        renderStroke: renderStroke,
        redrawStrokes: redrawStrokes,
        imageUrl: imageUrl
    };

    resetBoardSize();
})();
