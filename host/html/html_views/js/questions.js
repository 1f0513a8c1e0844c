// The question page. The host calls call(json) with one command object (its "msg" names it)
// and hears from the page through VantorHost.post(json). Every item is one board: a plain
// question, a composite question's parent (subid 0) or one of its parts (subid >= 1).
//
// Question texts are the bank's HTML: they are rebuilt from an allow-list of plain text
// elements, so no script, handler or link of a question ever runs; what is not allowed shows as
// its text. Formulas between \( \) or $$ $$ are then rendered by KaTeX, beside this page.
(function () {
    'use strict';

    var SEPARATOR = '!@##@!';
    var BLANK = '@!|!@';
    var MARK = '@!:!@';
    var BOARD_WIDTH = 920, BOARD_HEIGHT = 240;
    var PEN = 0, HIGHLIGHTER = 1, ERASER = 2;
    var COLOURS = ['#000000', '#e53935', '#1e88e5', '#43a047', '#fb8c00', '#8e24aa'];
    var SIZES = [2, 4, 8, 12];
    var ALLOWED = {P: 1, BR: 1, B: 1, I: 1, U: 1, SUB: 1, SUP: 1, SPAN: 1, DIV: 1, STRONG: 1,
                   EM: 1, TABLE: 1, TBODY: 1, TR: 1, TD: 1, TH: 1, UL: 1, OL: 1, LI: 1};

    // The teacher's page shows one student's work read-only: no pen, no tools, nothing to answer.
    var TEACHER = document.body.classList.contains('teacher');

    var state = {
        layers: ['Answer'],
        items: [], // {htmlid, subid, itemguid, subitemguid, type, element, canvases, changed, ...}
        tool: {tool: PEN, size: 1, colour: 0},
        current: null, // the board last drawn on
        drawing: null
    };

    function post(message) {
        if (window.VantorHost)
            window.VantorHost.post(JSON.stringify(message));
    }

    function subOf(value) {
        return value === undefined || value === null ? -1 : Number(value);
    }

    function findItem(htmlid, subid) {
        var sub = subOf(subid);
        for (var i = 0; i < state.items.length; ++i) {
            var item = state.items[i];
            if (item.htmlid === Number(htmlid) && subOf(item.subid) === sub)
                return item;
        }
        return null;
    }

    function address(item) {
        return {htmlid: item.htmlid, subid: item.subid === undefined ? -1 : item.subid,
                itemguid: item.itemguid || '', subitemguid: item.subitemguid || ''};
    }

    function withAddress(item, extra) {
        var message = address(item);
        for (var key in extra)
            message[key] = extra[key];
        return message;
    }

    // ---- safe text -----------------------------------------------------------------------------

    function copySafe(source, target) {
        for (var node = source.firstChild; node; node = node.nextSibling) {
            if (node.nodeType === Node.TEXT_NODE) {
                target.appendChild(document.createTextNode(node.nodeValue));
            } else if (node.nodeType === Node.ELEMENT_NODE) {
                if (ALLOWED[node.tagName]) {
                    var copy = document.createElement(node.tagName);
                    copySafe(node, copy);
                    target.appendChild(copy);
                } else {
                    // Shown, never run: the element's own text stands for it.
                    target.appendChild(document.createTextNode(node.textContent));
                }
            }
        }
    }

    function setRichText(element, html) {
        // An inert document: nothing in it loads or runs while it is parsed.
        var parsed = new DOMParser().parseFromString('<body>' + String(html || '') + '</body>',
                                                     'text/html');
        element.textContent = '';
        copySafe(parsed.body, element);
        if (window.renderMathInElement) {
            window.renderMathInElement(element, {
                delimiters: [{left: '$$', right: '$$', display: true},
                             {left: '\\(', right: '\\)', display: false}],
                throwOnError: false,
                trust: false
            });
        }
    }

    function make(tag, className, parent) {
        var element = document.createElement(tag);
        if (className)
            element.className = className;
        if (parent)
            parent.appendChild(element);
        return element;
    }

    // ---- boards --------------------------------------------------------------------------------

    function frontLayer() {
        if (state.layers.indexOf('Note') >= 0)
            return 'Note';
        return state.layers.indexOf('Answer') >= 0 ? 'Answer' : state.layers[state.layers.length - 1];
    }

    function makeBoard(item, parent) {
        var board = make('div', 'board', parent);
        item.canvases = {};
        item.changed = {};
        state.layers.forEach(function (name) {
            var canvas = make('canvas', 'layer-' + name, board);
            canvas.width = BOARD_WIDTH;
            canvas.height = BOARD_HEIGHT;
            item.canvases[name] = canvas;
            item.changed[name] = false;
        });
        var front = item.canvases[frontLayer()];
        front.style.zIndex = 2;
        if (TEACHER)
            return;
        front.addEventListener('mousedown', function (event) { startStroke(item, event); });
        front.addEventListener('mousemove', function (event) { moveStroke(item, event); });
        front.addEventListener('mouseup', function () { endStroke(); });
        front.addEventListener('mouseleave', function () { endStroke(); });
    }

    function enterBoard(item) {
        var previous = state.current;
        state.current = item;
        if (previous && previous !== item) {
            post({msg: 'boradchanged',
                  previoushtmlid: previous.htmlid, previoussubid: address(previous).subid,
                  previousitemguid: previous.itemguid || '',
                  previoussubitemguid: previous.subitemguid || '',
                  currenthtmlid: item.htmlid, currentsubid: address(item).subid,
                  currentitemguid: item.itemguid || '', currentsubitemguid: item.subitemguid || ''});
        }
    }

    function startStroke(item, event) {
        enterBoard(item);
        var layer = frontLayer();
        var context = item.canvases[layer].getContext('2d');
        var tool = state.tool;
        context.save();
        context.lineCap = 'round';
        context.lineJoin = 'round';
        context.lineWidth = SIZES[tool.size] || SIZES[1];
        if (tool.tool === ERASER) {
            context.globalCompositeOperation = 'destination-out';
            context.lineWidth *= 4;
        } else {
            context.strokeStyle = COLOURS[tool.colour] || COLOURS[0];
            if (tool.tool === HIGHLIGHTER) {
                context.globalAlpha = 0.4;
                context.lineWidth *= 3;
            }
        }
        context.beginPath();
        context.moveTo(event.offsetX, event.offsetY);
        context.lineTo(event.offsetX + 0.01, event.offsetY);
        context.stroke();
        state.drawing = {item: item, layer: layer, context: context};
        item.changed[layer] = true;
        post({msg: 'mouseclicked'});
    }

    function moveStroke(item, event) {
        var drawing = state.drawing;
        if (!drawing || drawing.item !== item)
            return;
        drawing.context.lineTo(event.offsetX, event.offsetY);
        drawing.context.stroke();
    }

    function endStroke() {
        if (state.drawing) {
            state.drawing.context.restore();
            state.drawing = null;
        }
    }

    function layerData(item, layer) {
        var canvas = item.canvases[layer];
        if (!canvas)
            return '';
        item.changed[layer] = false;
        return canvas.toDataURL('image/png').replace(/^data:image\/png;base64,/, '');
    }

    function drawImage(item, layer, source, onDone) {
        var canvas = item.canvases[layer];
        if (!canvas)
            return 'error: no layer ' + layer;
        var image = new Image();
        image.onload = function () {
            canvas.getContext('2d').drawImage(image, 0, 0);
            if (onDone)
                onDone(canvas);
        };
        image.onerror = function () {
            post({msg: 'message', type: 1, message: '图片无法显示。'});
        };
        image.src = source;
        return 'ok';
    }

    // ---- items ---------------------------------------------------------------------------------

    function choiceLetters(item) {
        var letters = [];
        item.optionButtons.forEach(function (button) {
            if (button.classList.contains('selected'))
                letters.push(button.dataset.value);
        });
        return letters;
    }

    function addOptions(item, parent, content) {
        var row = make('div', 'options', parent);
        item.optionButtons = [];
        var values;
        if (item.type === 'judge') {
            values = ['对', '错'];
        } else {
            values = (content.options || []).map(function (_, i) {
                return String.fromCharCode(65 + i);
            });
        }
        values.forEach(function (value, i) {
            var button = make('button', '', row);
            button.dataset.value = value;
            button.disabled = TEACHER;
            if (item.type === 'judge') {
                button.textContent = value;
            } else {
                setRichText(button, value + '. ' + (content.options[i] || ''));
            }
            button.addEventListener('click', function () {
                enterBoard(item);
                var single = item.type !== 'multiple' && item.type !== 'indefinite';
                if (single) {
                    item.optionButtons.forEach(function (b) { b.classList.remove('selected'); });
                    button.classList.add('selected');
                } else {
                    button.classList.toggle('selected');
                }
                post(withAddress(item, {msg: 'buttonclicked', buttonid: 8, item: i,
                                        value: choiceLetters(item)}));
            });
            item.optionButtons.push(button);
        });
    }

    function addBlanks(item, parent, content) {
        var count = Math.max(1, String(content.content || '').split('____').length - 1);
        var row = make('div', 'blanks', parent);
        item.blankInputs = [];
        for (var i = 0; i < count; ++i) {
            var input = make('input', '', row);
            input.type = 'text';
            input.readOnly = TEACHER;
            input.addEventListener('change', function () {
                enterBoard(item);
                post(withAddress(item, {msg: 'buttonclicked', buttonid: 19, item: 0,
                                        value: item.blankInputs.map(function (b) {
                                            return b.value;
                                        }).join(BLANK)}));
            });
            item.blankInputs.push(input);
        }
    }

    function button(parent, text, id, item, itemValue) {
        var element = make('button', '', parent);
        element.textContent = text;
        element.dataset.buttonid = id;
        element.addEventListener('click', function () {
            enterBoard(item);
            post(withAddress(item, {msg: 'buttonclicked', buttonid: id,
                                    item: typeof itemValue === 'function' ? itemValue() : itemValue,
                                    value: ''}));
        });
        return element;
    }

    function addItem(data, container) {
        var item = {htmlid: Number(data.htmlid), subid: data.subid, itemguid: data.itemguid,
                    subitemguid: data.subitemguid, type: String(data.type || ''),
                    url: String(data.url || ''), favorite: false};
        var content = data.content || {};
        var element = make('div', 'item' + (subOf(data.subid) > 0 ? ' part' : ''), container);
        element.dataset.htmlid = item.htmlid;
        element.dataset.subid = subOf(data.subid);
        item.element = element;
        var head = make('div', 'head', element);
        make('span', 'number', head).textContent =
            subOf(data.subid) > 0 ? '(' + data.subid + ')' : item.htmlid + '.';
        var name = make('span', 'name', head);
        name.textContent = data.questionname !== undefined ? String(data.questionname) : '';
        item.star = make('button', 'star', head);
        item.star.textContent = '★';
        item.star.style.display = 'none';
        item.star.addEventListener('click', function () {
            post(withAddress(item, {msg: 'buttonclicked', buttonid: 7,
                                    item: item.favorite ? 0 : 1, value: ''}));
        });
        item.viewButton = button(head, TEACHER ? '解析' : '查看', 1, item, function () {
            item.view = item.view ? 0 : 1;
            return item.view;
        });
        item.viewButton.style.display = 'none';
        var stem = make('div', 'stem', element);
        setRichText(stem, content.content);
        if (['single', 'multiple', 'indefinite', 'judge'].indexOf(item.type) >= 0)
            addOptions(item, element, content);
        if (item.type === 'blank')
            addBlanks(item, element, content);
        if (TEACHER) {
            if (item.type !== 'composite' || subOf(data.subid) === 0)
                makeBoard(item, element);
        } else if (item.type !== 'composite' || subOf(data.subid) === 0) {
            var tools = make('div', 'tools', element);
            button(tools, '键盘', 18, item, 0);
            button(tools, '拍照', 20, item, 0);
            button(tools, '图片', 21, item, 0);
            if (state.layers.indexOf('Explain') >= 0) {
                button(tools, '讲评', 10, item, function () {
                    item.explain = item.explain ? 0 : 1;
                    return item.explain;
                });
            }
            makeBoard(item, element);
        }
        item.result = make('div', 'result', element);
        item.analysis = make('div', 'analysis hidden', element);
        state.items.push(item);
    }

    function selectAnswer(item, text) {
        if (!item.optionButtons && !item.blankInputs)
            return 'error: no answer buttons';
        if (item.blankInputs) {
            var blanks = String(text).split(BLANK);
            item.blankInputs.forEach(function (input, i) { input.value = blanks[i] || ''; });
            return 'ok';
        }
        var wanted = String(text) === '1' ? ['对'] : String(text) === '0' ? ['错']
                                          : String(text).split(',');
        item.optionButtons.forEach(function (b) {
            b.classList.toggle('selected', wanted.indexOf(b.dataset.value) >= 0);
        });
        return 'ok';
    }

    function showResult(item, command) {
        item.result.textContent = '';
        if (command.who === undefined && command.usertype === undefined)
            return;
        make('span', 'who', item.result).textContent = String(command.usertype || command.who);
        // A marked blank ("<text>@!:!@<1 or 0>") shows its text and a tick or a cross.
        var blanks = String(command.answerpersonresult || '').split(BLANK).map(function (blank) {
            var parts = blank.split(MARK);
            return parts.length === 2 ? parts[0] + (parts[1] === '1' ? ' ✓' : ' ✗') : blank;
        });
        var text = make('span', 'text', item.result);
        // What a student typed is shown as he typed it, markup included, never as markup.
        if (TEACHER)
            text.textContent = blanks.join('；');
        else
            setRichText(text, blanks.join('；'));
        // The teacher sees whether a chosen answer is right (blanks carry their own marks).
        var flag = Number(command.answerpersonresultflag);
        if (TEACHER && String(command.answerpersonresult || '').indexOf(MARK) < 0
            && (flag === 1 || flag === 2)) {
            var mark = make('span', flag === 1 ? 'mark right' : 'mark wrong', item.result);
            mark.textContent = flag === 1 ? ' ✓' : ' ✗';
        }
    }

    // A reference answer as a person reads it: blanks without the case flag and separators.
    function readableAnswer(text) {
        var parts = String(text || '').split('@!$!@');
        var blanks = parts.length > 1 ? parts[1] : parts[0];
        return blanks.split(BLANK).join('；');
    }

    function showAnalysis(item, command) {
        item.analysis.textContent = '';
        item.analysis.classList.toggle('hidden', !command.showanalysis);
        if (!command.showanalysis)
            return;
        var answer = make('div', 'reference', item.analysis);
        answer.textContent = '答案：' + readableAnswer(command.answercontent);
        var body = make('div', 'text', item.analysis);
        if (command.analysis)
            setRichText(body, command.analysis);
        else
            body.textContent = '本题暂无解析';
    }

    // ---- commands ------------------------------------------------------------------------------

    var commands = {
        addhtmls: function (command) {
            var container = document.getElementById('questions');
            if (command.clear) {
                container.textContent = '';
                state.items = [];
                state.current = null;
            }
            if (Array.isArray(command.layers) && command.layers.length)
                state.layers = command.layers.map(String);
            var numbers = document.getElementById('numbers');
            if (numbers)
                numbers.textContent = '';
            var max = numbers ? Math.min(Number(command.maxindex) || 0, 1000) : 0;
            for (var n = 1; n <= max; ++n) {
                (function (htmlid) {
                    var b = make('button', '', numbers);
                    b.textContent = String(htmlid);
                    b.addEventListener('click', function () {
                        post({msg: 'buttonclicked', buttonid: 11, htmlid: htmlid, item: 0,
                              value: ''});
                    });
                })(n);
            }
            (command.htmls || []).forEach(function (data) { addItem(data, container); });
            return 'ok';
        },
        clearhtml: function () {
            document.getElementById('questions').textContent = '';
            state.items = [];
            state.current = null;
            return 'ok';
        },
        sethtml: function (command, item) {
            if (!item)
                return 'error: no such question';
            if (command.showfavoritesbutton !== undefined)
                item.star.style.display = command.showfavoritesbutton ? '' : 'none';
            if (command.favoritesvalue !== undefined) {
                item.favorite = !!command.favoritesvalue;
                item.star.classList.toggle('on', item.favorite);
            }
            if (command.showviewbutton !== undefined)
                item.viewButton.style.display = command.showviewbutton ? '' : 'none';
            if (command.who !== undefined || command.usertype !== undefined)
                showResult(item, command);
            if (command.showanalysis !== undefined)
                showAnalysis(item, command);
            return 'ok';
        },
        // The teacher's page: whose work is shown ("" for nobody's).
        setanswerperson: function (command) {
            var person = document.getElementById('answerpersonname');
            if (!person)
                return 'error: no person button';
            var name = String(command.name || '');
            person.textContent = name || '选择学生';
            person.classList.toggle('empty', !name);
            return 'ok';
        },
        set: function (command, item) {
            if (!item || !item.canvases)
                return 'error: no such board';
            var canvas = item.canvases[String(command.classname)];
            if (canvas)
                canvas.style.zIndex = 3;
            return 'ok';
        },
        ischanged: function (command) {
            var layer = String(command.classname || 'Answer');
            if (command.htmlid !== undefined) {
                var one = findItem(command.htmlid, command.subid);
                return JSON.stringify({value: !!(one && one.changed && one.changed[layer])});
            }
            var replies = [];
            state.items.forEach(function (item) {
                if (item.changed && item.changed[layer])
                    replies.push(JSON.stringify(withAddress(item, {value: true})));
            });
            return replies.length ? replies.join(SEPARATOR) : JSON.stringify({value: false});
        },
        selectanswer: function (command, item) {
            return item ? selectAnswer(item, command.text || '') : 'error: no such question';
        },
        getlayerdata: function (command, item) {
            return item && item.canvases ? layerData(item, String(command.layer)) : '';
        },
        setlayerdata: function (command, item) {
            if (!item || !item.canvases || !item.canvases[String(command.layer)])
                return 'error: no such layer';
            var data = String(command.data || '');
            if (!/^[A-Za-z0-9+/=]*$/.test(data))
                return 'error: not a picture';
            if (data)
                drawImage(item, String(command.layer), 'data:image/png;base64,' + data);
            return 'ok';
        },
        clearlayer: function (command, item) {
            var canvas = item && item.canvases && item.canvases[String(command.layer)];
            if (!canvas)
                return 'error: no such layer';
            canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
            return 'ok';
        },
        showlayer: function (command, item) {
            var canvas = item && item.canvases && item.canvases[String(command.layer)];
            if (!canvas)
                return 'error: no such layer';
            canvas.classList.remove('hidden');
            // The teacher's page shows a board only where the student wrote something.
            if (TEACHER)
                canvas.parentNode.classList.add('shown');
            return 'ok';
        },
        hidelayer: function (command, item) {
            var canvas = item && item.canvases && item.canvases[String(command.layer)];
            if (!canvas)
                return 'error: no such layer';
            canvas.classList.add('hidden');
            return 'ok';
        },
        addpicture: function (command, item) {
            var layer = String(command.layer);
            if (!item || !item.canvases || !item.canvases[layer])
                return 'error: no such layer';
            // The host hands over the picture's bytes: the page reads no file by name.
            var data = String(command.data || '');
            if (!/^[A-Za-z0-9+/=]+$/.test(data))
                return 'error: not a picture';
            var type = /^image\/(png|jpeg|gif|bmp|webp)$/.test(command.mime) ? command.mime
                                                                             : 'image/png';
            return drawImage(item, layer, 'data:' + type + ';base64,' + data, function () {
                item.changed[layer] = true;
            });
        },
        seturl: function (command, item) {
            if (!item)
                return 'error: no such question';
            item.url = String(command.url || '');
            return 'ok';
        },
        settool: function (command) {
            var tool = Number(command.tool), size = Number(command.size),
                colour = Number(command.colour);
            if (tool === PEN || tool === HIGHLIGHTER || tool === ERASER)
                state.tool.tool = tool;
            if (size >= 0 && size < SIZES.length)
                state.tool.size = size;
            if (colour >= 0 && colour < COLOURS.length)
                state.tool.colour = colour;
            return 'ok';
        }
    };

    // The host's one entry: a command as compact JSON. The answer is "ok", the command's reply,
    // or "error: ..." for a command the page cannot carry out.
    window.call = function (text) {
        var command;
        try {
            command = JSON.parse(text);
        } catch (e) {
            return 'error: not JSON';
        }
        if (!command || typeof command !== 'object' || typeof command.msg !== 'string'
            || !Object.prototype.hasOwnProperty.call(commands, command.msg))
            return 'error: unknown command';
        var item = command.htmlid !== undefined ? findItem(command.htmlid, command.subid) : null;
        return commands[command.msg](command, item);
    };

    // What tests and the host's screenshots read: the boards and their state.
    window.QuestionPage = {
        state: state,
        findItem: findItem,
        layerData: function (htmlid, subid, layer) {
            var item = findItem(htmlid, subid);
            return item && item.canvases && item.canvases[layer]
                       ? item.canvases[layer].toDataURL('image/png') : '';
        }
    };

    // The teacher's bar: the student's name (opens the class list) and the next student.
    if (TEACHER) {
        Array.prototype.forEach.call(document.querySelectorAll('#teacherbar [data-buttonid]'),
                                     function (element) {
            element.addEventListener('click', function () {
                var first = state.items[0];
                var message = first ? address(first) : {};
                message.msg = 'buttonclicked';
                message.buttonid = Number(element.dataset.buttonid);
                message.item = 0;
                message.value = '';
                post(message);
            });
        });
    }

    post({msg: 'ready'});
})();
