/*
 * Tests the header, toolbar and footer controllers of the recording screen, each of which loads a
 * QML scene whose root object is a window. The tests find scene objects by objectName, call scene
 * functions or fire scene signals by name, and use QSignalSpy on the controller's signals to check
 * what it passes on to the host. A message handler installed in initTestCase gathers warnings that
 * name a scene file, and cleanup fails any test that produced one. The screenshot tests grab the
 * shown windows, place them over a board-coloured background, and save PNGs under SCREENSHOT_DIR.
 */
#include "record/recordingfooterview.h"
#include "record/recordingheaderview.h"
#include "record/recordingtoolbarview.h"
#include "testdatalocation.h"

#include <QJSValue>
#include <QPainter>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

namespace {

// Scene errors (a missing property, a failed binding) are warnings naming the scene's file; the
// bars must load without one.
QStringList g_sceneWarnings;
// Set once in initTestCase so that every message still reaches the handler installed before this
// one.
QtMessageHandler g_previousHandler = nullptr;

void collectSceneWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only warnings and worse that mention a scene file path are collected; debug and info output
    // is never collected.
    if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String("qrc:/view/")))
        g_sceneWarnings << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

QObject *child(QObject *root, const char *name)
{
    // A null root gives null plus a warning, and that warning names no scene file, so it is not
    // collected. The caller's QVERIFY then catches the null.
    QObject *found = root ? root->findChild<QObject *>(QLatin1String(name)) : nullptr;
    if (!found)
        qWarning("no scene object %s", name);
    return found;
}

// Fires the button's clicked signal directly, without any mouse input, just as a press would.
void click(QObject *button)
{
    // A failed QVERIFY here only returns from this helper: the test records the failure, but the
    // caller's next line still runs.
    QVERIFY(button);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

QVariant call(QObject *object, const char *function, const QVariantList &args = {})
{
    return FloatViewBase::callScene(object, function, args);
}

// One question record in the shape the checkpoints carry; the file id is derived from the question
// id, e.g. "{q1}-file".
QVariantMap question(const QString &id, const QString &name)
{
    return {{"questionguid", id},
            {"fileguid", QString(id + "-file")},
            {"questionname", name},
            {"subjectname", "数学"},
            {"gradename", "七年级"}};
}

// Checkpoints a teacher might have made in a five-minute lesson.
QVariantList sampleCheckpoints()
{
    // Times are milliseconds within the five-minute (300000 ms) duration that the preview tests
    // set.
    QVariantMap withQuestions{{"time", 45000},
                              {"id", "{8b0c7a52-6a1e-4f0e-9a57-0d3c1d3f4a01}"},
                              {"type", 4},
                              {"questions",
                               QVariantList{question("{q1}", "有理数的加法：计算 (-3)+5"),
                                            question("{q2}", "数轴上表示 -2 的点")}}};
    // The book checkpoint at 132000 ms is the one the question answer in
    // checkpointAnswersReachTheScene lands on.
    QVariantMap withBook{{"time", 132000},
                         {"id", "{8b0c7a52-6a1e-4f0e-9a57-0d3c1d3f4a02}"},
                         {"type", 3},
                         {"remark", "先读课本第 12 页的例题"},
                         {"bookpages",
                          QVariantList{QVariantMap{{"bookguid", "{b1}"},
                                                   {"bookname", "数学 七年级上册"},
                                                   {"bookpage", QVariantList{12, 13}}}}}};
    QVariantMap mixed{{"time", 236000},
                      {"id", "{8b0c7a52-6a1e-4f0e-9a57-0d3c1d3f4a03}"},
                      {"type", 6},
                      {"questions", QVariantList{question("{q3}", "绝对值的意义")}},
                      {"bookpages",
                       QVariantList{QVariantMap{{"bookguid", "{b1}"},
                                                {"bookname", "数学 七年级上册"},
                                                {"bookpage", QVariantList{15}}}}}};
    // checkpointAnswersReachTheScene expects the first two type values to change once answers
    // arrive.
    return {withQuestions, withBook, mixed};
}

QString screenshotDir()
{
    // SCREENSHOT_DIR comes from the build as a string macro; the folder is created on first use.
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

QImage grab(QObject *window)
{
    // Anything that is not a Quick window yields a null image, which the callers reject with
    // QVERIFY.
    auto *quick = qobject_cast<QQuickWindow *>(window);
    if (!quick)
        return {};
    quick->show();
    if (!QTest::qWaitForWindowExposed(quick))
        return {};
    // After exposure, 200 ms gives the scene time to render before the grab.
    QTest::qWait(200);
    return quick->grabWindow();
}

// The screen as the teacher sees it: the given windows over a board-coloured background.
QImage composeScreen(const QList<QObject *> &windows)
{
    // The canvas matches the primary screen, and each window is drawn at its own position relative
    // to the screen's top-left corner.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QImage image(screen.size(), QImage::Format_RGB32);
    image.fill(QColor("#f3ecd9"));
    QPainter painter(&image);
    for (QObject *object : windows) {
        auto *window = qobject_cast<QQuickWindow *>(object);
        // One window that cannot be grabbed makes the whole composition null.
        if (!window)
            return {};
        const QImage shot = grab(window);
        if (shot.isNull())
            return {};
        painter.drawImage(window->position() - screen.topLeft(), shot);
    }
    return image;
}

} // namespace

class TestRecordingBars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scenesLoad();
    void headerForwardsSceneSignals();
    void headerCancelAsksFirst();
    void headerLooks();
    void toolbarForwardsTools_data();
    void toolbarForwardsTools();
    void penPickers_data();
    void penPickers();
    void toolbarClosesItsPopups();
    void recordFooterForwards_data();
    void recordFooterForwards();
    void recordFooterRemovesOnlyAfterConfirming();
    void recordFooterShowsPagesAndTime();
    void previewFooterForwards_data();
    void previewFooterForwards();
    void continuePromptSaysWhatIsReplaced();
    void thumbnailInvokablesForward();
    void checkpointAnswersReachTheScene();
    void textExtent();
    void resetClosesTheFooter();
    void studyMaterials();
    void screenshots();
    void screenshotsOfTheRecordingScreen();

private:
    TestDataLocation m_data;
};

