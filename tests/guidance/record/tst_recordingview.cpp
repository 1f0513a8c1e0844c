/*
 * Drives one RecordingView through a whole lesson as a teacher would. QtTest runs the slots in
 * declaration order, and they share the fixture's state: the view, the inserted picture's id, one
 * board image per page left (with the recorder's time then), and the last board image. The early
 * slots start a case, draw, insert pictures, add a plain page and a slide page, and pause and
 * resume. Preview continues into a second run, and done leaves guidance_record.mp4 with its
 * journal and bookmark. The last slot previews a copy of that case, seeking to each remembered
 * time and comparing the board pixel for pixel, so skipping or reordering slots breaks the later
 * ones.
 */
#include "board/learncasebrowswer.h"
#include "board/playoperator.h"
#include "boardjournal.h"
#include "boardtesting.h"
#include "hostmodules.h"
#include "imageprocessmodule.h"
#include "qboarddatahandle.h"
#include "qrecordplayer.h"
#include "record/guidancecontext.h"
#include "record/pagesmanager.h"
#include "record/recordingfooterview.h"
#include "record/recordingheaderview.h"
#include "record/recordingtoolbarview.h"
#include "record/recordingview.h"
#include "record/recordoperator.h"
#include "testdatalocation.h"
#include "testmedia.h"
#include "testmouse.h"
#include "testpictures.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QWebEngineView>
#include <QtTest>

namespace {

// A teacher's stroke: press, move through the points, release.
QString drawStroke(LearnCaseBrowswer *board, QPoint from, QPoint to)
{
    // Draws a straight line between the two points through the shared helper and returns the
    // stroke's data as the board reports it; the pause test expects an empty string while the
    // board is read-only.
    return ::drawStroke(board, line(from, to));
}

// Collects every non-empty line of the guidance log files in the test data location, file after
// file in entryList's name order, so last() is the final line of the last file read.
QStringList logLines()
{
    QStringList lines;
    const QDir logs(TestDataLocation::dataLocation() + "/log/guidance");
    for (const QString &name : logs.entryList({"guidance{*}.log"})) {
        QFile file(logs.filePath(name));
        // A file that cannot be opened adds nothing to the list.
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    return lines;
}

} // namespace

// One teacher's whole recording, in order: each step builds on the one before.
class TestRecordingView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startNewCase();
    void strokesBeforeStartAreRecordedAtStart();
    void picturesAndPages();
    void smallCameraPictureRefused();
    void slidePage();
    void pauseStopsTimeAndBoard();
    void previewAndContinue();
    void doneLeavesTheLessonFiles();
    void doneWhileIdleDoesNothing();
    void previewOfTheSavedCaseRedrawsIt();

private:
    void waitForBoard();
    // The footer's record button, pressed as a teacher would: it starts, pauses and resumes.
    void toggleRecordButton();
    // The board as the teacher leaves a page, with the lesson time then.
    void rememberPage();
    LearnCaseBrowswer *board() const { return m_view->board(); }

    // Kept for the fixture's whole life; logLines reads logs under its data location.
    TestDataLocation m_data;
    // Receives the pictures and slides the slots write and the copy of the saved case, and goes
    // when the fixture does.
    QTemporaryDir m_files;
    // Created once in initTestCase and deleted in cleanupTestCase; every slot acts on this same
    // view.
    RecordingView *m_view = nullptr;
    // Id of the picture put on page 0; after done it must be found among the replay's resources.
    QString m_pictureId;
    // The board at the end of the last run; the preview seeked past the end must look exactly like
    // it.
    QImage m_lastPage;
    // One entry per page left, in the order left: the recorder's duration then and the board's
    // image, replayed one by one in the final slot.
    QVector<QPair<int, QImage>> m_pageViews;
    qint64 m_pausedAtMs = 0;
};

void TestRecordingView::initTestCase()
{
    QVERIFY(m_files.isValid());
    registerHostModules();
    m_view = new RecordingView;
}

void TestRecordingView::cleanupTestCase()
{
    delete m_view;
}

