/*
 * Tests the LearnCaseBrowswer whiteboard host against its real page. Boards are loaded with the
 * page and driven through the C++ setters, simulated mouse drags and injected JavaScript. The
 * results are then checked three ways: the page function calls that were recorded, the rendered
 * stroke images, and the picture list the C++ side mirrors from page events. The helpers in the
 * anonymous namespace open boards, wrap the page functions to record their calls, and turn both
 * picture lists into comparable JSON. initTestCase must succeed first, because it opens the shared
 * m_board; the tests that need a known state open boards of their own instead.
 */
#include "board/learncasebrowswer.h"
#include "boardtesting.h"
#include "testdatalocation.h"
#include "testmouse.h"
#include "testpictures.h"
#include "testwait.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

// The board's reference area is 1920 x 1080 units; a 960 x 540 board shows it at half size.
const QSize halfSize(960, 540);

using Board = std::unique_ptr<LearnCaseBrowswer>;

// Returns nullptr if the window is never exposed or the page does not report DocumentComplete
// within 20 s, so every caller must QVERIFY the result. The board is shown before it navigates, so
// the page lays out at its final size.
Board openBoard(QSize size = halfSize)
{
    Board board = std::make_unique<LearnCaseBrowswer>();
    board->resize(size);
    board->show();
    if (!QTest::qWaitForWindowExposed(board.get()))
        return nullptr;
    // The spy is attached before Navigate, so a DocumentComplete signal that fires quickly is
    // still counted.
    QSignalSpy loaded(board.get(), &VantorWebBrowser2::DocumentComplete);
    board->Navigate(LearnCaseBrowswer::pagePath());
    if (!loaded.wait(20000))
        return nullptr;
    // Layout settles after the first frame; the host fits the page on every resize anyway.
    QTest::qWait(50);
    QString result;
    // The result of resetboradsize is not checked; the board is returned even if this call fails.
    board->CallJavaScript("resetboradsize", QVector<QString>(), result);
    return board;
}

// Unions every pixel whose alpha is above zero and returns an empty QRect if there are none; for
// example, painted pixels at (3,4) and (10,6) give QRect(3,4,8,3). The image must use 32 bits per
// pixel, because each scanline is read as QRgb.
QRect paintedRect(const QImage &image)
{
    QRect rect;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) > 0)
                rect |= QRect(x, y, 1, 1);
        }
    }
    return rect;
}

// What the page itself shows on its picture layer, in its z-order.
QString pagePictures(LearnCaseBrowswer *board)
{
    // Builds one [id, w, h, r, l, t] array per picture in the page's order, as compact JSON, so
    // that it can be compared as a string with mirrorPictures.
    return evaluate(board,
                    "JSON.stringify(LearnCase.state.pictures.map(function (p) {"
                    " return [p.id, p.w, p.h, p.r, p.l, p.t]; }))")
        .toString();
}

// Uses the same field order and compact form as pagePictures, so equal strings mean the same
// pictures in the same z-order with the same geometry.
QString mirrorPictures(const LearnCaseBrowswer *board)
{
    QJsonArray list;
    for (const PictureBoardItem &item : board->pictures())
        list.append(QJsonArray{item.id, item.w, item.h, item.r, item.l, item.t});
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Only valid for halfSize boards: units are halved and rounded to widget pixels, so (960,540)
// becomes (480,270).
QPoint toWidget(QPointF units)
{
    return (units * 0.5).toPoint();
}

// The page function calls a board sends, as the page received them.
void recordPageCalls(LearnCaseBrowswer *board)
{
    // Resets window.__calls, then replaces each listed function that exists with a wrapper that
    // pushes [name, ...arguments] and forwards to the original. Calls made before this runs are
    // not recorded. The trailing true gives evaluate a plain value to return.
    evaluate(board,
             "window.__calls = [];"
             "['setreadonly', 'setbackground', 'setbackimage', 'Appendboarddata', 'setboarddata',"
             " 'bringtofront', 'setboardmode', 'setboardraster', 'setboardtransparent',"
             " 'setboardcolor', 'setboardwidth', 'isempty', 'clear', 'addpicture',"
             " 'Appendpicturedata', 'resetboradsize'].forEach(function (name) {"
             "  var f = window[name];"
             "  if (typeof f !== 'function') return;"
             "  window[name] = function () {"
             "    window.__calls.push([name].concat(Array.prototype.slice.call(arguments)));"
             "    return f.apply(window, arguments);"
             "  };"
             "}); true");
}

// Gives "[]" when no wrapped function has been called since recordPageCalls.
QString recordedCalls(LearnCaseBrowswer *board)
{
    return evaluate(board, "JSON.stringify(window.__calls)").toString();
}

// The module hands the page back-slashed paths in double quotes.
QString moduleUrl(const QString &path)
{
    // For example, /tmp/a.png becomes "\tmp\a.png", including the surrounding double quotes.
    QString url = path;
    url.replace('/', '\\');
    return '"' + url + '"';
}

PictureBoardItem pictureItem(const QString &path, QSize size)
{
    PictureBoardItem item;
    // A fresh UUID on every call lets two items made from the same file count as different
    // pictures; rotation and position keep PictureBoardItem's defaults.
    item.id = QUuid::createUuid().toString() + ".png";
    item.url = moduleUrl(path);
    item.w = size.width();
    item.h = size.height();
    return item;
}

} // namespace