void TestRecordingBars::initTestCase()
{
    // Installed once for the run; init and cleanup clear and check the collected list around each
    // test.
    g_previousHandler = qInstallMessageHandler(collectSceneWarnings);
}

void TestRecordingBars::init()
{
    g_sceneWarnings.clear();
}

void TestRecordingBars::cleanup()
{
    // Any collected scene warning fails the test it came from, and the failure lists them one per
    // line.
    QVERIFY2(g_sceneWarnings.isEmpty(), qPrintable(g_sceneWarnings.join('\n')));
}

void TestRecordingBars::scenesLoad()
{
    RecordingHeaderView header;
    RecordingToolbarView toolbar;
    RecordingFooterView footer;
    // All three controllers share FloatViewBase, so one loop checks each root window's flags and
    // its show/hide behaviour.
    for (FloatViewBase *view : {static_cast<FloatViewBase *>(&header),
                                static_cast<FloatViewBase *>(&toolbar),
                                static_cast<FloatViewBase *>(&footer)}) {
        auto *window = qobject_cast<QWindow *>(view->rootObject());
        QVERIFY(window);
        // Every bar is a frameless, always-on-top window that starts hidden.
        QVERIFY(window->flags() & Qt::FramelessWindowHint);
        QVERIFY(window->flags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!window->isVisible());
        view->show();
        QVERIFY(window->isVisible());
        view->hide();
        QVERIFY(!window->isVisible());
    }
    QVERIFY(footer.recordFooter());
    QVERIFY(footer.previewFooter());
    // The preview player of the recording window plays through the host's video item.
    QVERIFY(footer.rootObject()->findChild<QObject *>("vlcPlayer"));
}

void TestRecordingBars::headerForwardsSceneSignals()
{
    RecordingHeaderView header;
    QSignalSpy done(&header, &RecordingHeaderView::doneRecord);
    QSignalSpy prompt(&header, &RecordingHeaderView::continueRecordPrompt);
    // The finish and continue buttons map to doneRecord and continueRecordPrompt, once each.
    click(child(header.rootObject(), "finishButton"));
    click(child(header.rootObject(), "continueButton"));
    QCOMPARE(done.count(), 1);
    QCOMPARE(prompt.count(), 1);
}

void TestRecordingBars::headerCancelAsksFirst()
{
    RecordingHeaderView header;
    QSignalSpy closed(&header, &RecordingHeaderView::closeRecordingView);
    // The cancel confirmation is a separate application-modal window inside the header scene.
    auto *confirm = qobject_cast<QWindow *>(child(header.rootObject(), "cancelConfirm"));
    QVERIFY(confirm);
    QCOMPARE(confirm->modality(), Qt::ApplicationModal);

    click(child(header.rootObject(), "cancelButton"));
    QVERIFY(confirm->isVisible());
    QCOMPARE(child(confirm, "confirmText")->property("text").toString(),
             QStringLiteral("您是否确认要取消本次录制？"));
    // Backing out of the confirmation hides it without closing the recording view; only confirmOk
    // emits closeRecordingView.
    click(child(confirm, "confirmCancel"));
    QVERIFY(!confirm->isVisible());
    QCOMPARE(closed.count(), 0);

    click(child(header.rootObject(), "cancelButton"));
    click(child(confirm, "confirmOk"));
    QVERIFY(!confirm->isVisible());
    QCOMPARE(closed.count(), 1);
}

