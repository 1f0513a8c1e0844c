/*
 * Tests how recorded board items are turned into page drawing: the free functions that classify an
 * item and build a zoom style, and a QRecordBoardDisplayer attached to a QRecordPlayer.
 * initTestCase records a short lesson with QVantorRecorder, opens it in the shared player and
 * waits for the displayer's page to load. Every later test that uses the page calls resetBoard
 * first and reads the page back through boardState or evaluate. The central check is that
 * applyItemsBefore, the seek path, leaves the same page state as applying each earlier item in
 * turn with applyItem.
 */
#include "board/boarditem.h"
#include "board/boardzoomstyle.h"
#include "board/learncasebrowswer.h"
#include "board/qrecordboarddisplayer.h"

#include <audiosource.h>
#include <boardtesting.h>
#include <testdatalocation.h>

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>
#include <qrecordplayer.h>
#include <qvantorrecorder.h>

#include <limits>

namespace {

// Everything the page shows: the stroke canvas pixel for pixel, the background, the slide and
// each picture with its source and layout.
QString boardState(LearnCaseBrowswer *page)
{
    // The stroke canvas is compared as a PNG data URL, so any pixel difference shows. Pictures are
    // listed in document order, so a different stacking order also changes the string.
    return evaluate(page, QStringLiteral(R"(JSON.stringify({
        strokes: document.getElementById('strokes').toDataURL('image/png'),
        background: [document.getElementById('background').style.backgroundImage,
                     document.getElementById('background').style.backgroundRepeat],
        backimage: document.getElementById('backimage').style.backgroundImage,
        pictures: Array.from(document.querySelectorAll('#pictures .picture')).map(function (e) {
            return [e.querySelector('img').src, e.style.left, e.style.top, e.style.width,
                    e.style.height, e.style.transform, e.style.zIndex];
        })
    }))"))
        .toString();
}

// Gives a distinct stroke for each n. For n = 1 the points are [140,210,930,425] and the colour is
// 0x2040, so the pixel output of different strokes never coincides.
QString stroke(int n)
{
    return QStringLiteral(R"({"x":[%1,%2,%3,%4],"t":0,"w":4,"c":%5})")
        .arg(100 + 40 * n)
        .arg(200 + 10 * n)
        .arg(900 + 30 * n)
        .arg(400 + 25 * n)
        .arg(0x2040 * n);
}

} // namespace

class TestQRecordBoardDisplayer : public QObject
{
    Q_OBJECT

private slots:
    // Expected kinds, as the rows use them: 0 for nothing usable, 1 for strokes, 2 for a picture
    // event, 3 for a slide and 4 for a background.
    void classify_data();
    void classify();
    void zoomStyle_data();
    void zoomStyle();
    void zoomStyleFile();
    void initTestCase();
    void itemsWaitForAPlayer();
    void seekDrawsWhatPlaybackDrew_data();
    void seekDrawsWhatPlaybackDrew();
    void seekFoldsWhatPlaybackDrew_data();
    void seekFoldsWhatPlaybackDrew();
    void wholePageReplacesStrokes_data();
    void wholePageReplacesStrokes();
    void backgroundRepeat_data();
    void backgroundRepeat();
    void pictureResolvesItsEmbeddedFile();

private:
    QTemporaryDir m_dir;
    TestDataLocation m_location;
    QString m_lesson;
    QList<qint64> m_marks; // times between the phases of the lesson
    std::unique_ptr<QRecordPlayer> m_player;
    std::unique_ptr<QRecordBoardDisplayer> m_displayer;
};