// QtTest runs these slots in the order they are declared, and the rows in m_board tests depend on
// the state left by earlier ones.
class TestLearnCaseBrowswer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageFunctionsAnswerOk_data();
    void pageFunctionsAnswerOk();
    void callSequences_data();
    void callSequences();
    void strokeReplaysPixelForPixel();
    void penHighlighterAndEraserDiffer();
    void strokesKeepTheirPlaceOnAnotherScreen();
    void emptinessFollowsTheBoard();
    void readOnlyBoardOnlyReportsClicks();
    void backImageShowsTheSlide();
    void pictureEventsKeepTheMirrorInStep();
    void addingAPictureTwiceCallsThePageOnce();
    void pictureStateIsSortedCompactJson();
    void pictureStateRestoresPictures();
    void eventMessages_data();
    void eventMessages();
    void savesWhatATeacherSees();

private:
    TestDataLocation m_data;
    // Holds the picture files the tests write; every path passed to writePicture is inside it.
    QTemporaryDir m_files;
    // Shared by pageFunctionsAnswerOk and emptinessFollowsTheBoard, so each of them starts from
    // whatever the previous one left.
    Board m_board;
};

void TestLearnCaseBrowswer::initTestCase()
{
    QVERIFY(m_data.isValid());
    QVERIFY(m_files.isValid());
    // A QSKIP in initTestCase skips every test in the class.
    if (!QFile::exists(LearnCaseBrowswer::pagePath()))
        QSKIP("the whiteboard page is not beside the test; build the host_assets target");
    // A player run leaves its screen fit beside the page; these boards are sized by the test,
    // as a new recording's board is (the recording window removes it too).
    QFile::remove(LearnCaseBrowswer::zoomStylePath());
    // Opened only after the zoom style file is removed, so the page loads without it.
    m_board = openBoard();
    QVERIFY(m_board);
}

void TestLearnCaseBrowswer::pageFunctionsAnswerOk_data()
{
    // A single stroke record; the other tests read t as the stroke type, c as the colour, w as the
    // width and a as the alpha.
    const QString chunk = R"({"x":[1000,1000,3000,2000],"t":0,"c":255,"w":4,"a":255})";
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVector<QString>>("arguments");
    QTest::newRow("setreadonly on") << "setreadonly" << QVector<QString>{"1"};
    QTest::newRow("setreadonly off") << "setreadonly" << QVector<QString>{"0"};
    QTest::newRow("setbackground texture")
        << "setbackground" << QVector<QString>{"image/bg0.jpg", "stretch"};
    QTest::newRow("setbackground colour")
        << "setbackground" << QVector<QString>{"image/bg6.png", "repeat"};
    QTest::newRow("setbackimage") << "setbackimage" << QVector<QString>{"\"\\tmp\\slide.JPG\""};
    QTest::newRow("setbackimage cleared") << "setbackimage" << QVector<QString>();
    QTest::newRow("Appendboarddata") << "Appendboarddata" << QVector<QString>{chunk};
    QTest::newRow("setboarddata") << "setboarddata" << QVector<QString>{chunk + chunk};
    QTest::newRow("bringtofront whiteboard") << "bringtofront" << QVector<QString>{"whiteboard"};
    QTest::newRow("bringtofront pictureboard")
        << "bringtofront" << QVector<QString>{"pictureboard"};
    QTest::newRow("setboardmode draw") << "setboardmode" << QVector<QString>{"1"};
    QTest::newRow("setboardmode erase") << "setboardmode" << QVector<QString>{"2"};
    QTest::newRow("setboardraster normal") << "setboardraster" << QVector<QString>{"1"};
    QTest::newRow("setboardraster highlighter") << "setboardraster" << QVector<QString>{"2"};
    QTest::newRow("setboardtransparent") << "setboardtransparent" << QVector<QString>{"128"};
    QTest::newRow("setboardcolor") << "setboardcolor" << QVector<QString>{"16711680"};
    QTest::newRow("setboardwidth") << "setboardwidth" << QVector<QString>{"6"};
    QTest::newRow("clear whiteboard") << "clear" << QVector<QString>{"whiteboard"};
    QTest::newRow("clear pictureboard") << "clear" << QVector<QString>{"pictureboard"};
    QTest::newRow("clear all") << "clear" << QVector<QString>{"all"};
    QTest::newRow("isempty on an empty board") << "isempty" << QVector<QString>{"all"};
    QTest::newRow("addpicture") << "addpicture"
                                << QVector<QString>{"{8a1f0d1e-0000-4000-8000-000000000001}.png",
                                                    "\"\\tmp\\a.png\"",
                                                    "400",
                                                    "300",
                                                    "0"};
    QTest::newRow("Appendpicturedata")
        << "Appendpicturedata"
        << QVector<QString>{
               R"({"h":300,"id":"{8a1f0d1e-0000-4000-8000-000000000002}.png","l":10,"m":"1","r":0,"t":20,"u":"\"\\tmp\\a.png\"","w":400})"};
    QTest::newRow("resetboradsize") << "resetboradsize" << QVector<QString>();
}

// Each row calls one page function directly and expects the literal reply "ok". The isempty row
// clears the board first so that it really asks an empty board.
void TestLearnCaseBrowswer::pageFunctionsAnswerOk()
{
    QFETCH(QString, function);
    QFETCH(QVector<QString>, arguments);
    QString result;
    if (function == QLatin1String("isempty"))
        QVERIFY(m_board->clear("all"));
    QVERIFY(m_board->CallJavaScript(function, arguments, result));
    QCOMPARE(result, QStringLiteral("ok"));
}