void TestRecordingBars::headerLooks()
{
    RecordingHeaderView header;
    QObject *root = header.rootObject();
    QObject *finish = child(root, "finishButton");
    QObject *resume = child(root, "continueButton");
    auto *window = qobject_cast<QWindow *>(root);
    const int screenWidth = window->screen()->geometry().width();

    // The header starts folded as the 30x60 handle, with the finish button hidden.
    QCOMPARE(window->height(), 60);
    QCOMPARE(window->width(), 30);
    QVERIFY(!finish->property("visible").toBool());

    // The preview header spans the full screen width and shows the continue button.
    emit header.change2PreviewHeader();
    QCOMPARE(window->width(), screenWidth);
    QVERIFY(resume->property("visible").toBool());

    QMetaObject::invokeMethod(root, "setFinishBtnVisible", Q_ARG(QVariant, true));
    QVERIFY(finish->property("visible").toBool());

    // Folded while recording, the bar still offers "完成录制": finishing needs no unfolding.
    emit header.change2RecordHeader();
    QObject *foldedFinish = child(root, "foldedFinishButton");
    QVERIFY(foldedFinish->property("visible").toBool());
    // The folded width is the handle, plus the folded finish button, plus 12; for a 90-pixel
    // button that is 30 + 90 + 12 = 132.
    QCOMPARE(window->width(), 30 + foldedFinish->property("width").toInt() + 12);
    QVERIFY(!resume->property("visible").toBool());
    QSignalSpy done(&header, &RecordingHeaderView::doneRecord);
    click(foldedFinish);
    QCOMPARE(done.count(), 1);
    QMetaObject::invokeMethod(root, "setFinishBtnVisible", Q_ARG(QVariant, false));
    // Hiding the finish button folds the bar back to the bare handle.
    QCOMPARE(window->width(), 30);

    // The round handle at the left edge unfolds the bar by hand.
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // (15, 30) is the centre of the 30x60 handle. QTRY_COMPARE waits for the width to reach the
    // screen width.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(15, 30));
    QTRY_COMPARE(window->width(), screenWidth);
}

void TestRecordingBars::toolbarForwardsTools_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("tool");
    // Each tool button emits its host signal once and sets the scene's tool property; the camera
    // button leaves the tool as "pen".
    QTest::newRow("pen") << "penButton" << QByteArray(SIGNAL(penMode())) << "pen";
    QTest::newRow("highlighter") << "highlighterButton" << QByteArray(SIGNAL(nightPenMode()))
                                 << "highlighter";
    QTest::newRow("pointer") << "pointerButton" << QByteArray(SIGNAL(pictureBoard())) << "pointer";
    QTest::newRow("eraser") << "eraserButton" << QByteArray(SIGNAL(eraseMode())) << "eraser";
    QTest::newRow("camera") << "cameraButton" << QByteArray(SIGNAL(insertInsertFromCamera()))
                            << "pen";
}

void TestRecordingBars::toolbarForwardsTools()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    QFETCH(QString, tool);
    RecordingToolbarView toolbar;
    // The SIGNAL() string from the data row selects the signal through QSignalSpy's string-based
    // constructor.
    QSignalSpy spy(&toolbar, signal.constData());
    click(child(toolbar.rootObject(), button.toLatin1().constData()));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(toolbar.rootObject()->property("tool").toString(), tool);
}

void TestRecordingBars::penPickers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<int>("initialSize");
    QTest::addColumn<int>("initialColor");
    QTest::addColumn<int>("size3");
    QTest::addColumn<int>("color1");
    // The pen picker starts at size index 2 and colour index 8, the highlighter at 0 and 0. The
    // size value chosen, 8, is also the fourth entry of sizes.
    QTest::newRow("pen") << "penButton"
                         << "penPicker" << 2 << 8 << 8 << 0xfe0100;
    QTest::newRow("highlighter") << "highlighterButton"
                                 << "highlighterPicker" << 0 << 0 << 8 << 0xff9a99;
}

void TestRecordingBars::penPickers()
{
    QFETCH(QString, button);
    QFETCH(QString, picker);
    QFETCH(int, initialSize);
    QFETCH(int, initialColor);
    QFETCH(int, size3);
    QFETCH(int, color1);
    RecordingToolbarView toolbar;
    QObject *root = toolbar.rootObject();
    auto *popup = qobject_cast<QWindow *>(child(root, picker.toLatin1().constData()));
    QVERIFY(popup);
    QCOMPARE(popup->property("sizeIndex").toInt(), initialSize);
    QCOMPARE(popup->property("colorIndex").toInt(), initialColor);
    // sizes is a JavaScript array property, so it is read through QJSValue before the list
    // comparison.
    QCOMPARE(popup->property("sizes").value<QJSValue>().toVariant().toList(),
             (QVariantList{1, 2, 4, 8, 10, 12, 14, 16, 18}));

    // The tool button toggles its picker.
    click(child(root, button.toLatin1().constData()));
    QVERIFY(popup->isVisible());
    click(child(root, button.toLatin1().constData()));
    QVERIFY(!popup->isVisible());

    QSignalSpy sizes(&toolbar, &RecordingToolbarView::brushSizeChanged);
    QSignalSpy colors(&toolbar, &RecordingToolbarView::brushColorChanged);
    QMetaObject::invokeMethod(popup, "sizeChosen", Q_ARG(int, size3));
    QMetaObject::invokeMethod(popup, "colorChosen", Q_ARG(int, color1));
    // value(0) yields an empty list when nothing was emitted, so a missing signal fails the
    // comparison instead of crashing.
    QCOMPARE(sizes.value(0).value(0).toInt(), size3);
    QCOMPARE(colors.value(0).value(0).toInt(), color1);
}

