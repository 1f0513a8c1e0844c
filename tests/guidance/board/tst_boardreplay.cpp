#include "board/boardreplay.h"
#include "board/learncasebrowswer.h"
#include "board/playoperator.h"
#include "board/qrecordboarddisplayer.h"
#include "boardtesting.h"
#include "hostmodules.h"
#include "casefiles.h"
#include "record/recordingview.h"
#include "testdatalocation.h"
#include "testpictures.h"

#include <audiosource.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <qrecordplayer.h>
#include <qvantorrecorder.h>

#include <memory>

namespace {

QString stroke(int n)
{
    return QStringLiteral(R"({"x":[%1,%2,%3,%4],"t":0,"w":6,"c":%5})")
        .arg(120 + 45 * n)
        .arg(180 + 20 * n)
        .arg(1500 - 35 * n)
        .arg(300 + 30 * n)
        .arg(0x2050 * (n + 1));
}

// What the page shows besides its stroke pixels: the background and its layout, the slide and
// each picture with its layout. Files are named by their file name only: each player unpacks
// the lesson's resources into a folder of its own.
QString pageState(LearnCaseBrowswer *page)
{
    return evaluate(page, QStringLiteral(R"(JSON.stringify((function () {
        function file(s) { return (s || '').replace(/^.*\//, ''); }
        var bg = document.getElementById('background').style;
        return {
            background: [file(bg.backgroundImage), bg.backgroundRepeat],
            backimage: file(document.getElementById('backimage').style.backgroundImage),
            pictures: Array.from(document.querySelectorAll('#pictures .picture')).map(function (e) {
                return [file(e.querySelector('img').src), e.style.left, e.style.top,
                        e.style.width, e.style.height, e.style.transform, e.style.zIndex];
            })
        };
    })()))"))
        .toString();
}

} // namespace

// The one board replay, driven by both of the module's players: the recording window's preview
// and the case player's board displayer draw the same board after the same seek.
class TestBoardReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void bothPlayersDrawTheSameBoard_data();
    void bothPlayersDrawTheSameBoard();

private:
    TestDataLocation m_data;
    QTemporaryDir m_files;
    QString m_caseFolder;
    QList<qint64> m_marks; // times between the phases of the lesson
    RecordingView *m_preview = nullptr;
    std::unique_ptr<QRecordPlayer> m_player;
    std::unique_ptr<QRecordBoardDisplayer> m_displayer;
    QMap<int, QImage> m_seen; // the player's board at each phase seen so far
};