void TestQRecordBoardDisplayer::classify_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("stroke") << R"({"x":[1,2],"w":4})" << 1 << "";
    QTest::newRow("whole page of strokes") << R"({"x":[1,2]}{"x":[3,4]})" << 1 << "";
    QTest::newRow("picture") << R"({"m":3,"id":"{p}.png","l":4})" << 2 << "{p}.png";
    // When an object has both "m" and "x", the "m" key decides the kind.
    QTest::newRow("picture event wins over strokes") << R"({"m":1,"x":[1],"id":"a"})" << 2 << "a";
    QTest::newRow("slide") << R"({"ppt":"{s}.JPG"})" << 3 << "{s}.JPG";
    QTest::newRow("background") << R"({"bg":"12.png"})" << 4 << "12.png";
    QTest::newRow("object without a known key") << R"({"y":1})" << 0 << "";
    QTest::newRow("array") << R"([{"x":1}])" << 0 << "";
    QTest::newRow("not JSON") << "abc" << 0 << "";
    QTest::newRow("empty chunk") << "" << 0 << "";
    // Braces inside string values must not be read as object boundaries.
    QTest::newRow("braces inside strings") << R"({"m":1,"id":"}{"})" << 2 << "}{";
    QTest::newRow("escaped key and name")
        << R"({"\u006d":1,"id":"{p}\u002epng"})" << 2 << "{p}.png";
    QTest::newRow("numbers of every form") << R"({"x":[1e3,-2.5E-2,0,17]})" << 1 << "";
    // The kind is still picture, but only a string id yields a name.
    QTest::newRow("id that is not a string") << R"({"m":1,"id":5})" << 2 << "";
    // Only top-level keys decide the kind. A nested "m" or "ppt" is ignored.
    QTest::newRow("key nested deeper") << R"({"x":[{"m":1}],"q":{"ppt":"a"}})" << 1 << "";
    QTest::newRow("cut short") << R"({"x":[1,2)" << 0 << "";
    // Number syntax is strict JSON, so a leading zero makes the whole chunk unusable.
    QTest::newRow("leading zero") << R"({"x":01})" << 0 << "";
    QTest::newRow("missing colon") << R"({"x" 1})" << 0 << "";
}

void TestQRecordBoardDisplayer::classify()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QJsonObject object;
    QString named;
    QCOMPARE(classifyBoardItem(text, &object, &named), kind);
    QCOMPARE(named, name);
    // Any item with a recognised kind must also hand back its parsed object.
    if (kind != 0)
        QVERIFY(!object.isEmpty());
}

void TestQRecordBoardDisplayer::zoomStyle_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QString>("style");
    // The zoom is the smaller of the two screen-to-board ratios, to three significant digits. Here
    // 1366/1920 ≈ 0.7115 and 768/1080 ≈ 0.7111, which gives 0.711.
    QTest::newRow("1920x1080 board on a 1366x768 screen")
        << QByteArray(R"({"screen_width":1920,"screen_height":1080})") << QRect(0, 0, 1366, 768)
        << "body {zoom:0.711;width: 1920px;height:1080px;}";
    // 1920/1024 = 1.875 and 1080/768 ≈ 1.406. The smaller ratio gives 1.41, so the whole board
    // fits.
    QTest::newRow("4:3 board on a wide screen")
        << QByteArray(R"({"screen_width":1024,"screen_height":768})") << QRect(0, 0, 1920, 1080)
        << "body {zoom:1.41;width: 1024px;height:768px;}";
    QTest::newRow("wide board on a 4:3 screen")
        << QByteArray(R"({"screen_width":1920,"screen_height":1080})") << QRect(0, 0, 1024, 768)
        << "body {zoom:0.533;width: 1920px;height:1080px;}";
    QTest::newRow("same screen") << QByteArray(R"({"screen_width":1920,"screen_height":1080})")
                                 << QRect(0, 0, 1920, 1080)
                                 << "body {zoom:1;width: 1920px;height:1080px;}";
    // Without a recorded board size the zoom stays 1 and no width or height is set.
    QTest::newRow("no screen size recorded")
        << QByteArray(R"({"name":"x"})") << QRect(0, 0, 1366, 768) << "body {zoom:1;}";
    // A zero dimension yields an empty style instead of a division by zero.
    QTest::newRow("zero height") << QByteArray(R"({"screen_width":1920,"screen_height":0})")
                                 << QRect(0, 0, 1366, 768) << "";
}

void TestQRecordBoardDisplayer::zoomStyle()
{
    QFETCH(QByteArray, description);
    QFETCH(QRect, screen);
    QFETCH(QString, style);
    QCOMPARE(boardZoomStyle(QJsonDocument::fromJson(description).object(), screen), style);
}