void TestRecordingBars::toolbarClosesItsPopups()
{
    RecordingToolbarView toolbar;
    QObject *root = toolbar.rootObject();
    auto *pictures = qobject_cast<QWindow *>(child(root, "picturePicker"));
    click(child(root, "pictureButton"));
    QVERIFY(pictures->isVisible());
    // onCloseFloatWindows hides any open picker window.
    QMetaObject::invokeMethod(root, "onCloseFloatWindows");
    QVERIFY(!pictures->isVisible());

    // "正在导入ppt..." stays until the conversion reports back, either way.
    QSignalSpy inserted(root, SIGNAL(pptInserted(QString)));
    auto *progress = qobject_cast<QWindow *>(child(root, "pptProgress"));
    // The progress window must close on both the finished and the error path.
    for (const char *done : {"onPptConvertFinished", "onPptConvertError"}) {
        // insertPpt returns true, shows the progress window, and emits pptInserted with the file
        // URL as a string; two runs give two emissions.
        QVERIFY(call(root, "insertPpt", {QUrl::fromLocalFile("/tmp/课件.pptx")}).toBool());
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->property("text").toString(), QStringLiteral("正在导入ppt..."));
        QMetaObject::invokeMethod(root, done);
        QVERIFY(!progress->isVisible());
    }
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.value(0).value(0).toString(), QStringLiteral("file:///tmp/课件.pptx"));
}

// Emits a footer scene's signal (with its argument, if any) as the scene's buttons do and
// checks that the controller passes it on once, with the argument.
static void footerForwards(QObject *(RecordingFooterView::*scene)() const)
{
    // QFETCH works inside this helper because it reads the data row of whichever test function is
    // running.
    QFETCH(QByteArray, sceneSignal);
    QFETCH(QVariant, argument);
    QFETCH(QByteArray, hostSignal);
    RecordingFooterView footer;
    QSignalSpy spy(&footer, hostSignal.constData());
    // An invalid QVariant marks a signal without an argument; otherwise the value is passed as an
    // int.
    if (argument.isValid())
        QVERIFY(QMetaObject::invokeMethod(
            (footer.*scene)(), sceneSignal.constData(), Q_ARG(int, argument.toInt())));
    else
        QVERIFY(QMetaObject::invokeMethod((footer.*scene)(), sceneSignal.constData()));
    QCOMPARE(spy.count(), 1);
    if (argument.isValid())
        QCOMPARE(spy.at(0).at(0).toInt(), argument.toInt());
}

void TestRecordingBars::recordFooterForwards_data()
{
    QTest::addColumn<QByteArray>("sceneSignal");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QByteArray>("hostSignal");
    QTest::newRow("start") << QByteArray("start") << QVariant()
                           << QByteArray(SIGNAL(startRecord()));
    QTest::newRow("pause") << QByteArray("pause") << QVariant()
                           << QByteArray(SIGNAL(pauseRecord()));
    QTest::newRow("prior") << QByteArray("prior") << QVariant() << QByteArray(SIGNAL(priorPage()));
    QTest::newRow("next") << QByteArray("next") << QVariant() << QByteArray(SIGNAL(nextPage()));
    QTest::newRow("append") << QByteArray("append") << QVariant()
                            << QByteArray(SIGNAL(appendOnePage()));
    QTest::newRow("remove") << QByteArray("remove") << QVariant()
                            << QByteArray(SIGNAL(removeCurrentPage()));
    QTest::newRow("preview") << QByteArray("preview") << QVariant()
                             << QByteArray(SIGNAL(preview()));
    QTest::newRow("thumbnails") << QByteArray("showPagesThumbnail") << QVariant()
                                << QByteArray(SIGNAL(showPagesThumbnail()));
    QTest::newRow("goto page") << QByteArray("gotoPage") << QVariant(3)
                               << QByteArray(SIGNAL(gotoPage(int)));
    QTest::newRow("background") << QByteArray("backgroundChanged") << QVariant(11)
                                << QByteArray(SIGNAL(backgroundChanged(int)));
}

void TestRecordingBars::recordFooterForwards()
{
    // Runs the shared forwarding check against the record footer's scene, using this function's
    // data rows.
    footerForwards(&RecordingFooterView::recordFooter);
}