void TestLearnCaseBrowswer::callSequences_data()
{
    // Commands: pen, raster, erase, color:N, width:N, clear:P, isempty:P, backimage:U,
    // background:U (repeat by default), stretch:U, readonly, break:F (the page loses F).
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("expectedCalls");
    QTest::addColumn<bool>("lastResult");

    // With no setup, pen mode sends colour 0, width 4 and full opacity 255 after raising the
    // whiteboard.
    QTest::newRow("pen mode") << QStringList() << QStringList{"pen"}
                              << R"([["bringtofront","whiteboard"],["setboardcolor","0"],)"
                                 R"(["setboardwidth","4"],["setboardmode","1"],)"
                                 R"(["setboardraster","1"],["setboardtransparent","255"]])"
                              << true;
    // The highlighter sends its own default colour, width 1, raster 2 and half opacity 128,
    // independent of the pen defaults.
    QTest::newRow("highlighter mode") << QStringList() << QStringList{"raster"}
                                      << R"([["bringtofront","whiteboard"],)"
                                         R"(["setboardcolor","10066329"],["setboardwidth","1"],)"
                                         R"(["setboardmode","1"],["setboardraster","2"],)"
                                         R"(["setboardtransparent","128"]])"
                                      << true;
    QTest::newRow("eraser mode") << QStringList() << QStringList{"erase"}
                                 << R"([["bringtofront","whiteboard"],["setboardmode","2"]])"
                                 << true;
    // The pen's colour and width survive a switch to raster mode and are sent again when pen mode
    // returns.
    QTest::newRow("pen colour and width are remembered")
        << QStringList{"pen", "color:255", "width:7", "raster"} << QStringList{"pen"}
        << R"([["bringtofront","whiteboard"],["setboardcolor","255"],["setboardwidth","7"],)"
           R"(["setboardmode","1"],["setboardraster","1"],["setboardtransparent","255"]])"
        << true;
    QTest::newRow("highlighter keeps its own colour")
        << QStringList{"raster", "color:65280", "pen", "color:255"} << QStringList{"raster"}
        << R"([["bringtofront","whiteboard"],["setboardcolor","65280"],["setboardwidth","1"],)"
           R"(["setboardmode","1"],["setboardraster","2"],["setboardtransparent","128"]])"
        << true;
    // A colour and width set while erasing do not replace the pen's defaults.
    QTest::newRow("colour set while erasing is forgotten")
        << QStringList{"erase", "color:16711680", "width:9"} << QStringList{"pen"}
        << R"([["bringtofront","whiteboard"],["setboardcolor","0"],["setboardwidth","4"],)"
           R"(["setboardmode","1"],["setboardraster","1"],["setboardtransparent","255"]])"
        << true;
    QTest::newRow("colour while erasing still reaches the page")
        << QStringList{"erase"} << QStringList{"color:5"} << R"([["setboardcolor","5"]])" << true;
    // With setboardwidth deleted from the page, pen mode sends bringtofront and setboardcolor,
    // fails on the width, sends nothing more and returns false.
    QTest::newRow("mode setter stops at the first failure")
        << QStringList{"break:setboardwidth"} << QStringList{"pen"}
        << R"([["bringtofront","whiteboard"],["setboardcolor","0"]])" << false;
    QTest::newRow("clear of an unknown panel does not call the page")
        << QStringList() << QStringList{"clear:foo"} << "[]" << true;
    // An empty panel name is sent to the page as "all"; the isempty row shows the same mapping.
    QTest::newRow("clear of an empty panel clears all")
        << QStringList() << QStringList{"clear:"} << R"([["clear","all"]])" << true;
    QTest::newRow("isempty of an empty panel asks for all")
        << QStringList() << QStringList{"isempty:"} << R"([["isempty","all"]])" << true;
    // An empty back image path leads to setbackimage being called with no argument, not with an
    // empty string.
    QTest::newRow("empty back image is sent without argument")
        << QStringList() << QStringList{"backimage:"} << R"([["setbackimage"]])" << true;
    QTest::newRow("back image path passes unchanged")
        << QStringList() << QStringList{"backimage:\"\\tmp\\s 1.JPG\""}
        << R"([["setbackimage","\"\\tmp\\s 1.JPG\""]])" << true;
    QTest::newRow("background repeats by default")
        << QStringList() << QStringList{"background:image/bg7.png"}
        << R"([["setbackground","image/bg7.png","repeat"]])" << true;
    QTest::newRow("background stretched")
        << QStringList() << QStringList{"stretch:image/bg2.jpg"}
        << R"([["setbackground","image/bg2.jpg","stretch"]])" << true;
    QTest::newRow("read-only") << QStringList() << QStringList{"readonly"}
                               << R"([["setreadonly","1"]])" << true;
}

void TestLearnCaseBrowswer::callSequences()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, commands);
    QFETCH(QString, expectedCalls);
    QFETCH(bool, lastResult);

    Board board = openBoard();
    QVERIFY(board);
    // The name is the text before the first colon and the value is everything after it, so values
    // that contain more colons survive. Unknown names return false.
    auto run = [&board](const QString &command) {
        const QString name = command.section(':', 0, 0);
        const QString value = command.section(':', 1);
        if (name == "pen")
            return board->setBoardPenMode();
        if (name == "raster")
            return board->setBoardRasterMode();
        if (name == "erase")
            return board->setBoardEraseMode();
        if (name == "color")
            return board->setBoardColor(value.toInt());
        if (name == "width")
            return board->setBoardWidth(value.toInt());
        if (name == "clear")
            return board->clear(value);
        if (name == "isempty")
            return board->isEmpty(value);
        if (name == "backimage")
            return board->setBackImage(value);
        if (name == "background")
            return board->setBackground(value);
        if (name == "stretch")
            return board->setBackground(value, BackgroundStretch);
        if (name == "readonly")
            return board->setReadOnly(true);
        // Deleting the page function makes the next board call that needs it fail, which is how
        // the failure row is produced.
        if (name == "break")
            return evaluate(board.get(), "delete window." + value + "; true").toBool();
        return false;
    };
    for (const QString &command : setup)
        QVERIFY2(run(command), qPrintable(command));
    recordPageCalls(board.get());
    // ignoreMessage must be registered before the warning is logged, so it is set before the
    // commands run.
    if (setup.contains("break:setboardwidth"))
        QTest::ignoreMessage(QtWarningMsg, "webview: the page has no function setboardwidth");
    bool result = false;
    // Only the last command's result is kept and compared; earlier results are ignored.
    for (const QString &command : commands)
        result = run(command);
    QCOMPARE(recordedCalls(board.get()), expectedCalls);
    QCOMPARE(result, lastResult);
}