void TestQRecordBoardDisplayer::zoomStyleFile()
{
    QVERIFY(m_dir.isValid());
    const QString description = m_dir.filePath(QStringLiteral("guidance_record.other"));
    const QString style = m_dir.filePath(QStringLiteral("main.zoom.ui.css"));
    // The description file does not exist yet, so writing fails and no style file may appear.
    QVERIFY(!writeBoardZoomStyle(description, style));
    QVERIFY(!QFile::exists(style));
    QFile d(description);
    QVERIFY(d.open(QIODevice::WriteOnly));
    d.write(R"({"screen_width":1920,"screen_height":0})");
    d.close();
    QFile previous(style);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write("body {zoom:0.5;}");
    previous.close();
    // A zero-height description still counts as success. It writes the empty style over the
    // earlier file.
    QVERIFY(writeBoardZoomStyle(description, style));
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray()); // replaced, not appended to
    previous.close();
    QTest::ignoreMessage(QtWarningMsg, "guidance: open main.zoom.ui.css failed.");
    // A target in a folder that does not exist fails, and the warning it logs is expected.
    QVERIFY(!writeBoardZoomStyle(description, m_dir.filePath(QStringLiteral("no/such/dir.css"))));
}

void TestQRecordBoardDisplayer::initTestCase()
{
    // QtTest runs initTestCase before the other slots whatever their order here, so the player and
    // displayer exist for every test that uses them.
    QVERIFY(m_dir.isValid());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString picturePath = m_dir.filePath(QStringLiteral("图片.png"));
    QVERIFY(picture.save(picturePath));
    const QString slidePath = m_dir.filePath(QStringLiteral("slide.jpg"));
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(slidePath));

    // A lesson in phases: strokes, a page replaced whole, a picture moved about, a slide and
    // backgrounds, more strokes.
    m_lesson = m_dir.filePath(QStringLiteral("lesson.mp4"));
    QVantorRecorder recorder;
    // Audio comes from a generated source, so recording does not depend on a real input device.
    recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
    QCOMPARE(recorder.create(m_lesson, false), 0L);
    QCOMPARE(recorder.start(), 0L);
    LessonPhases phases(&recorder);
    // The background goes straight to the recorder at time 0, outside the phases object.
    recorder.putBoardDataStream(R"({"bg":"3.jpg"})", 0);
    for (int n = 0; n < 4; ++n)
        phases.put(stroke(n));
    // Each mark stores the time at the end of a phase in m_marks. The seek tests use these times
    // as positions.
    phases.mark();
    // Three objects in one item replace the page instead of adding to it.
    phases.put(stroke(10) + stroke(11) + stroke(12));
    phases.put(stroke(13));
    phases.mark();
    // The picture is embedded as a resource under the same id that the picture events below refer
    // to.
    recorder.putResource(QStringLiteral("{图片}.png"), picturePath);
    phases.put(
        QStringLiteral(R"({"m":1,"id":"{图片}.png","u":"","w":64,"h":48,"r":0,"l":10,"t":20})"));
    phases.put(QStringLiteral(R"({"m":3,"id":"{图片}.png","l":300,"t":120})"));
    phases.put(QStringLiteral(R"({"m":4,"id":"{图片}.png","r":90})"));
    recorder.putResource(QStringLiteral("{slide}.JPG"), slidePath);
    phases.put(QStringLiteral(R"({"ppt":"{slide}.JPG"})"));
    phases.mark();
    recorder.putBoardDataStream(R"({"bg":"12.png"})", 0);
    phases.put(stroke(20));
    phases.put(QStringLiteral(R"({"m":5,"id":"{图片}.png","w":128,"h":96})"));
    phases.put(stroke(21));
    QCOMPARE(recorder.stop(), 0L);
    m_marks = phases.marks();

    m_player.reset(new QRecordPlayer);
    QCOMPARE(m_player->open(m_lesson), 0L);
    m_displayer.reset(new QRecordBoardDisplayer);
    // Attaching returns 0 on success. Items applied without a player are refused, as
    // itemsWaitForAPlayer checks.
    QCOMPARE(m_displayer->attach(m_player.get()), 0);
    QSignalSpy loaded(m_displayer.get(), &QRecordBoardDisplayer::loaded);
    m_displayer->show();
    // The page load can be slow, so the wait allows up to 30 seconds.
    QVERIFY(loaded.wait(30000));
    QTest::qWait(100);
}

void TestQRecordBoardDisplayer::itemsWaitForAPlayer()
{
    QRecordBoardDisplayer displayer;
    const QBoardDataHandle item(0, 0, stroke(1).toUtf8());
    // -1 is returned both for a single item and for a seek while no player is attached.
    QCOMPARE(displayer.applyItem(&item), -1);
    QCOMPARE(displayer.applyItemsBefore({&item}, 100), -1);
}

