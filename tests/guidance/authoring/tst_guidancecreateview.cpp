/*
 * Tests the guidance module's chooser for starting a new case, driving it through the module's
 * Notify entry point and its QML scene, whose items are found by object name. initTestCase builds
 * a single GuidanceImplement through its factory and Init, signs a user in, and makes a short
 * video that the video-mark view's file chooser hands back instead of opening a dialog. Before
 * each test, init resets the shared GuidanceContext's activeView and hides the chooser, so no test
 * sees another's choice. The tests check four things: showing or closing the chooser starts no
 * case, a second show reuses the same window, and picking a kind requests its target window and
 * sets activeView before the chooser hides.
 */
#include "authoring/guidancecreateview.h"
#include "authoring/videomarkview.h"
#include "guidanceimplement.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "record/guidancecontext.h"
#include "record/recordingfooterview.h"
#include "record/recordingview.h"
#include "testdatalocation.h"
#include "testmedia.h"
#include "testpictures.h"
#include "testquick.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// List delegates hang in the item tree, not in the object tree, so the search follows items.
QQuickItem *sceneItem(QObject *root, const QString &name)
{
    // The scene root is either a window or an item. qobject_cast yields null for the other kind,
    // so the window branch is tried first and the item branch may receive a null item.
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        return findQuickItem(window, name);
    return findQuickItem(qobject_cast<QQuickItem *>(root), name);
}

bool isShown(QObject *sceneRoot)
{
    // A null root counts as hidden, so a check on a view without a scene fails instead of
    // dereferencing null.
    return sceneRoot && sceneRoot->property("visible").toBool();
}

} // namespace

class TestGuidanceCreateView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void newCaseOpensTheChooser();
    void chooserShowsBothKinds();
    void closeStartsNothing();
    void showingTwiceKeepsOneWindow();
    void choiceStartsItsWindowBeforeHiding_data();
    void choiceStartsItsWindowBeforeHiding();

private:
    TestDataLocation m_data;
    // Set only once the factory and cast succeed; cleanupTestCase uses null to tell that there is
    // nothing to release.
    GuidanceImplement *m_module = nullptr;
    QString m_video;
};

void TestGuidanceCreateView::initTestCase()
{
    QVERIFY(m_data.isValid());
    registerHostModules();
    QVERIFY(HostUserModule::instance()->signIn(1001));
    ModuleInterface *module = nullptr;
    // The factory returns 0 on success and hands the instance out through the pointer; the cast
    // then narrows it to the concrete module these tests need.
    QCOMPARE(GuidanceImplement::factory(&module), 0);
    m_module = dynamic_cast<GuidanceImplement *>(module);
    QVERIFY(m_module);
    QCOMPARE(m_module->Init(), 0);
    QVERIFY(m_module->getCreateView());
    QVERIFY(m_module->getCreateView()->rootObject());
    QVERIFY(m_module->getVideoMarkView());
    m_video = m_data.home() + QStringLiteral("/lesson.mp4");
    // When the video cannot be made the whole case is skipped, but the module is already up, so
    // cleanupTestCase still calls Fini and Release.
    if (!makeTestVideo(m_video, 3))
        QSKIP("ffmpeg with libx264 is needed to make the test video");
    // Replaces the interactive file chooser, so choosing the video kind opens m_video with no
    // dialog.
    m_module->getVideoMarkView()->setVideoFileChooser([this] { return m_video; });
}

void TestGuidanceCreateView::init()
{
    // GuidanceContext is one shared instance for every test function, so a view left active by an
    // earlier choice would otherwise carry over.
    GuidanceContext::instance().activeView = GuidanceContext::NoView;
    m_module->getCreateView()->hide();
}

void TestGuidanceCreateView::cleanupTestCase()
{
    // Null when initTestCase stopped before the module was obtained.
    if (!m_module)
        return;
    m_module->Fini();
    m_module->Release();
    HostUserModule::instance()->signOut();
}

void TestGuidanceCreateView::newCaseOpensTheChooser()
{
    // The host toolbar's "新建导学案" sends this notification.
    const QString before = GuidanceContext::instance().tempDir;
    // A non-null id is set first, so the later comparison with QUuid() shows the notification
    // cleared it rather than finding it already empty.
    GuidanceContext::instance().guidanceId = QUuid::createUuid();
    QCOMPARE(m_module->Notify(QStringLiteral("{940a2f7e-1370-491e-bbaf-74c2b9520923}"), nullptr),
             0);
    QVERIFY(isShown(m_module->getCreateView()->rootObject()));
    QCOMPARE(GuidanceContext::instance().guidanceId, QUuid());
    // Nothing is started until the teacher chooses.
    QCOMPARE(GuidanceContext::instance().activeView, int(GuidanceContext::NoView));
    // An unchanged tempDir means no fresh case folder was made merely by opening the chooser.
    QCOMPARE(GuidanceContext::instance().tempDir, before);
}