// Draws a pen, a highlighter and an eraser stroke, then replays the recorded chunks into a fresh
// board, all at once and then one by one, and requires the two images to match exactly.
void TestLearnCaseBrowswer::strokeReplaysPixelForPixel()
{
    Board drawn = openBoard();
    QVERIFY(drawn);
    QSignalSpy clicks(drawn.get(), &LearnCaseBrowswer::mouseClicked);

    QVERIFY(drawn->setBoardPenMode());
    QVERIFY(drawn->setBoardColor(0x2050c0));
    QVERIFY(drawn->setBoardWidth(9));
    QVector<QPoint> curve;
    for (int i = 0; i <= 40; ++i)
        curve.append(QPoint(100 + i * 15, 250 + int(120 * qSin(i / 6.0))));
    const QString pen = drawStroke(drawn.get(), curve);
    QVERIFY(!pen.isEmpty());
    // Drawing also reports at least one mouseClicked signal.
    QVERIFY(clicks.count() >= 1);
    const QJsonObject penChunk = QJsonDocument::fromJson(pen.toLatin1()).object();
    QVERIFY(penChunk.value("x").isArray());
    QVERIFY(penChunk.value("x").toArray().size() >= 20);
    // A Latin-1 round trip only gives back the same text if every character fits in Latin-1.
    QCOMPARE(pen, QString::fromLatin1(pen.toLatin1())); // the recorder keeps Latin-1 only

    QVERIFY(drawn->setBoardRasterMode());
    const QString highlighter = drawStroke(drawn.get(), line({80, 200}, {800, 320}));
    QVERIFY(drawn->setBoardEraseMode());
    const QString eraser = drawStroke(drawn.get(), line({400, 60}, {420, 480}));
    QVERIFY(!highlighter.isEmpty() && !eraser.isEmpty());

    const QImage expected = boardImage(drawn.get());
    QVERIFY(!expected.isNull());
    // A painted width above 500 shows that the strokes really reached the image, so the later
    // equality checks are not comparing two blank images.
    QVERIFY(paintedRect(expected).width() > 500);

    Board replayed = openBoard();
    QVERIFY(replayed);
    // The chunks are concatenated with no separator between them.
    QVERIFY(replayed->setBoardData(pen + highlighter + eraser));
    QCOMPARE(boardImage(replayed.get()), expected);

    // Chunk by chunk, as playback appends them.
    QVERIFY(replayed->clear("whiteboard"));
    QVERIFY(paintedRect(boardImage(replayed.get())).isEmpty());
    for (const QString &chunk : {pen, highlighter, eraser})
        QVERIFY(replayed->appendBoardData(chunk));
    QCOMPARE(boardImage(replayed.get()), expected);

    // A page's recorded items mix strokes with picture and slide items; only strokes are drawn.
    QVERIFY(replayed->setBoardData(R"({"ppt":"{a}.JPG"})" + pen
                                   + R"({"m":1,"id":"p}{1.png","u":"\"}{\"","w":1})" + highlighter
                                   + eraser));
    QCOMPARE(boardImage(replayed.get()), expected);
}

void TestLearnCaseBrowswer::penHighlighterAndEraserDiffer()
{
    Board board = openBoard();
    QVERIFY(board);
    QVERIFY(board->setBoardPenMode());
    QVERIFY(board->setBoardColor(0xff0000));
    QVERIFY(board->setBoardWidth(20));
    const QString pen = drawStroke(board.get(), line({50, 100}, {650, 100}));
    QVERIFY(board->setBoardRasterMode());
    QVERIFY(board->setBoardColor(0x0000ff));
    const QString highlighter = drawStroke(board.get(), line({50, 300}, {650, 300}));
    QVERIFY(board->setBoardEraseMode());
    const QString eraser = drawStroke(board.get(), line({300, 20}, {300, 400}));

    auto chunk = [](const QString &text) {
        return QJsonDocument::fromJson(text.toLatin1()).object();
    };
    // The t field encodes the mode: 0 for pen, 1 for highlighter, 2 for eraser.
    QCOMPARE(chunk(pen).value("t").toInt(), 0);
    QCOMPARE(chunk(highlighter).value("t").toInt(), 1);
    QCOMPARE(chunk(eraser).value("t").toInt(), 2);

    const QImage image = boardImage(board.get());
    // Samples at y 100 and y 300 lie on the centre lines of the two horizontal strokes, well away
    // from the eraser at x 300.
    const QRgb penPixel = image.pixel(150, 100);
    QCOMPARE(qAlpha(penPixel), 255);
    QCOMPARE(qRed(penPixel), 255);
    QCOMPARE(qBlue(penPixel), 0);
    // Half transparent, and the pen's colour memory did not leak into the highlighter.
    const QRgb highlighterPixel = image.pixel(150, 300);
    // A tolerance of 2 allows for rounding when 128 alpha is blended.
    QVERIFY2(qAbs(qAlpha(highlighterPixel) - 128) <= 2,
             qPrintable(QString::number(qAlpha(highlighterPixel))));
    QVERIFY(qBlue(highlighterPixel) >= 250);
    QCOMPARE(qRed(highlighterPixel), 0);
    QCOMPARE(chunk(pen).value("a").toInt(), 255);
    QCOMPARE(chunk(highlighter).value("a").toInt(), 128);
    // The eraser cut through both strokes and left the rest.
    QCOMPARE(qAlpha(image.pixel(300, 100)), 0);
    QCOMPARE(qAlpha(image.pixel(300, 300)), 0);
    QCOMPARE(qAlpha(image.pixel(400, 100)), 255);
    QVERIFY(!board->isEmpty("whiteboard"));
}