void TestRecordingBars::recordFooterRemovesOnlyAfterConfirming()
{
    RecordingFooterView footer;
    QObject *bar = footer.recordFooter();
    QSignalSpy removed(&footer, &RecordingFooterView::removeCurrentPage);
    auto *tip = qobject_cast<QWindow *>(child(bar, "removeTip"));

    // onPagesChanged takes (current index, page count). With only one page, confirming the removal
    // emits nothing.
    footer.onPagesChanged(0, 1);
    click(child(bar, "removeButton"));
    QVERIFY(tip->isVisible());
    click(child(tip, "removeOk"));
    QCOMPARE(removed.count(), 0); // the last page stays

    footer.onPagesChanged(1, 2);
    click(child(bar, "removeButton"));
    click(child(tip, "removeOk"));
    QCOMPARE(removed.count(), 1);
}

void TestRecordingBars::recordFooterShowsPagesAndTime()
{
    RecordingFooterView footer;
    QObject *bar = footer.recordFooter();
    // The label shows the current index plus one over the count: (1, 5) reads "2 / 5", and before
    // any update it reads "0 / 0".
    QCOMPARE(child(bar, "pageLabel")->property("text").toString(), QStringLiteral("0 / 0"));
    footer.onPagesChanged(1, 5);
    QCOMPARE(child(bar, "pageLabel")->property("text").toString(), QStringLiteral("2 / 5"));
    QMetaObject::invokeMethod(bar, "setDuration", Q_ARG(QVariant, 59001));
    // 59001 ms reads 01:00, so the time label does not truncate to 00:59.
    QCOMPARE(child(bar, "timeLabel")->property("text").toString(), QStringLiteral("01:00"));

    // Starting shows the preview button and pulses; pausing stops the pulse.
    QSignalSpy started(&footer, &RecordingFooterView::startRecord);
    QSignalSpy paused(&footer, &RecordingFooterView::pauseRecord);
    QObject *preview = child(bar, "previewButton");
    QVERIFY(!preview->property("visible").toBool());
    // toggleRecord alternates between startRecord and pauseRecord, following the scene's recording
    // property.
    QMetaObject::invokeMethod(bar, "toggleRecord");
    QCOMPARE(started.count(), 1);
    QVERIFY(bar->property("recording").toBool());
    QVERIFY(preview->property("visible").toBool());
    QMetaObject::invokeMethod(bar, "toggleRecord");
    QCOMPARE(paused.count(), 1);
    QVERIFY(!bar->property("recording").toBool());
}

void TestRecordingBars::previewFooterForwards_data()
{
    QTest::addColumn<QByteArray>("sceneSignal");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QByteArray>("hostSignal");
    QTest::newRow("play") << QByteArray("play") << QVariant() << QByteArray(SIGNAL(play()));
    QTest::newRow("pause") << QByteArray("pause") << QVariant() << QByteArray(SIGNAL(pause()));
    // All preview arguments are positions in milliseconds.
    QTest::newRow("seek") << QByteArray("seek") << QVariant(61500) << QByteArray(SIGNAL(seek(int)));
    QTest::newRow("bank question") << QByteArray("insertQuestionFromDBSystem") << QVariant(45000)
                                   << QByteArray(SIGNAL(insertQuestionFromDBSystem(int)));
    QTest::newRow("book question") << QByteArray("insertQuestionFromEBook") << QVariant(46000)
                                   << QByteArray(SIGNAL(insertQuestionFromEBook(int)));
    QTest::newRow("book page") << QByteArray("insertBook") << QVariant(47000)
                               << QByteArray(SIGNAL(insertBook(int)));
    QTest::newRow("continue") << QByteArray("continueRecord") << QVariant(90000)
                              << QByteArray(SIGNAL(continueRecord(int)));
}

void TestRecordingBars::previewFooterForwards()
{
    // The same forwarding check, run against the preview footer with its own rows.
    footerForwards(&RecordingFooterView::previewFooter);
}

void TestRecordingBars::continuePromptSaysWhatIsReplaced()
{
    RecordingFooterView footer;
    QObject *preview = footer.previewFooter();
    QSignalSpy continued(&footer, &RecordingFooterView::continueRecord);
    QMetaObject::invokeMethod(preview, "setDuration", Q_ARG(QVariant, 300000));
    // 187000 ms is 3 minutes 7 seconds, which the prompt shows as "03:07".
    preview->setProperty("position", 187000);
    QMetaObject::invokeMethod(preview, "onContinueRecordPrompt");
    auto *prompt = qobject_cast<QWindow *>(child(preview, "continuePrompt"));
    QVERIFY(prompt && prompt->isVisible());
    // Continuing from the chosen moment throws the rest away: the teacher is told before.
    QCOMPARE(child(prompt, "replaceNote")->property("text").toString(),
             QStringLiteral("从当前点续录：该时间点之后已录制的内容将被替换。"));
    QCOMPARE(child(prompt, "currentText")->property("text").toString(), QStringLiteral("03:07"));
    click(child(prompt, "fromCurrentButton"));
    QCOMPARE(continued.count(), 1);
    // Continuing from the current point emits continueRecord with the playback position.
    QCOMPARE(continued.first().first().toInt(), 187000);
}