void TestGuidanceCreateView::chooserShowsBothKinds()
{
    GuidanceCreateView *view = m_module->getCreateView();
    view->show();
    QObject *root = view->rootObject();
    QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(root)));
    QQuickItem *titleBar = sceneItem(root, QStringLiteral("titleBar"));
    QVERIFY(titleBar);
    QCOMPARE(titleBar->height(), 72.0);
    QCOMPARE(titleBar->property("color").value<QColor>(), QColor(QStringLiteral("#17A849")));
    QCOMPARE(sceneItem(root, QStringLiteral("titleText"))->property("text").toString(),
             QStringLiteral("新建导学案"));
    QQuickItem *list = sceneItem(root, QStringLiteral("kindList"));
    QVERIFY(list);
    QCOMPARE(list->size(), QSizeF(672, 550));
    // Two entries, matching the kind0 and kind1 cards checked below and the two rows of the choice
    // test.
    QCOMPARE(list->property("count").toInt(), 2);
    for (int i = 0; i < 2; ++i) {
        QQuickItem *kind = sceneItem(root, QStringLiteral("kind%1").arg(i));
        QVERIFY(kind);
        QCOMPARE(kind->size(), QSizeF(286, 550));
        QQuickItem *picture = sceneItem(kind, QStringLiteral("picture"));
        QVERIFY(picture);
        // Our own pictures are in the module: a missing one would leave the card blank.
        QTRY_COMPARE(picture->property("status").toInt(), 1 /* Image.Ready */);
        QCOMPARE(picture->property("source").toUrl().fileName(),
                 QStringLiteral("createtype%1.png").arg(i));
    }
    saveScreen(QStringLiteral("guidance-create-chooser.png"));
}

void TestGuidanceCreateView::closeStartsNothing()
{
    GuidanceContext &context = GuidanceContext::instance();
    const QString tempDir = context.tempDir;
    GuidanceCreateView *view = m_module->getCreateView();
    view->show();
    QVERIFY(clickQuickItem(sceneItem(view->rootObject(), QStringLiteral("closeButton"))));
    QTRY_VERIFY(!isShown(view->rootObject()));
    QCOMPARE(context.activeView, int(GuidanceContext::NoView));
    QCOMPARE(context.tempDir, tempDir);
    // Neither the recording footer nor the video-mark window may appear after a close.
    QVERIFY(!isShown(m_module->getRecordingView()->footer()->rootObject()));
    QVERIFY(!isShown(m_module->getVideoMarkView()->rootObject()));
}

void TestGuidanceCreateView::showingTwiceKeepsOneWindow()
{
    GuidanceCreateView *view = m_module->getCreateView();
    view->show();
    // Lets the first show create its window before the top-level windows are counted.
    QCoreApplication::processEvents();
    const int windows = QGuiApplication::topLevelWindows().size();
    view->show();
    QCoreApplication::processEvents();
    QCOMPARE(QGuiApplication::topLevelWindows().size(), windows);
    int shownChoosers = 0;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // Counts only the chooser's own window, so a hidden duplicate would not count but a second
        // visible one would.
        if (window == view->rootObject() && window->isVisible())
            ++shownChoosers;
    }
    QCOMPARE(shownChoosers, 1);
}

void TestGuidanceCreateView::choiceStartsItsWindowBeforeHiding_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("activeView");
    QTest::newRow("0 records on the whiteboard") << 0 << int(GuidanceContext::RecordingViewActive);
    QTest::newRow("1 marks a video") << 1 << int(GuidanceContext::VideoMarkViewActive);
}

void TestGuidanceCreateView::choiceStartsItsWindowBeforeHiding()
{
    QFETCH(int, index);
    QFETCH(int, activeView);
    GuidanceCreateView *view = m_module->getCreateView();
    // The recording's bars appear once its board is on screen; asking for them is what counts.
    FloatViewBase *target =
        index == 0 ? static_cast<FloatViewBase *>(m_module->getRecordingView()->footer())
                   : static_cast<FloatViewBase *>(m_module->getVideoMarkView());
    QVERIFY(target);
    const QString tempDir = GuidanceContext::instance().tempDir;
    view->show();

    // What the teacher sees at the moment the chooser goes away.
    int activeWhenHidden = -1;
    bool targetShownWhenHidden = false;
    auto *chooser = qobject_cast<QWindow *>(view->rootObject());
    QObject watch; // ends the watching with this test function, also when a check fails
    // The lambda records the state at the instant visibility drops to false. Comparing these
    // values afterwards proves the target was requested and activeView set before the chooser hid,
    // not after.
    connect(chooser, &QWindow::visibleChanged, &watch, [&](bool visible) {
        if (visible)
            return;
        activeWhenHidden = GuidanceContext::instance().activeView;
        targetShownWhenHidden = target->isShowRequested();
    });
    QVERIFY(clickQuickItem(sceneItem(view->rootObject(), QStringLiteral("kind%1").arg(index))));
    QTRY_VERIFY(!chooser->isVisible());
    QCOMPARE(activeWhenHidden, activeView);
    QVERIFY(targetShownWhenHidden);
    QCOMPARE(
        sceneItem(view->rootObject(), QStringLiteral("kindList"))->property("currentIndex").toInt(),
        index);
    // Each choice starts a fresh case.
    QVERIFY(GuidanceContext::instance().tempDir != tempDir);

    // Closes the window the choice opened, so activeView returns to NoView and the next data row
    // starts clean. The recording view's onClose is invoked by name through the meta-object
    // system.
    if (index == 0)
        QMetaObject::invokeMethod(m_module->getRecordingView(), "onClose");
    else
        m_module->getVideoMarkView()->onCloseVideoMark();
    QTRY_VERIFY(GuidanceContext::instance().activeView == GuidanceContext::NoView);
}

QTEST_MAIN(TestGuidanceCreateView)
#include "tst_guidancecreateview.moc"