void TestLearnCaseBrowswer::strokesKeepTheirPlaceOnAnotherScreen()
{
    Board small = openBoard(halfSize);
    QVERIFY(small);
    QVERIFY(small->setBoardPenMode());
    QVERIFY(small->setBoardWidth(10));
    const QString stroke = drawStroke(small.get(), line({100, 100}, {400, 300}));
    QVERIFY(!stroke.isEmpty());
    const QRect smallRect = paintedRect(boardImage(small.get()));

    // The large board is 1440 x 810, one and a half times the small one.
    Board large = openBoard(halfSize * 1.5);
    QVERIFY(large);
    QVERIFY(large->setBoardData(stroke));
    const QRect largeRect = paintedRect(boardImage(large.get()));
    // Each edge of the small rect is scaled by 1.5; for example, a left edge of 96 should land
    // near 144. The tolerance of 3 pixels covers antialiasing.
    const QRectF expected(QPointF(smallRect.topLeft()) * 1.5, QSizeF(smallRect.size()) * 1.5);
    QVERIFY2(qAbs(largeRect.left() - expected.left()) <= 3
                 && qAbs(largeRect.top() - expected.top()) <= 3
                 && qAbs(largeRect.right() - expected.right()) <= 3
                 && qAbs(largeRect.bottom() - expected.bottom()) <= 3,
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(largeRect.x())
                            .arg(largeRect.y())
                            .arg(largeRect.width())
                            .arg(largeRect.height())));

    // A window that changes size redraws the same strokes at the new scale.
    large->resize(halfSize);
    // QTRY_COMPARE is used because the page redraws after the resize asynchronously; the result
    // must then equal the small board's rect exactly.
    QTRY_COMPARE(paintedRect(boardImage(large.get())), smallRect);
}

void TestLearnCaseBrowswer::emptinessFollowsTheBoard()
{
    QVERIFY(m_board->clear("all"));
    QVERIFY(m_board->isEmpty("all"));
    // An empty panel name is checked the same way as "all".
    QVERIFY(m_board->isEmpty(""));
    QVERIFY(m_board->appendBoardData(R"({"x":[100,100,900,900],"t":0,"c":0,"w":4,"a":255})"));
    QVERIFY(!m_board->isEmpty("whiteboard"));
    // Strokes alone leave the picture panel empty, while "all" reports that the board is not
    // empty.
    QVERIFY(m_board->isEmpty("pictureboard"));
    QVERIFY(!m_board->isEmpty("all"));
    QVERIFY(m_board->clear("whiteboard"));
    QVERIFY(m_board->isEmpty("all"));
}

void TestLearnCaseBrowswer::readOnlyBoardOnlyReportsClicks()
{
    Board board = openBoard();
    QVERIFY(board);
    QVERIFY(board->setBoardPenMode());
    QVERIFY(board->setReadOnly(true));
    QSignalSpy strokes(board.get(), &LearnCaseBrowswer::boardData);
    QSignalSpy clicks(board.get(), &LearnCaseBrowswer::mouseClicked);
    dragOnBoard(board.get(), line({100, 100}, {400, 300}));
    // In read-only mode a drag still produces exactly one click.
    QTRY_COMPARE(clicks.count(), 1);
    // The wait gives a late stroke message time to arrive before the count is checked.
    QTest::qWait(200);
    QCOMPARE(strokes.count(), 0);
    QVERIFY(board->isEmpty("all"));

    QVERIFY(board->setReadOnly(false));
    // Clearing read-only lets the same drag draw again.
    QVERIFY(!drawStroke(board.get(), line({100, 100}, {400, 300})).isEmpty());
}

void TestLearnCaseBrowswer::backImageShowsTheSlide()
{
    // A slide is stored as the module stores it: back slashes, in double quotes, here with a
    // space and a "#" in its name.
    const QString slide = writePicture(m_files.filePath("slide #1.png"), {1600, 900}, Qt::red);
    Board board = openBoard();
    QVERIFY(board);
    QVERIFY(board->setBackImage(moduleUrl(slide)));
    // The sample point is a third of the way across at half height, on the slide; it must turn
    // pure red once the image has loaded, and turn white again after the back image is cleared.
    QTRY_VERIFY(board->grab().toImage().pixelColor(halfSize.width() / 3, halfSize.height() / 2)
                == QColor(Qt::red));
    QVERIFY(board->setBackImage(""));
    QTRY_VERIFY(board->grab().toImage().pixelColor(halfSize.width() / 3, halfSize.height() / 2)
                == QColor(Qt::white));
}