void TestRecordingView::waitForBoard()
{
    // Waits up to 30 s for the page to load and the board to show, then for its window to be
    // exposed; the short pause lets it settle before the check that it covers the whole primary
    // screen.
    QTRY_VERIFY_WITH_TIMEOUT(board()->isDocumentComplete() && board()->isVisible(), 30000);
    QVERIFY(QTest::qWaitForWindowExposed(board()));
    QTest::qWait(200);
    QCOMPARE(board()->geometry(), QGuiApplication::primaryScreen()->geometry());
}

void TestRecordingView::toggleRecordButton()
{
    // Only the first press, from Idle, can raise the silence question; later presses pause or
    // resume.
    const bool first = m_view->state() == RecordingView::Idle;
    QVERIFY(QMetaObject::invokeMethod(m_view->footer()->recordFooter(), "toggleRecord"));
    // Without a microphone the teacher is asked once whether to record silence.
    auto *question = m_view->header()->rootObject()->findChild<QWindow *>("question");
    // When the question stays hidden, nothing more is done here and the caller checks the state
    // itself.
    if (first && question->isVisible()) {
        QCOMPARE(m_view->state(), RecordingView::Idle);
        QVERIFY(QMetaObject::invokeMethod(question->findChild<QObject *>("confirmOk"), "clicked"));
        QCOMPARE(m_view->state(), RecordingView::Recording);
    }
}

void TestRecordingView::rememberPage()
{
    // Lets the board finish drawing before it is captured together with the recorder's current
    // duration.
    QTest::qWait(150);
    m_pageViews.append({m_view->recorder()->duration(), boardImage(board())});
}

void TestRecordingView::startNewCase()
{
    // Connected before startNew so a DocumentComplete emitted during the call is still counted.
    QSignalSpy loaded(board(), &VantorWebBrowser2::DocumentComplete);
    m_view->startNew();
    QVERIFY(loaded.wait(30000));
    waitForBoard();
    // A case open for recording sets activeView to 1; done sets it back to 0.
    QCOMPARE(GuidanceContext::instance().activeView, 1);
    // tempDir ends with a separator, so names are appended to it directly.
    QVERIFY(QDir(GuidanceContext::instance().tempDir + "thumbnail").exists());
    QCOMPARE(m_view->pages()->count(), 1);
    QCOMPARE(m_view->state(), RecordingView::Idle);
    // The default background is kept until recording starts.
    QCOMPARE(m_view->keptBackground(), QStringLiteral("{\"bg\":\"0.jpg\"}"));
    QVERIFY(m_view->toolbar()->rootObject()->property("visible").toBool());
    QVERIFY(m_view->header()->rootObject()->property("visible").toBool());
}

void TestRecordingView::strokesBeforeStartAreRecordedAtStart()
{
    const QString first = drawStroke(board(), {100, 100}, {500, 300});
    const QString second = drawStroke(board(), {100, 400}, {500, 200});
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Before recording, the strokes pile up in the page's own boardData, in drawing order.
    QCOMPARE(m_view->pages()->currentPage()->boardData, (QStringList{first, second}));
    // A background chosen twice before starting is put once, with the last choice.
    emit m_view->footer()->backgroundChanged(3);
    emit m_view->footer()->backgroundChanged(7);

    toggleRecordButton();
    QCOMPARE(m_view->state(), RecordingView::Recording);
    // Starting hands the held strokes to the recorder as page 0's data, joined in order, and
    // empties the page's list.
    QCOMPARE(m_view->pages()->currentPage()->boardData, QStringList());
    QCOMPARE(m_view->recorder()->getPageData(0), first + second);
    const QString third = drawStroke(board(), {600, 100}, {900, 500});
    QCOMPARE(m_view->recorder()->getPageData(0), first + second + third);
    // The first run of a case is written as 0.mp4 in the case's working folder.
    QCOMPARE(m_view->recorder()->filePath(), GuidanceContext::instance().tempDir + "0.mp4");
}