void TestQRecordBoardDisplayer::seekDrawsWhatPlaybackDrew_data()
{
    QTest::addColumn<int>("phase");
    QTest::newRow("before every item") << -1;
    QTest::newRow("after the first strokes") << 0;
    QTest::newRow("after the page was replaced") << 1;
    QTest::newRow("after pictures and the slide") << 2;
    QTest::newRow("at the end") << 3;
}

void TestQRecordBoardDisplayer::seekDrawsWhatPlaybackDrew()
{
    QFETCH(int, phase);
    const QVector<const QBoardDataHandle *> &items = m_player->boardItems();
    QVERIFY(items.size() > 10);
    // Phase -1 seeks to 0. No item has a time stamp below 0, so nothing is drawn. A phase past the
    // last mark seeks past every item.
    const qint64 position = phase < 0                ? 0
                            : phase < m_marks.size() ? m_marks.at(phase)
                                                     : std::numeric_limits<qint64>::max();
    // Straight playback: every item in turn.
    m_displayer->resetBoard();
    int expectedValue = 0;
    for (const QBoardDataHandle *item : items) {
        if (item->timeStamp() < position) {
            QCOMPARE(m_displayer->applyItem(item), 0);
            // applyItemsBefore must return the value of the last item before the position, or 0
            // when there is none.
            expectedValue = item->value();
        }
    }
    const QString played = boardState(m_displayer->page());
    // A seek to the same position.
    m_displayer->resetBoard();
    // After the reset the page differs from the played state unless nothing was played. This also
    // shows that resetBoard really clears the board.
    QCOMPARE(boardState(m_displayer->page()) == played, phase < 0);
    QCOMPARE(m_displayer->applyItemsBefore(items, position), expectedValue);
    QCOMPARE(boardState(m_displayer->page()), played);
}

void TestQRecordBoardDisplayer::seekFoldsWhatPlaybackDrew_data()
{
    // A seek folds the items before the position into a few page calls: strokes before the last
    // page replacement are passed over, picture events become the pictures they leave. Each row
    // is a run of items whose folded drawing must equal playing them one by one.
    QTest::addColumn<QStringList>("items");
    const QString a = QStringLiteral("{图片}.png"); // embedded in the lesson
    const QString b = QStringLiteral("{b}.png");
    const QString c = QStringLiteral("{c}.png");
    const auto added = [](const QString &id, int l) {
        return QStringLiteral(R"({"m":1,"id":"%1","u":"","w":64,"h":48,"r":0,"l":%2,"t":20})")
            .arg(id)
            .arg(l);
    };
    const auto event = [](int m, const QString &id, const QString &values = QString()) {
        return QStringLiteral(R"({"m":%1,"id":"%2"%3})").arg(m).arg(id, values);
    };
    const QString page = stroke(30) + stroke(31);
    QTest::newRow("a picture moved, turned and resized")
        << QStringList{added(a, 10),
                       event(3, a, R"(,"l":300,"t":120)"),
                       event(4, a, R"(,"r":90)"),
                       event(5, a, R"(,"w":128,"h":96)")};
    QTest::newRow("three pictures, two raised")
        << QStringList{added(a, 10), added(b, 200), added(c, 400), event(6, a), event(6, b)};
    QTest::newRow("a picture removed and added again")
        << QStringList{added(a, 10), added(b, 200), event(2, a), added(a, 50)};
    QTest::newRow("a picture added again without removal")
        << QStringList{added(a, 10), added(b, 200), added(a, 70), event(3, a, R"(,"l":5,"t":6)")};
    QTest::newRow("pictures cleared, then one added")
        << QStringList{added(a, 10), added(b, 200), QStringLiteral(R"({"m":7})"), added(b, 300)};
    QTest::newRow("events for a picture never added")
        << QStringList{event(3, c, R"(,"l":1,"t":2)"), added(a, 10), event(5, c, R"(,"w":9)")};
    QTest::newRow("a move without its top value")
        << QStringList{added(a, 10), event(3, a, R"(,"l":250)")};
    QTest::newRow("a stored picture state, types as text") << QStringList{
        QStringLiteral(R"({"m":"1","id":"%1","u":"","w":"64","h":48,"r":0,"l":9,"t":9})").arg(a),
        QStringLiteral(R"({"m":"3","id":"%1","l":"77","t":88})").arg(a)};
    QTest::newRow("an event type the page refuses")
        << QStringList{added(a, 10), event(9, a, R"(,"l":500)"), event(3, a, R"(,"l":40,"t":4)")};
    QTest::newRow("a picture event without an id")
        << QStringList{added(a, 10), QStringLiteral(R"({"m":1,"u":"","w":20,"h":20,"l":1,"t":1})")};
    QTest::newRow("an escaped picture event before the last page") << QStringList{
        stroke(1),
        QStringLiteral(R"({"\u006d":1,"id":"%1","u":"","w":64,"h":48,"l":5,"t":5})").arg(a),
        stroke(2),
        page,
        stroke(3)};
    QTest::newRow("slide and background before the last page")
        << QStringList{stroke(1),
                       QStringLiteral(R"({"ppt":"{slide}.JPG"})"),
                       QStringLiteral(R"({"bg":"12.png"})"),
                       stroke(2),
                       page,
                       stroke(3),
                       stroke(4)};
    QTest::newRow("later pages hide earlier strokes")
        << QStringList{stroke(1), page, stroke(2), stroke(40) + stroke(41), stroke(3)};
    QTest::newRow("no page replacement, damaged items among the strokes")
        << QStringList{stroke(1),
                       QStringLiteral(R"({"x":[1,2)"),
                       stroke(2),
                       QStringLiteral(R"({"y":[5,6]})"),
                       stroke(3)};
    QTest::newRow("a page ending in a damaged object, strokes after it")
        << QStringList{stroke(1), page + QStringLiteral(R"({"x":[7,)"), stroke(2)};
}