// Follows pictures through every page event type, in order: 1 added, 3 moved, 6 raised, 5 resized,
// 4 rotated, 2 removed and 7 cleared. After the key steps, the C++ mirror must equal the page's
// own list.
void TestLearnCaseBrowswer::pictureEventsKeepTheMirrorInStep()
{
    Board board = openBoard();
    QVERIFY(board);
    QSignalSpy events(board.get(), &LearnCaseBrowswer::pictureData);
    const QString path = writePicture(m_files.filePath("blue.png"), {400, 300}, Qt::blue);
    QVERIFY(board->bringToFront("pictureboard"));

    // The type of the count-th picture event, once it has come (-1 if it never does).
    auto nextEvent = [&events](int count) -> int {
        // Waits up to 5 s for the count-th event and reads its second signal argument as the event
        // type; -1 on a timeout makes the QCOMPARE fail with a value instead of reading past the
        // end of the spy.
        if (!waitUntil([&] { return events.count() >= count; }, 5000))
            return -1;
        return events.at(count - 1).at(1).value<quint8>();
    };
    auto item = [&board](int index) {
        return board->pictures().at(index);
    };

    // 1: added, fitted and centred by the page; the mirror follows only the page's event.
    PictureBoardItem first = pictureItem(path, {400, 300});
    QVERIFY(board->addPicture(first));
    // addPicture does not fill the mirror itself; the picture only appears once the page reports
    // it.
    QVERIFY(board->pictures().isEmpty());
    QCOMPARE(nextEvent(1), 1);
    QCOMPARE(board->pictures().size(), 1);
    QCOMPARE(item(0).url, first.url);
    // Centred on the 1920 x 1080 area: (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390.
    QCOMPARE(QRect(item(0).l, item(0).t, item(0).w, item(0).h), QRect(760, 390, 400, 300));
    QCOMPARE(mirrorPictures(board.get()), pagePictures(board.get()));

    // 3: moved by dragging its middle 50 x 25 pixels, 100 x 50 units.
    dragOnBoard(board.get(), line(toWidget({960, 540}), toWidget({960, 540}) + QPoint(50, 25), 10));
    QCOMPARE(nextEvent(2), 3);
    QCOMPARE(QPoint(item(0).l, item(0).t), QPoint(860, 440));

    // A second picture lands on top; pressing the first where it shows raises it (6).
    PictureBoardItem second = pictureItem(path, {400, 300});
    QVERIFY(board->addPicture(second));
    QCOMPARE(nextEvent(3), 1);
    // The second picture covers 760..1160 by 390..690 and the first covers 860..1260 by 440..740,
    // so (1220,720) hits only the first. A one-point drag acts as a click.
    dragOnBoard(board.get(), {toWidget({1220, 720})});
    QCOMPARE(nextEvent(4), 6);
    // The raised picture moves to the end of pictures(), and also to the end of pictureState,
    // after the second picture's id.
    QCOMPARE(item(1).id, first.id);
    QVERIFY(board->pictureState().endsWith(PictureBoardControler::serializePicture(item(1))));
    QVERIFY(board->pictureState().indexOf(second.id) < board->pictureState().indexOf(first.id));
    QCOMPARE(mirrorPictures(board.get()), pagePictures(board.get()));

    // 5: resized from its lower right corner, keeping the aspect.
    dragOnBoard(board.get(), line(toWidget({1260, 740}), toWidget({1360, 815}), 10));
    QCOMPARE(nextEvent(5), 5);
    QCOMPARE(QSize(item(1).w, item(1).h), QSize(500, 375));

    // 4: rotated by its handle above the top edge, dragged to the right of its centre.
    const QPointF centre(860 + 250, 440 + 187.5);
    // Starts on the rotation handle 40 units above the top edge at the centre's x, and ends 200
    // units to the right of the centre, which turns the picture by 90 degrees.
    dragOnBoard(board.get(),
                line(toWidget({centre.x(), 440 - 40}), toWidget(centre + QPointF(200, 0)), 10));
    QCOMPARE(nextEvent(6), 4);
    QCOMPARE(item(1).r, 90);
    QCOMPARE(mirrorPictures(board.get()), pagePictures(board.get()));

    // The second picture is raised again (6) and removed with its delete handle (2).
    dragOnBoard(board.get(), {toWidget({800, 500})});
    QCOMPARE(nextEvent(7), 6);
    QCOMPARE(item(1).id, second.id);
    // (1160,390) is the second picture's top right corner, where its delete handle is pressed.
    dragOnBoard(board.get(), {toWidget({1160, 390})});
    QCOMPARE(nextEvent(8), 2);
    QCOMPARE(board->pictures().size(), 1);
    QCOMPARE(item(0).id, first.id);
    QCOMPARE(mirrorPictures(board.get()), pagePictures(board.get()));

    // 7: clearing the pictures empties the mirror; clearing strokes leaves it alone.
    QVERIFY(board->clear("whiteboard"));
    // Clearing the strokes sends no picture event and leaves the mirror holding one picture.
    QCOMPARE(board->pictures().size(), 1);
    QVERIFY(board->clear("pictureboard"));
    QCOMPARE(nextEvent(9), 7);
    QVERIFY(board->pictures().isEmpty());
    QCOMPARE(pagePictures(board.get()), QStringLiteral("[]"));
    // Nine events in total confirms that clearing the whiteboard emitted no picture event.
    QCOMPARE(events.count(), 9);

    // Read-only: nothing moves.
    QVERIFY(board->addPicture(first));
    QCOMPARE(nextEvent(10), 1);
    QVERIFY(board->setReadOnly(true));
    dragOnBoard(board.get(), line(toWidget({960, 540}), toWidget({960, 540}) + QPoint(50, 25), 10));
    QTest::qWait(200);
    // The drag in read-only mode must add no picture event beyond the tenth.
    QCOMPARE(events.count(), 10);
}

void TestLearnCaseBrowswer::addingAPictureTwiceCallsThePageOnce()
{
    Board board = openBoard();
    QVERIFY(board);
    QSignalSpy events(board.get(), &LearnCaseBrowswer::pictureData);
    const PictureBoardItem item =
        pictureItem(writePicture(m_files.filePath("red.png"), {300, 200}, Qt::red), {300, 200});
    QVERIFY(board->addPicture(item));
    QTRY_COMPARE(board->pictures().size(), 1);
    recordPageCalls(board.get());
    // The second add with the same id returns false without calling the page or emitting an event.
    QVERIFY(!board->addPicture(item));
    QCOMPARE(recordedCalls(board.get()), QStringLiteral("[]"));
    QTest::qWait(100);
    QCOMPARE(events.count(), 1);
    QCOMPARE(pagePictures(board.get()), mirrorPictures(board.get()));
}