void TestRecordingView::picturesAndPages()
{
    const QString picture =
        writePicture(m_files.filePath(QStringLiteral("照片.png")), {200, 150}, QColor("#f2c94c"));
    // A 200×150 picture with a Chinese file name goes in through the toolbar as a file URL.
    emit m_view->toolbar()->imageInserted(QUrl::fromLocalFile(picture).toString());
    QTRY_COMPARE(board()->pictures().size(), 1);
    // The board names the picture by an id that keeps the .png suffix; page 0's recorded data must
    // then contain that id.
    m_pictureId = board()->pictures().first().id;
    QVERIFY(m_pictureId.endsWith(".png"));
    QTRY_VERIFY(m_view->recorder()->getPageData(0).contains(m_pictureId));

    // Becomes m_pageViews[0], page 0 as it was left.
    rememberPage();
    // The appended page becomes current with id 1 and a blank board.
    emit m_view->footer()->appendOnePage();
    QCOMPARE(m_view->pages()->count(), 2);
    QCOMPARE(m_view->pages()->currentPage()->id, 1);
    QVERIFY(board()->isEmpty("all"));
    const QString onSecond = drawStroke(board(), {200, 200}, {700, 250});
    // The recorder keeps the data of each page apart: page 1 holds only this stroke.
    QCOMPARE(m_view->recorder()->getPageData(1), onSecond);

    // Becomes m_pageViews[1].
    rememberPage();
    // Back on the first page: its strokes and picture are drawn again.
    emit m_view->footer()->priorPage();
    QCOMPARE(m_view->pages()->currentIndex(), 0);
    QTRY_VERIFY(!board()->isEmpty("whiteboard"));
    // Leaving page 1 has written its thumbnail as thumbnail/1.jpg.
    QVERIFY(QFile::exists(GuidanceContext::instance().tempDir + "thumbnail/1.jpg"));
    QTest::qWait(300);
    saveScreen("recording-window-first-page.png");
    emit m_view->footer()->nextPage();
    QCOMPARE(m_view->pages()->currentIndex(), 1);
}

void TestRecordingView::smallCameraPictureRefused()
{
    // Only the path without a camera is covered: the picker it opens is a QFileDialog, answered
    // here.
    if (ImageProcessModule::hasCamera())
        QSKIP("this machine has a camera; the test answers the file chooser used without one");
    const QString narrow = writePicture(m_files.filePath("narrow.png"), {40, 300}, Qt::red);
    // Answers the picker while insertInsertFromCamera is still being emitted, choosing a 40×300
    // picture; the connection is dropped at once so no later picker is answered.
    auto answer = connect(ImageProcessModule::instance(),
                          &ImageProcessModule::pickerOpened,
                          this,
                          [&](QDialog *picker) {
                              auto *chooser = qobject_cast<QFileDialog *>(picker);
                              chooser->selectFile(narrow);
                              QMetaObject::invokeMethod(chooser, "accept");
                          });
    emit m_view->toolbar()->insertInsertFromCamera();
    disconnect(answer);
    QTest::qWait(300);
    // The narrow picture must not be put: no picture on the board may be 40 wide.
    for (const PictureBoardItem &item : board()->pictures())
        QVERIFY(item.w != 40);
    // The refusal can only be seen in the log, whose last line must name the picture's width 40
    // and height 300.
    QVERIFY(logLines().last().contains(QRegularExpression(
        "RecordingView::putImage2Browser, the image is too samll:.*,width:40,height:300$")));
    // The bars are back after the camera.
    QVERIFY(m_view->footer()->rootObject()->property("visible").toBool());
}

void TestRecordingView::slidePage()
{
    const QString slides = m_files.filePath("slides");
    QDir().mkpath(slides);
    writePicture(slides + QStringLiteral("/幻灯片1.JPG"), {640, 360}, QColor("#2f80ed"));
    // A folder with one slide picture, handed over as a finished conversion, adds page id 2 with
    // that picture as its background.
    emit m_view->toolbar()->pptConvertFinished(slides);
    QCOMPARE(m_view->pages()->count(), 3);
    const BoardPagePtr page = m_view->pages()->currentPage();
    QCOMPARE(page->id, 2);
    QVERIFY(page->backImageResourceId.endsWith(".JPG"));
    // A slide page's recorded data opens with a ppt entry naming its background resource.
    QCOMPARE(m_view->recorder()->getPageData(2),
             QStringLiteral("{\"ppt\":\"%1\"}").arg(page->backImageResourceId));
    drawStroke(board(), {300, 300}, {400, 400});
    // Becomes m_pageViews[2].
    rememberPage();
}