void TestRecordingBars::thumbnailInvokablesForward()
{
    RecordingFooterView footer;
    QSignalSpy moved(&footer, &RecordingFooterView::move);
    QSignalSpy removed(&footer, &RecordingFooterView::remove);
    QSignalSpy went(&footer, &RecordingFooterView::go2);
    QSignalSpy book(&footer, &RecordingFooterView::previewBookPageSignal);
    QSignalSpy questions(&footer, &RecordingFooterView::previewQuestionsSignal);

    // Through the real thumbnail view: three pages, the second shown; moving it to the front and
    // removing the last page leaves it shown, and leaving goes to it.
    QVariantList thumbs;
    // Three pages with empty thumbnail URLs; only the page count and the shown index matter here.
    for (int i = 0; i < 3; ++i)
        thumbs << QVariantMap{{"thumbnail_url_", QString()}};
    QMetaObject::invokeMethod(
        footer.recordFooter(), "setPagesThumbnail", Q_ARG(QVariant, thumbs), Q_ARG(QVariant, 1));
    QObject *view = child(footer.recordFooter(), "thumbnailView");
    QVERIFY(view->property("visible").toBool());
    QCOMPARE(view->property("shownIndex").toInt(), 1);
    click(child(view, "thumbnailEdit"));
    QVERIFY(view->property("editing").toBool());
    // movePage(1, 0) emits move(1, 0). Removing index 2 and then index 1 each emit; removing with
    // one page left does not.
    QMetaObject::invokeMethod(view, "movePage", Q_ARG(QVariant, 1), Q_ARG(QVariant, 0));
    QMetaObject::invokeMethod(view, "removePage", Q_ARG(QVariant, 2));
    QMetaObject::invokeMethod(view, "removePage", Q_ARG(QVariant, 1));
    QMetaObject::invokeMethod(view, "removePage", Q_ARG(QVariant, 0)); // the last page stays
    // Leaving the overview emits go2 with the new index of the shown page, which the move put at
    // 0.
    click(child(view, "thumbnailBack"));
    QVERIFY(!view->property("visible").toBool());
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0), (QList<QVariant>{1, 0}));
    QCOMPARE(removed.count(), 2);
    QCOMPARE(removed.at(0).at(0).toInt(), 2);
    QCOMPARE(removed.at(1).at(0).toInt(), 1);
    QCOMPARE(went.count(), 1);
    QCOMPARE(went.at(0).at(0).toInt(), 0);

    // Book page and question previews are passed straight on as controller signals.
    footer.previewBookPage("{b1}", 12);
    QCOMPARE(book.at(0), (QList<QVariant>{"{b1}", 12}));
    footer.previewQuestions({"{q1}", "{q2}"});
    QCOMPARE(questions.at(0).at(0).toStringList(), (QStringList{"{q1}", "{q2}"}));
}

void TestRecordingBars::checkpointAnswersReachTheScene()
{
    RecordingFooterView footer;
    QObject *preview = footer.previewFooter();
    QMetaObject::invokeMethod(preview, "setDuration", Q_ARG(QVariant, 300000));
    QMetaObject::invokeMethod(preview, "setAuxData", Q_ARG(QVariant, sampleCheckpoints()));

    // Answers as the auxiliary manager sends them: a question list, and the textbook module's
    // JSON array passed through.
    emit footer.questionsDetailGetDone(132000, QVariantList{question("{q9}", "新题")});
    emit footer.bookpagesDetailGetDone(
        45000, QJsonArray{QJsonObject{{"bookguid", "{b2}"}, {"bookpage", QJsonArray{3}}}});

    const QVariantList points = call(preview, "getAuxData").toList();
    QCOMPARE(points.size(), 3);
    const QVariantMap first = points.at(0).toMap();
    QCOMPARE(first.value("type").toInt(), 6);
    QCOMPARE(first.value("bookpages").toList().value(0).toMap().value("bookguid").toString(),
             QStringLiteral("{b2}"));
    const QVariantMap second = points.at(1).toMap();
    QCOMPARE(second.value("type").toInt(), 7);
    // Question ids come back in checkpoint order: q1 and q2 from the first, q9 from the second, q3
    // from the third.
    QCOMPARE(call(preview, "getQuestionGuids").toStringList(),
             (QStringList{"{q1}", "{q2}", "{q9}", "{q3}"}));
    QCOMPARE(call(preview, "getDuration").toInt(), 300000);

    // The recording window hands the answer on as it comes; it reads as a list.
    QVariant raw;
    // Q_RETURN_ARG calls the scene function the way C++ code does, and the result still converts
    // to a list.
    QMetaObject::invokeMethod(preview, "getAuxData", Q_RETURN_ARG(QVariant, raw));
    QCOMPARE(raw.toList().size(), 3);
    QCOMPARE(raw.toList().at(1).toMap().value("remark").toString(),
             QStringLiteral("先读课本第 12 页的例题"));
}