void TestLearnCaseBrowswer::pictureStateIsSortedCompactJson()
{
    // The mirror is filled from page events alone; no page is needed to show its form.
    LearnCaseBrowswer board;
    board.javaScriptCall(
        R"({"msg":"pictureboard","data":"{\"m\":1,\"id\":\"{a}.png\",\"u\":\"\\\"\\\\tmp\\\\a.png\\\"\",\"w\":40,\"h\":30,\"r\":5,\"l\":1,\"t\":2}"})");
    board.javaScriptCall(
        R"({"msg":"pictureboard","data":"{\"m\":1,\"id\":\"{b}.jpg\",\"u\":\"b.jpg\",\"w\":7,\"h\":8,\"r\":0,\"l\":-3,\"t\":4}"})");
    // Each item is written as compact JSON with its keys in alphabetical order and m as text, and
    // the items are joined by @@@!!!@@@. The u value keeps its escaped quotes and back slashes.
    QCOMPARE(
        board.pictureState(),
        QStringLiteral(
            R"({"h":30,"id":"{a}.png","l":1,"m":"1","r":5,"t":2,"u":"\"\\tmp\\a.png\"","w":40})"
            "@@@!!!@@@"
            R"({"h":8,"id":"{b}.jpg","l":-3,"m":"1","r":0,"t":4,"u":"b.jpg","w":7})"));
    // A raise event (m 6) for {a} moves it to the end, so {b} now comes first.
    board.javaScriptCall(R"({"msg":"pictureboard","data":"{\"m\":6,\"id\":\"{a}.png\"}"})");
    QVERIFY(board.pictureState().startsWith(R"({"h":8,"id":"{b}.jpg")"));
}

void TestLearnCaseBrowswer::pictureStateRestoresPictures()
{
    const QString red = moduleUrl(writePicture(m_files.filePath("r.png"), {200, 100}, Qt::red));
    const QString green = moduleUrl(writePicture(m_files.filePath("g.png"), {100, 200}, Qt::green));
    PictureBoardItem a{"{aaaa}.png", red, 200, 100, 0, 100, 50};
    PictureBoardItem b{"{bbbb}.png", green, 100, 200, 30, 900, 400};
    // The state holds an empty piece between the two separators and ends with a trailing
    // separator; the expected pictureState below shows that restoring drops both.
    const QString state = PictureBoardControler::serializePicture(a) + "@@@!!!@@@@@@!!!@@@"
                          + PictureBoardControler::serializePicture(b) + "@@@!!!@@@";

    Board board = openBoard();
    QVERIFY(board);
    QSignalSpy events(board.get(), &LearnCaseBrowswer::pictureData);
    QVERIFY(board->clear("all"));
    // Clearing all produces one event; the spy is then emptied so that only events caused by the
    // restore would be counted.
    QTRY_COMPARE(events.count(), 1);
    events.clear();
    // setPictureData fills the mirror at once, since pictures() is checked right after it with no
    // wait.
    QVERIFY(board->setPictureData(state));
    QCOMPARE(board->pictures().size(), 2);
    QCOMPARE(board->pictureState(),
             PictureBoardControler::serializePicture(a) + "@@@!!!@@@"
                 + PictureBoardControler::serializePicture(b));
    QCOMPARE(pagePictures(board.get()), mirrorPictures(board.get()));
    QVERIFY(!board->isEmpty("pictureboard"));
    // Restoring is not a change the page reports back.
    QTest::qWait(100);
    QCOMPARE(events.count(), 0);
}

void TestLearnCaseBrowswer::eventMessages_data()
{
    QTest::addColumn<QString>("message");
    // Each row gives the number of boardData, pictureData and mouseClicked signals one message
    // must cause, and the size of pictures() afterwards.
    QTest::addColumn<int>("boardEvents");
    QTest::addColumn<int>("pictureEvents");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("pictures");

    QTest::newRow("stroke") << R"({"msg":"whiteboard","data":"{\"x\":[1,2]}"})" << 1 << 0 << 0 << 0;
    QTest::newRow("picture added")
        << R"({"msg":"pictureboard","data":"{\"m\":1,\"id\":\"p\"}"})" << 0 << 1 << 0 << 1;
    // A picture type sent as text is accepted as well as a number.
    QTest::newRow("picture type as text")
        << R"({"msg":"pictureboard","data":"{\"m\":\"1\",\"id\":\"p\"}"})" << 0 << 1 << 0 << 1;
    // Removing an unknown id still emits pictureData, but the mirror stays empty.
    QTest::newRow("unknown id changes nothing but is reported")
        << R"({"msg":"pictureboard","data":"{\"m\":2,\"id\":\"nope\"}"})" << 0 << 1 << 0 << 0;
    QTest::newRow("click") << R"({"msg":"mouseclicked"})" << 0 << 0 << 1 << 0;
    // Malformed messages, messages that are not objects, and messages with an unknown or non-text
    // msg or data emit nothing.
    QTest::newRow("not json") << R"({"msg":"whiteboard",)" << 0 << 0 << 0 << 0;
    QTest::newRow("array") << R"([{"msg":"mouseclicked"}])" << 0 << 0 << 0 << 0;
    QTest::newRow("no msg") << R"({"data":"x"})" << 0 << 0 << 0 << 0;
    QTest::newRow("other msg") << R"({"msg":"board","data":"x"})" << 0 << 0 << 0 << 0;
    QTest::newRow("msg not text") << R"({"msg":1,"data":"x"})" << 0 << 0 << 0 << 0;
    QTest::newRow("stroke without data") << R"({"msg":"whiteboard"})" << 0 << 0 << 0 << 0;
    QTest::newRow("stroke data not text")
        << R"({"msg":"whiteboard","data":{"x":[]}})" << 0 << 0 << 0 << 0;
    QTest::newRow("picture data not text")
        << R"({"msg":"pictureboard","data":{"m":1}})" << 0 << 0 << 0 << 0;
    QTest::newRow("picture data not an object")
        << R"({"msg":"pictureboard","data":"[1]"})" << 0 << 0 << 0 << 0;
}