void TestRecordingView::pauseStopsTimeAndBoard()
{
    QTest::qWait(1200);
    // This press pauses; state() still reads Recording while paused.
    toggleRecordButton();
    QCOMPARE(m_view->state(), RecordingView::Recording);
    const int before = m_view->recorder()->duration();
    QTest::qWait(1000);
    // While paused, the duration moves by less than 100 ms in a second.
    QVERIFY2(qAbs(m_view->recorder()->duration() - before) < 100,
             qPrintable(QString("%1 -> %2").arg(before).arg(m_view->recorder()->duration())));
    // Read-only: a stroke now draws nothing.
    QVERIFY(drawStroke(board(), {100, 700}, {800, 700}).isEmpty());
    // Resumes; after 1.5 s the duration must be more than 1 s past its paused value.
    toggleRecordButton();
    QTest::qWait(1500);
    QVERIFY(m_view->recorder()->duration() > before + 1000);
    // The board at this point; previewAndContinue captures it again after the second run.
    m_lastPage = boardImage(board());
    saveScreen("recording-window.png");
}

void TestRecordingView::previewAndContinue()
{
    QSignalSpy loaded(board(), &VantorWebBrowser2::DocumentComplete);
    emit m_view->footer()->preview();
    QCOMPARE(m_view->state(), RecordingView::Previewing);
    // Milliseconds recorded so far; the waits above give more than 2.5 s.
    const int recorded = GuidanceContext::instance().duration;
    QVERIFY(recorded > 2500);
    QVERIFY(loaded.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->player()->player()->isLoaded(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!board()->isEmpty("whiteboard"), 30000);
    saveScreen("recording-preview.png");

    // Nothing happens for a continuation from the very start.
    QMetaObject::invokeMethod(m_view, "continueRecord", Q_ARG(int, 0));
    QCOMPARE(m_view->state(), RecordingView::Previewing);

    // A checkpoint with a remark, as the footer's list holds it.
    const QVariantList checkpoints{QVariantMap{{"time", 1000},
                                               {"id", QUuid::createUuid().toString()},
                                               {"type", 1},
                                               {"remark", QStringLiteral("注意看这里")}}};
    // Hands the checkpoint to the preview footer; after done it must come back from the bookmark
    // file.
    QMetaObject::invokeMethod(
        m_view->footer()->previewFooter(), "setAuxData", Q_ARG(QVariant, QVariant(checkpoints)));

    // Going on 500 ms before the end starts a second run, 1.mp4, in the same working folder.
    emit m_view->footer()->continueRecord(recorded - 500);
    QCOMPARE(m_view->state(), RecordingView::Recording);
    QCOMPARE(m_view->recorder()->filePath(), GuidanceContext::instance().tempDir + "1.mp4");
    // The slide page was the last one drawn on: recording goes on there.
    QCOMPARE(m_view->pages()->currentPage()->id, 2);
    drawStroke(board(), {500, 500}, {900, 600});
    QTest::qWait(1000);
    m_lastPage = boardImage(board());
}

void TestRecordingView::doneLeavesTheLessonFiles()
{
    const QString temp = GuidanceContext::instance().tempDir;
    // Done returns the view to Idle, clears activeView and hides the board.
    emit m_view->header()->doneRecord();
    QCOMPARE(m_view->state(), RecordingView::Idle);
    QCOMPARE(GuidanceContext::instance().activeView, 0);
    QVERIFY(!board()->isVisible());

    // Done leaves guidance_record.mp4 in the working folder; its audio must be AAC and last as
    // long as the context's duration, within 50 ms.
    const ProbedAudio probed = probeAudio(temp + "guidance_record.mp4");
    QVERIFY(probed.ok);
    const QString codec = probed.codec;
    const qint64 durationMs = qRound64(probed.formatDurationSeconds * 1000);
    QCOMPARE(codec, QStringLiteral("aac"));
    const int recorded = GuidanceContext::instance().duration;
    QVERIFY2(qAbs(durationMs - recorded) <= 50,
             qPrintable(QString("%1 vs %2").arg(durationMs).arg(recorded)));

    BoardJournalContents journal;
    QVERIFY(BoardJournal::read(temp + "guidance_record.mp4.board", &journal, false));
    QMap<long, int> itemsPerPage;
    qint64 lastTime = -1;
    // Journal times must never go back. Page 0 has its two early strokes and the picture, page 1
    // its stroke, and page 2 the slide entry and strokes.
    for (const BoardJournalItem &item : journal.items) {
        QVERIFY(item.timeMs >= lastTime);
        lastTime = item.timeMs;
        ++itemsPerPage[item.pageId];
    }
    QVERIFY(itemsPerPage.value(0) >= 2);
    QVERIFY(itemsPerPage.value(1) >= 1);
    QVERIFY(itemsPerPage.value(2) >= 2);
    // Replaying the saved media must find the inserted picture among its resources.
    PlayOperator replay;
    replay.open(temp + "guidance_record.mp4");
    QVERIFY(QFile::exists(replay.resourcePath(m_pictureId)));

    // The checkpoint set in the preview is saved as a JSON array of one object that keeps its
    // remark.
    QFile bookmark(temp + "guidance_record.bookmark");
    QVERIFY(bookmark.open(QIODevice::ReadOnly));
    const QJsonArray saved = QJsonDocument::fromJson(bookmark.readAll()).array();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().toObject()["remark"].toString(), QStringLiteral("注意看这里"));
    QVERIFY(QFile::exists(temp + "thumbnail/0.jpg"));
}