void TestQRecordBoardDisplayer::seekFoldsWhatPlaybackDrew()
{
    QFETCH(QStringList, items);
    std::vector<std::unique_ptr<QBoardDataHandle>> handles;
    QVector<const QBoardDataHandle *> list;
    for (int i = 0; i < items.size(); ++i) {
        // The time stamp is the index and the page cycles 0, 1, 2. Seeking to items.size()
        // therefore takes in every item.
        handles.emplace_back(new QBoardDataHandle(i, i % 3, items.at(i).toUtf8()));
        list.append(handles.back().get());
    }
    const QBoardDataHandle background(0, QBoardDataHandle::NoPage, R"({"bg":"1.jpg"})");

    // A background is set before each reset, so both runs start from the same reset of a non-empty
    // board.
    m_displayer->applyItem(&background);
    m_displayer->resetBoard();
    for (const QBoardDataHandle *item : qAsConst(list))
        QCOMPARE(m_displayer->applyItem(item), 0);
    const QString played = boardState(m_displayer->page());

    m_displayer->applyItem(&background);
    m_displayer->resetBoard();
    // The folded seek must report the value of the last item, just as playback ended on it.
    QCOMPARE(m_displayer->applyItemsBefore(list, items.size()), list.last()->value());
    QCOMPARE(boardState(m_displayer->page()), played);
}

void TestQRecordBoardDisplayer::wholePageReplacesStrokes_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("strokes");
    // Three earlier strokes plus one new stroke make 4.
    QTest::newRow("one stroke is added") << stroke(7) << 4;
    // Two objects back to back replace the three earlier strokes, which leaves 2.
    QTest::newRow("two objects back to back replace the page") << stroke(7) + stroke(8) << 2;
}

void TestQRecordBoardDisplayer::wholePageReplacesStrokes()
{
    QFETCH(QString, item);
    QFETCH(int, strokes);
    m_displayer->resetBoard();
    for (int n = 0; n < 3; ++n) {
        const QBoardDataHandle earlier(n, 0, stroke(n).toUtf8());
        m_displayer->applyItem(&earlier);
    }
    const QBoardDataHandle handle(5, 0, item.toUtf8());
    QCOMPARE(m_displayer->applyItem(&handle), 0);
    QCOMPARE(
        evaluate(m_displayer->page(), QStringLiteral("LearnCase.state.strokes.length")).toInt(),
        strokes);
}