void TestLearnCaseBrowswer::eventMessages()
{
    QFETCH(QString, message);
    QFETCH(int, boardEvents);
    QFETCH(int, pictureEvents);
    QFETCH(int, clicks);
    QFETCH(int, pictures);

    LearnCaseBrowswer board;
    QSignalSpy boardSpy(&board, &LearnCaseBrowswer::boardData);
    QSignalSpy pictureSpy(&board, &LearnCaseBrowswer::pictureData);
    QSignalSpy clickSpy(&board, &LearnCaseBrowswer::mouseClicked);
    // Messages reach the board the way the page sends them.
    emit board.JavaScriptCall(message);
    QCOMPARE(boardSpy.count(), boardEvents);
    QCOMPARE(pictureSpy.count(), pictureEvents);
    QCOMPARE(clickSpy.count(), clicks);
    QCOMPARE(board.pictures().size(), pictures);
    if (boardEvents)
        QCOMPARE(boardSpy.at(0).at(0).toString(), QStringLiteral(R"({"x":[1,2]})"));
    if (pictureEvents) {
        // The expected type is the inner m value read through toVariant().toInt(), so the number 1
        // and the text "1" both give 1.
        const QJsonObject data = QJsonDocument::fromJson(message.toUtf8()).object();
        QCOMPARE(pictureSpy.at(0).at(0).toString(), data.value("data").toString());
        QCOMPARE(pictureSpy.at(0).at(1).value<quint8>(),
                 quint8(QJsonDocument::fromJson(data.value("data").toString().toUtf8())
                            .object()
                            .value("m")
                            .toVariant()
                            .toInt()));
    }
}

void TestLearnCaseBrowswer::savesWhatATeacherSees()
{
    // At 1280 x 720 the 1920 x 1080 units are scaled by two thirds.
    Board board = openBoard(QSize(1280, 720));
    QVERIFY(board);
    QVERIFY(board->setBackground("image/bg0.jpg", BackgroundStretch));
    const QString photo = writePicture(m_files.filePath("photo.png"), {640, 420}, QColor(0x3a7bd5));
    QVERIFY(board->bringToFront("pictureboard"));
    // The picture's 640 x 420 units show as about 427 x 280 pixels, centred at (640,360).
    QVERIFY(board->addPicture(pictureItem(photo, {640, 420})));
    QTRY_COMPARE(board->pictures().size(), 1);

    QVERIFY(board->setBoardPenMode());
    QVERIFY(board->setBoardColor(0xd03030));
    QVERIFY(board->setBoardWidth(8));
    QVector<QPoint> wave;
    for (int i = 0; i <= 60; ++i)
        wave.append(QPoint(120 + i * 17, 560 + int(60 * qSin(i / 5.0))));
    QVERIFY(!drawStroke(board.get(), wave).isEmpty());
    QVERIFY(board->setBoardRasterMode());
    QVERIFY(board->setBoardColor(0xffd200));
    QVERIFY(board->setBoardWidth(3));
    QVERIFY(!drawStroke(board.get(), line({140, 300}, {1140, 340})).isEmpty());
    // Gives the page time to finish painting before the widget is grabbed.
    QTest::qWait(300);

    const QImage shot = board->grab().toImage();
    QVERIFY(!shot.isNull());
    // The screenshot is written to a screenshots directory next to the application directory, and
    // the test fails if it cannot be created or written.
    const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots";
    QVERIFY(QDir().mkpath(dir));
    const QString file = QDir(dir).absoluteFilePath("whiteboard.png");
    QVERIFY(shot.save(file));
    qInfo("whiteboard drawn under the test display saved to %s", qPrintable(QDir::cleanPath(file)));

    // What was saved is the board, not a blank widget: the paper texture in a corner, the
    // picture in the middle and the red pen stroke below it.
    const QColor corner = shot.pixelColor(5, 5);
    QVERIFY2(corner.red() > 200 && corner.blue() < 230 && corner.red() > corner.blue(),
             qPrintable(corner.name()));
    // The sample at (540,360) falls inside the centred picture.
    const QColor middle = shot.pixelColor(shot.width() / 2 - 100, shot.height() / 2);
    QVERIFY2(middle.blue() > 180 && middle.red() < 100, qPrintable(middle.name()));
    // The stroke's point for i = 30: x is 120 + 510 = 630, and y is 560 + int(60 * sin 6) = 560 -
    // 16 = 544, because int truncates -16.76 toward zero.
    const QPoint stroke(120 + 30 * 17, 560 + int(60 * qSin(30 / 5.0)));
    // Scaling by shot.width() / 1280 maps the widget point into the grabbed image in case it has
    // more pixels than the widget.
    const QColor ink = shot.pixelColor(stroke * shot.width() / 1280);
    QVERIFY2(ink.red() > 150 && ink.green() < 100, qPrintable(ink.name()));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLearnCaseBrowswer)
#include "tst_learncasebrowswer.moc"