void TestRecordingBars::textExtent()
{
    RecordingFooterView footer;
    // The map holds pixels_wide and pixels_high; a larger font size must give a larger extent on
    // both axes.
    const QVariantMap small = footer.getStringPixelSize("插关键点", 12, "Noto Sans CJK SC");
    const QVariantMap large = footer.getStringPixelSize("插关键点", 24, "Noto Sans CJK SC");
    QVERIFY(small.value("pixels_wide").toInt() > 0);
    QVERIFY(large.value("pixels_wide").toInt() > small.value("pixels_wide").toInt());
    QVERIFY(large.value("pixels_high").toInt() > small.value("pixels_high").toInt());
    QVERIFY(!QUuid(footer.createUuid()).isNull());
    // Each createUuid call returns a new, parseable UUID string.
    QVERIFY(footer.createUuid() != footer.createUuid());
}

void TestRecordingBars::resetClosesTheFooter()
{
    RecordingFooterView footer;
    footer.show();
    // Mode 1 is the preview footer; resetUI must hide the footer and return it to mode 0.
    QMetaObject::invokeMethod(footer.rootObject(), "switchMode", Q_ARG(QVariant, 1));
    QMetaObject::invokeMethod(
        footer.previewFooter(), "setAuxData", Q_ARG(QVariant, sampleCheckpoints()));
    footer.onPagesChanged(2, 3);
    QMetaObject::invokeMethod(footer.rootObject(), "resetUI");
    QVERIFY(!footer.rootObject()->property("visible").toBool());
    QCOMPARE(footer.rootObject()->property("mode").toInt(), 0);
    // resetUI also clears the checkpoints and puts the page label back to "0 / 0".
    QCOMPARE(call(footer.previewFooter(), "getAuxData").toList().size(), 0);
    QCOMPARE(child(footer.recordFooter(), "pageLabel")->property("text").toString(),
             QStringLiteral("0 / 0"));
}

void TestRecordingBars::studyMaterials()
{
    RecordingFooterView footer;
    QObject *root = footer.rootObject();
    // A stored case's appendix holds plain paths; the panel keeps file URLs.
    const QVariantList appendix{"/home/t/练习 1.pdf", "C:/资料/a.docx"};
    QMetaObject::invokeMethod(root, "setStudyMaterials", Q_ARG(QVariant, appendix));
    QObject *panel = child(root, "studyMaterials");
    const QVariantList chosen{QUrl::fromLocalFile("/home/t/讲义 2.pptx"),
                              QUrl::fromLocalFile("/home/t/练习 1.pdf")};
    // Chosen files are appended after the stored ones; the PDF already stored by path appears only
    // once.
    QMetaObject::invokeMethod(panel, "addFiles", Q_ARG(QVariant, chosen));
    QCOMPARE(call(root, "getStudyMaterials").toStringList(),
             (QStringList{"file:///home/t/练习 1.pdf",
                          "file:///C:/资料/a.docx",
                          "file:///home/t/讲义 2.pptx"}));
    // removeAt drops the entry at that index, leaving two of three.
    QMetaObject::invokeMethod(panel, "removeAt", Q_ARG(QVariant, 0));
    QCOMPARE(call(root, "getStudyMaterials").toStringList().size(), 2);
}

void TestRecordingBars::screenshots()
{
    RecordingFooterView footer;
    QObject *root = footer.rootObject();

    // Record footer: third of five pages, a minute and a half recorded, recording.
    footer.onPagesChanged(2, 5);
    // 93400 ms is a minute and a half recorded.
    QMetaObject::invokeMethod(footer.recordFooter(), "setDuration", Q_ARG(QVariant, 93400));
    QMetaObject::invokeMethod(footer.recordFooter(), "showRecordingLook");
    QImage record = grab(root);
    QVERIFY(!record.isNull());
    QVERIFY(record.save(screenshotDir() + "/record-footer.png"));

    // Preview footer with three checkpoints, the second one open.
    QMetaObject::invokeMethod(root, "switchMode", Q_ARG(QVariant, 1));
    QObject *preview = footer.previewFooter();
    QMetaObject::invokeMethod(preview, "setDuration", Q_ARG(QVariant, 300000));
    QMetaObject::invokeMethod(preview, "setAuxData", Q_ARG(QVariant, sampleCheckpoints()));
    preview->setProperty("position", 132000);
    QMetaObject::invokeMethod(
        root, "setStudyMaterials", Q_ARG(QVariant, QVariantList{"/home/teacher/有理数练习.pdf"}));
    // Lets the preview strip lay out its checkpoints before the grab.
    QTest::qWait(100);
    QImage strip = grab(root);
    QVERIFY(!strip.isNull());
    QVERIFY(strip.save(screenshotDir() + "/preview-footer.png"));

    QMetaObject::invokeMethod(preview, "selectCheckpoint", Q_ARG(QVariant, 1));
    auto *detail = qobject_cast<QQuickWindow *>(child(preview, "checkpointDetail"));
    QVERIFY(detail && detail->isVisible());
    QImage popup = grab(detail);
    QVERIFY(!popup.isNull());
    // The strip is grabbed again after the checkpoint was opened, so it shows the selection.
    strip = grab(root);

    // What the teacher sees at the bottom of the board: the open checkpoint above the footer.
    auto *footerWindow = qobject_cast<QWindow *>(root);
    // The canvas starts 40 pixels above the popup and reaches down to the footer's bottom edge;
    // both windows are placed relative to the footer's left edge and that top.
    const int top = detail->y() - 40;
    QImage screen(footerWindow->width(),
                  footerWindow->y() + footerWindow->height() - top,
                  QImage::Format_RGB32);
    screen.fill(QColor("#f3ecd9"));
    QPainter painter(&screen);
    painter.drawImage(detail->x() - footerWindow->x(), detail->y() - top, popup);
    painter.drawImage(0, footerWindow->y() - top, strip);
    painter.end();
    QVERIFY(screen.save(screenshotDir() + "/preview-footer-checkpoint.png"));
}