void TestQRecordBoardDisplayer::backgroundRepeat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("repeat"); // "" when the name is refused
    // Pictures (below 6) go to the page as type 1 (stretched), patterns as type 0 (tiled).
    QTest::newRow("0.jpg covers the board") << "0.jpg"
                                            << "no-repeat";
    QTest::newRow("5.jpg covers the board") << "5.jpg"
                                            << "no-repeat";
    QTest::newRow("6.png is tiled") << "6.png"
                                    << "repeat";
    QTest::newRow("12.png is tiled") << "12.png"
                                     << "repeat";
    QTest::newRow("15.png is tiled") << "15.png"
                                     << "repeat";
    // The name becomes part of a path on the page: only the built-in backgrounds are taken.
    QTest::newRow("3.png is no built-in background") << "3.png"
                                                     << "";
    QTest::newRow("a.png is no built-in background") << "a.png"
                                                     << "";
    QTest::newRow("past the last pattern") << "16.png"
                                           << "";
    QTest::newRow("leading zero") << "05.jpg"
                                  << "";
    QTest::newRow("another folder") << "../../../../../etc/passwd"
                                    << "";
    QTest::newRow("a folder before a known name") << "x/../3.jpg"
                                                  << "";
    QTest::newRow("absolute path") << "/home/user/secret.png"
                                   << "";
    QTest::newRow("query after a known name") << "3.jpg?x=1"
                                              << "";
    QTest::newRow("web address") << "http://example.invalid/1.jpg"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestQRecordBoardDisplayer::backgroundRepeat()
{
    QFETCH(QString, name);
    QFETCH(QString, repeat);
    const bool refused = repeat.isEmpty();
    const auto background = [this] {
        const QJsonObject state =
            QJsonDocument::fromJson(boardState(m_displayer->page()).toUtf8()).object();
        return state.value(QStringLiteral("background")).toArray();
    };
    // A known tiled background is set first, so a refused name can be seen to leave it in place.
    const QBoardDataHandle known(0, QBoardDataHandle::NoPage, R"({"bg":"7.png"})");
    const QBoardDataHandle item(
        1, QBoardDataHandle::NoPage, QByteArray(R"({"bg":")") + name.toUtf8() + "\"}");
    const QRegularExpression warning(QStringLiteral("^guidance: not a built-in background"));

    // Played item by item: a refused name leaves the background as it was.
    QCOMPARE(m_displayer->applyItem(&known), 0);
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, warning);
    QCOMPARE(m_displayer->applyItem(&item), 0);
    // When the name is refused, the page still shows 7.png, tiled.
    const QString shown = refused ? QStringLiteral("7.png") : name;
    const QString shownRepeat = refused ? QStringLiteral("repeat") : repeat;
    // The page builds the CSS URL from the image/bg path and the name, so checking the end of the
    // string checks the chosen file.
    QVERIFY2(background().at(0).toString().endsWith(QStringLiteral("image/bg") + shown + "\")"),
             qPrintable(background().at(0).toString()));
    QCOMPARE(background().at(1).toString(), shownRepeat);

    // A seek draws the same.
    const QBoardDataHandle first(0, QBoardDataHandle::NoPage, R"({"bg":"1.jpg"})");
    QCOMPARE(m_displayer->applyItem(&first), 0);
    m_displayer->resetBoard();
    const QVector<const QBoardDataHandle *> both{&known, &item};
    // The seek returns the value of the last item even when that item's name was refused.
    QCOMPARE(m_displayer->applyItemsBefore(both, 10), item.value());
    QVERIFY2(background().at(0).toString().endsWith(QStringLiteral("image/bg") + shown + "\")"),
             qPrintable(background().at(0).toString()));
    QCOMPARE(background().at(1).toString(), shownRepeat);
}

void TestQRecordBoardDisplayer::pictureResolvesItsEmbeddedFile()
{
    m_displayer->resetBoard();
    // The id uses the same braced name that initTestCase embedded in the lesson.
    const QByteArray event = R"({"m":1,"id":"{图片}.png","u":"","w":64,"h":48,"r":0,"l":1,"t":2})";
    const QBoardDataHandle item(0, 0, event);
    QCOMPARE(m_displayer->applyItem(&item), 0);
    const QString file = m_player->getResourcePath(QStringLiteral("{图片}.png"));
    QVERIFY(!file.isEmpty());
    const QJsonObject state =
        QJsonDocument::fromJson(boardState(m_displayer->page()).toUtf8()).object();
    const QJsonArray pictures = state.value(QStringLiteral("pictures")).toArray();
    QCOMPARE(pictures.size(), 1);
    // The image source must be the local file that the player extracted for that id.
    QCOMPARE(QUrl(pictures.at(0).toArray().at(0).toString()).toLocalFile(), file);
    // The page really loaded the picture from there.
    QTRY_VERIFY(evaluate(m_displayer->page(),
                         QStringLiteral("document.querySelector('#pictures img').naturalWidth"))
                    .toInt()
                == 64);
}

QTEST_MAIN(TestQRecordBoardDisplayer)
#include "tst_qrecordboarddisplayer.moc"