void TestRecordingView::doneWhileIdleDoesNothing()
{
    const QString temp = GuidanceContext::instance().tempDir;
    // Done while Idle must leave the saved media alone: its modification time must not change, and
    // the 20 ms wait lets a rewrite show a later time.
    const QDateTime written = QFileInfo(temp + "guidance_record.mp4").lastModified();
    QTest::qWait(20);
    emit m_view->header()->doneRecord();
    QCOMPARE(QFileInfo(temp + "guidance_record.mp4").lastModified(), written);
}

void TestRecordingView::previewOfTheSavedCaseRedrawsIt()
{
    // The saved case as the case store keeps it.
    const QString temp = GuidanceContext::instance().tempDir;
    // Copies the media, journal and bookmark into a fresh folder before previewing it.
    const QString caseFolder = m_files.filePath("case") + '/';
    QDir().mkpath(caseFolder);
    for (const char *suffix : {".mp4", ".mp4.board", ".bookmark"})
        QVERIFY(QFile::copy(temp + "guidance_record" + suffix,
                            caseFolder + "guidance_record" + suffix));

    QSignalSpy loaded(board(), &VantorWebBrowser2::DocumentComplete);
    m_view->preview(caseFolder);
    QCOMPARE(m_view->state(), RecordingView::Previewing);
    // A saved case is previewed from a working folder of its own, not the recording's.
    QVERIFY(GuidanceContext::instance().tempDir != temp);
    QVERIFY(loaded.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->player()->player()->isLoaded(), 60000);
    // Each page as the teacher left it, then the end: the last page as it was drawn. The preview
    // fits the board between its bars; compared at the recording's size, pixel for pixel.
    m_view->player()->pause();
    QString answer;
    board()->CallJavaScript("setboardarea", {"0", "0"}, answer);
    QCOMPARE(answer, QStringLiteral("ok"));
    // Three remembered pages, each unlike the next, so a seek that lands on the wrong page cannot
    // match by chance.
    QCOMPARE(m_pageViews.size(), 3);
    QVERIFY(m_pageViews.at(0).second != m_pageViews.at(1).second);
    QVERIFY(m_pageViews.at(1).second != m_pageViews.at(2).second);
    for (const auto &view : qAsConst(m_pageViews)) {
        // Seeking to each remembered time must redraw that page exactly as it was captured, within
        // 20 s.
        m_view->player()->seek(view.first);
        QTRY_COMPARE_WITH_TIMEOUT(boardImage(board()), view.second, 20000);
    }
    // A second past the end, the board must show the final image of the last run.
    m_view->player()->seek(GuidanceContext::instance().duration + 1000);
    QTRY_COMPARE_WITH_TIMEOUT(boardImage(board()), m_lastPage, 20000);
    // Closes the preview through the meta-object system.
    QMetaObject::invokeMethod(m_view, "onClose");
}

QTEST_MAIN(TestRecordingView)
#include "tst_recordingview.moc"