void TestRecordingBars::screenshotsOfTheRecordingScreen()
{
    RecordingHeaderView header;
    RecordingToolbarView toolbar;
    RecordingFooterView footer;
    // Going to preview and back leaves the header folded for recording, and the finish button is
    // then made visible, as in headerLooks.
    emit header.change2PreviewHeader();
    emit header.change2RecordHeader(); // folded while recording
    QMetaObject::invokeMethod(header.rootObject(), "setFinishBtnVisible", Q_ARG(QVariant, true));
    footer.onPagesChanged(0, 3);
    QMetaObject::invokeMethod(footer.recordFooter(), "setDuration", Q_ARG(QVariant, 21300));
    QMetaObject::invokeMethod(footer.recordFooter(), "showRecordingLook");
    header.show();
    toolbar.show();
    footer.show();
    // Grabbing the toolbar first shows it and waits for it to be exposed before its pen button
    // opens the picker.
    QVERIFY(grab(toolbar.rootObject()).width() > 0);
    click(child(toolbar.rootObject(), "penButton"));
    QObject *picker = child(toolbar.rootObject(), "penPicker");
    QImage recording =
        composeScreen({header.rootObject(), toolbar.rootObject(), picker, footer.rootObject()});
    QVERIFY(!recording.isNull());
    QVERIFY(recording.save(screenshotDir() + "/recording-screen.png"));

    // Previewing: the header unfolded with "继续录制", the continue prompt over the board.
    QMetaObject::invokeMethod(toolbar.rootObject(), "onCloseFloatWindows");
    toolbar.hide();
    emit header.change2PreviewHeader();
    QMetaObject::invokeMethod(footer.rootObject(), "switchMode", Q_ARG(QVariant, 1));
    QObject *preview = footer.previewFooter();
    QMetaObject::invokeMethod(preview, "setDuration", Q_ARG(QVariant, 300000));
    QMetaObject::invokeMethod(preview, "setAuxData", Q_ARG(QVariant, sampleCheckpoints()));
    preview->setProperty("position", 187000);
    QMetaObject::invokeMethod(preview, "onContinueRecordPrompt");
    QObject *prompt = child(preview, "continuePrompt");
    QImage previewing = composeScreen({header.rootObject(), footer.rootObject(), prompt});
    QVERIFY(!previewing.isNull());
    QVERIFY(previewing.save(screenshotDir() + "/preview-continue-prompt.png"));
    // The prompt is closed so it does not stay over the page overview grabbed next.
    QMetaObject::invokeMethod(prompt, "close");

    // The page overview with three pages drawn as the board would capture them.
    QVariantList thumbs;
    const QStringList colors{"#ffffff", "#2d5c46", "#e3f2fd"};
    for (int i = 0; i < colors.size(); ++i) {
        QImage page(400, 225, QImage::Format_RGB32);
        page.fill(QColor(colors.at(i)));
        QPainter painter(&page);
        painter.setPen(QPen(i == 1 ? Qt::white : QColor("#1e88e5"), 6));
        // Each page gets its own colour and shapes, so the overview shows three distinguishable
        // pages.
        painter.drawLine(60, 160, 160, 60 + 20 * i);
        painter.drawEllipse(QPoint(280, 110), 50 + 10 * i, 50);
        painter.end();
        // The thumbnail files go under the test data location's home folder and are passed on as
        // file URLs.
        const QString path = m_data.home() + QStringLiteral("/thumb%1.jpg").arg(i);
        QVERIFY(page.save(path));
        thumbs << QVariantMap{{"thumbnail_url_", QUrl::fromLocalFile(path).toString()}};
    }
    QMetaObject::invokeMethod(
        footer.recordFooter(), "setPagesThumbnail", Q_ARG(QVariant, thumbs), Q_ARG(QVariant, 1));
    QObject *overview = child(footer.recordFooter(), "thumbnailView");
    // Edit mode is switched on so the screenshot shows the editing controls.
    click(child(overview, "thumbnailEdit"));
    QImage pages = grab(overview);
    QVERIFY(!pages.isNull());
    QVERIFY(pages.save(screenshotDir() + "/page-thumbnails.png"));
}

QTEST_MAIN(TestRecordingBars)
#include "tst_recordingbars.moc"