void TestBoardReplay::initTestCase()
{
    QVERIFY(m_files.isValid());
    registerHostModules();
    const QString picture =
        writePicture(m_files.filePath(QStringLiteral("图片.png")), {160, 120}, Qt::darkCyan);
    const QString slide =
        writePicture(m_files.filePath(QStringLiteral("slide.jpg")), {640, 360}, QColor("#2f80ed"));

    // A saved case: two pages, a page replaced whole, a picture moved about, a slide, a turn back
    // to the first page and a change of background.
    m_caseFolder = m_files.filePath(QStringLiteral("case")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(m_caseFolder));
    QVantorRecorder recorder;
    recorder.setAudioSourceFactory([] { return new QGeneratedAudioSource; });
    QCOMPARE(recorder.create(m_caseFolder + CaseFiles::kMedia, false), 0L);
    QCOMPARE(recorder.start(), 0L);
    LessonPhases phases(&recorder);
    recorder.putBoardDataStream(R"({"bg":"3.jpg"})", 0);
    QTest::qWait(30);
    for (int n = 0; n < 3; ++n)
        phases.put(stroke(n), 0);
    phases.mark();
    phases.put(stroke(10) + stroke(11), 0);
    recorder.putResource(QStringLiteral("{图片}.png"), picture);
    phases.put(
        QStringLiteral(R"({"m":1,"id":"{图片}.png","u":"","w":160,"h":120,"r":0,"l":10,"t":20})"),
        0);
    phases.put(QStringLiteral(R"({"m":3,"id":"{图片}.png","l":400,"t":160})"), 0);
    phases.mark();
    recorder.putResource(QStringLiteral("{slide}.JPG"), slide);
    phases.put(QStringLiteral(R"({"ppt":"{slide}.JPG"})"), 1);
    phases.put(stroke(20), 1);
    phases.mark();
    phases.put(stroke(12), 0);
    phases.put(QStringLiteral(R"({"m":4,"id":"{图片}.png","r":90})"), 0);
    phases.mark();
    recorder.putBoardDataStream(R"({"bg":"12.png"})", 0);
    QTest::qWait(30);
    phases.put(stroke(21), 1);
    QTest::qWait(100);
    QCOMPARE(recorder.stop(), 0L);
    m_marks = phases.marks();
    QFile checkpoints(m_caseFolder + CaseFiles::kCheckpoints);
    QVERIFY(checkpoints.open(QIODevice::WriteOnly));
    checkpoints.write("[]");
    checkpoints.close();

    // The recording window previews the case ...
    m_preview = new RecordingView;
    QSignalSpy previewLoaded(m_preview->board(), &VantorWebBrowser2::DocumentComplete);
    m_preview->preview(m_caseFolder);
    QVERIFY(previewLoaded.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(m_preview->player()->player()->isLoaded(), 60000);
    m_preview->player()->pause();
    // The preview fits the board between its bars; compared on a board of the player's size.
    QString answer;
    m_preview->board()->CallJavaScript("setboardarea", QVector<QString>{"0", "0"}, answer);
    QCOMPARE(answer, QStringLiteral("ok"));

    // ... and the case player plays it, on a board of the same size.
    m_player.reset(new QRecordPlayer);
    QCOMPARE(m_player->open(m_caseFolder + CaseFiles::kMedia), 0L);
    m_displayer.reset(new QRecordBoardDisplayer);
    QCOMPARE(m_displayer->attach(m_player.get()), 0);
    m_displayer->page()->setGeometry(QGuiApplication::primaryScreen()->geometry());
    QSignalSpy displayerLoaded(m_displayer.get(), &QRecordBoardDisplayer::loaded);
    m_displayer->show();
    QVERIFY(displayerLoaded.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(m_player->isLoaded(), 60000);
    QTRY_COMPARE(m_displayer->page()->size(), m_preview->board()->size());
    QTest::qWait(200);
}

void TestBoardReplay::cleanupTestCase()
{
    if (m_preview)
        QMetaObject::invokeMethod(m_preview, "onClose");
    delete m_preview;
}

void TestBoardReplay::bothPlayersDrawTheSameBoard_data()
{
    // Each seek lands on a page: the second one has a slide behind it, the first one none.
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("slideShown");
    QTest::newRow("after the first strokes") << 0 << false;
    QTest::newRow("after the page was replaced and a picture moved") << 1 << false;
    QTest::newRow("on the second page, over its slide") << 2 << true;
    QTest::newRow("back on the first page, as it stood") << 3 << false;
    QTest::newRow("at the end, on a tiled background") << 4 << true;
    QTest::newRow("back again to the start") << 0 << false;
}

void TestBoardReplay::bothPlayersDrawTheSameBoard()
{
    QFETCH(int, phase);
    QFETCH(bool, slideShown);
    QVERIFY(phase <= m_marks.size());
    const qint64 position =
        phase < m_marks.size() ? m_marks.at(phase) : m_player->duration() + 1000;
    m_preview->player()->seek(int(position));
    m_player->seek(position);

    LearnCaseBrowswer *preview = m_preview->board();
    LearnCaseBrowswer *player = m_displayer->page();
    const QImage strokes = boardImage(player);
    QVERIFY(!strokes.isNull());
    // Two boards that stayed blank would agree too: each phase draws a board of its own, and
    // the same one every time it is sought.
    for (auto seen = m_seen.cbegin(); seen != m_seen.cend(); ++seen) {
        if (seen.key() == phase)
            QCOMPARE(strokes, seen.value());
        else
            QVERIFY2(strokes != seen.value(), qPrintable(QString("phase %1 draws as phase %2")
                                                             .arg(phase)
                                                             .arg(seen.key())));
    }
    m_seen.insert(phase, strokes);
    QTRY_COMPARE_WITH_TIMEOUT(boardImage(preview), strokes, 10000);
    const QString state = pageState(player);
    QVERIFY2(state.contains(QLatin1String("bg")), qPrintable(state));
    QCOMPARE(state.contains(QLatin1String(".JPG")), slideShown);
    QCOMPARE(pageState(preview), state);
}

QTEST_MAIN(TestBoardReplay)
#include "tst_boardreplay.moc"
