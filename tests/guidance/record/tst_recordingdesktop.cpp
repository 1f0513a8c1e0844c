// The recording window as a teacher meets it on a desktop with a window manager: the bars stay
// above the full-screen board and take clicks made through the X server, failures are told,
// nothing is left running or lost, a killed recording comes back, and what the preview and the
// page pictures show is the board itself.
#include "board/learncasebrowswer.h"
#include "board/playoperator.h"
#include "boardtesting.h"
#include "guidanceconstants.h"
#include "guidanceimplement.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "modulelog.h"
#include "qquickmessagebox.h"
#include "qrecordplayer.h"
#include "qvantorrecorder.h"
#include "record/guidancecontext.h"
#include "record/microphonecheck.h"
#include "record/pagesmanager.h"
#include "record/recordingfooterview.h"
#include "record/recordingheaderview.h"
#include "record/recordingrecovery.h"
#include "record/recordingtoolbarview.h"
#include "record/recordingview.h"
#include "record/recordoperator.h"
#include "testdatalocation.h"
#include "testmouse.h"
#include "testpictures.h"
#include "testquick.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QWebEngineView>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

constexpr int kPageTimeoutMs = 30000;
// The unprivileged user the read-only check runs as.
constexpr uid_t kNobody = 65534;

bool haveXdotool()
{
    return !QStandardPaths::findExecutable("xdotool").isEmpty();
}

// A click through the X server, as the mouse makes it: the window manager and the stacking of
// the windows decide who gets it.
void xClick(QPoint global)
{
    QProcess::execute("xdotool",
                      {"mousemove",
                       QString::number(global.x()),
                       QString::number(global.y()),
                       "click",
                       "1"});
    QTest::qWait(400);
}

QPoint centreOf(QObject *object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    if (auto *window = qobject_cast<QWindow *>(object))
        return window->geometry().center();
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget->geometry().center();
    return {};
}

QString callBoard(LearnCaseBrowswer *board, const QString &function, QVector<QString> args = {})
{
    QString answer;
    board->CallJavaScript(function, args, answer);
    return answer;
}

QString writeText(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("this is a text file, not what its name says\n");
    return path;
}

// The messages the window shows now, joined.
QString messagesShown()
{
    QStringList texts;
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        texts << box->text();
    return texts.join(" | ");
}

void closeMessages()
{
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        box->close();
}

int countNear(const QImage &image, QRect area, QColor colour, int tolerance)
{
    int count = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance
                && qAbs(c.green() - colour.green()) <= tolerance
                && qAbs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

// A pop-up or bar a teacher uses over the board, opened as the teacher opens it and clicked
// inside: every row of this shape runs the same steps (TestRecordingDesktop::clickInside).
struct PopupCase
{
    const char *key;
    bool overPreview;     // over a lesson being previewed, else over a new case
    const char *opener;   // the button that opens it; "" when `openCall` or nothing opens it
    const char *openCall; // else this function of the pop-up, given a text
    const char *popup;    // the pop-up window; "" when the item is on a bar
    const char *item;     // what is clicked inside it
    const char *sender;   // the object that tells the click arrived; "" for the pop-up itself
    const char *effect;   // its signal; null when the press reaching the window is all there is
};

// clang-format off
const PopupCase kPopups[] = {
    {"highlighter picker", false, "highlighterButton", "", "highlighterPicker", "color1", "",
     SIGNAL(colorChosen(int))},
    {"page thumbnails", false, "thumbnailButton", "", "thumbnailView", "thumbnailBack", "",
     SIGNAL(visibleChanged(bool))},
    {"slide import progress", false, "", "showText", "pptProgress", "progressText", "", nullptr},
    {"preview slider", true, "", "", "", "sliderTrack", "PreviewFooter", SIGNAL(seek(int))},
    {"preview play", true, "", "", "", "playButton", "PreviewFooter", SIGNAL(play())},
    {"checkpoint panel", true, "addCheckpointButton", "", "checkpointDetail",
     "removeCheckpointButton", "", SIGNAL(visibleChanged(bool))},
    {"continue-record prompt", true, "continueButton", "", "continuePrompt", "continueClose", "",
     SIGNAL(visibleChanged(bool))},
    {"cancel confirmation", true, "cancelButton", "", "cancelConfirm", "confirmCancel", "",
     SIGNAL(rejected())},
    // Last: finishing closes the window.
    {"unfolded header's 完成录制", true, "", "", "", "finishButton", "RecordingHeader",
     SIGNAL(doneRecord())},
};
// clang-format on

const PopupCase *popupCase(const QString &key)
{
    for (const PopupCase &row : kPopups) {
        if (key == QString::fromUtf8(row.key))
            return &row;
    }
    return nullptr;
}

// Counts the presses a window receives.
class PressCounter : public QObject
{
public:
    explicit PressCounter(QObject *watched) { watched->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

} // namespace

class TestRecordingDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void stacking_data();
    void stacking();
    void failuresAreTold_data();
    void failuresAreTold();
    void noMicrophoneIsToldOnce();
    void closeWhileRecordingKeepsTheTake();
    void caseCancelledBeforeRecordingLeavesNoFolder();
    void killedRecordingIsOfferedAndRecovered_data();
    void killedRecordingIsOfferedAndRecovered();
    void previewShowsTheWholeBoard();
    void undoRedoClearReplayAsSeen();
    void penKeepsColourAndSizeOnANewPage();

private:
    void openNewCase();
    void closeWindow();
    // Starts recording; silence is chosen where there is no microphone.
    void startRecording();
    QWindow *question() const;
    // A lesson of a few seconds, recorded and being previewed (paused), unless one already is.
    void openPreview();
    // A scene object of the window's bars by its name, the bars' own windows included.
    QObject *sceneObject(const char *name) const;
    void clickInside(const PopupCase &row);
    // What the read-only check's child saw, by name (see readOnlyCheck).
    QMap<QString, QString> readOnlyCheckInChild();
    void answer(bool yes);
    LearnCaseBrowswer *board() const { return m_view->board(); }
    QObject *child(FloatViewBase *bar, const char *name) const;

    TestDataLocation m_data;
    QTemporaryDir m_files;
    RecordingView *m_view = nullptr;
};

void TestRecordingDesktop::initTestCase()
{
    QVERIFY(m_files.isValid());
    registerHostModules();
    m_view = new RecordingView;
}

void TestRecordingDesktop::cleanupTestCase()
{
    delete m_view;
}

void TestRecordingDesktop::init()
{
    closeMessages();
}

QObject *TestRecordingDesktop::child(FloatViewBase *bar, const char *name) const
{
    return bar->rootObject()->findChild<QObject *>(name);
}

QWindow *TestRecordingDesktop::question() const
{
    return m_view->header()->rootObject()->findChild<QWindow *>("question");
}

void TestRecordingDesktop::answer(bool yes)
{
    QObject *button = question()->findChild<QObject *>(yes ? "confirmOk" : "confirmCancel");
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

void TestRecordingDesktop::openNewCase()
{
    if (m_view->state() != RecordingView::Idle || board()->isVisible())
        closeWindow();
    QSignalSpy loaded(board(), &VantorWebBrowser2::DocumentComplete);
    m_view->startNew();
    QVERIFY(loaded.wait(kPageTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(board()->isVisible(), kPageTimeoutMs);
    QVERIFY(QTest::qWaitForWindowExposed(board()));
    QTRY_VERIFY(m_view->footer()->window()->isExposed());
    QTRY_VERIFY(m_view->toolbar()->window()->isExposed());
    QTRY_VERIFY(m_view->header()->window()->isExposed());
    QTest::qWait(300);
}

void TestRecordingDesktop::closeWindow()
{
    QMetaObject::invokeMethod(m_view, "onClose");
    QCOMPARE(m_view->state(), RecordingView::Idle);
}

void TestRecordingDesktop::startRecording()
{
    QVERIFY(QMetaObject::invokeMethod(m_view->footer()->recordFooter(), "toggleRecord"));
    if (question()->isVisible())
        answer(true);
    QCOMPARE(m_view->state(), RecordingView::Recording);
}

void TestRecordingDesktop::stacking_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("toolbar") << "toolbar";
    QTest::newRow("folded header") << "header";
    QTest::newRow("record footer") << "footer";
    QTest::newRow("pen picker") << "penPicker";
    QTest::newRow("background picker") << "backgroundPicker";
    QTest::newRow("question over the board") << "question";
    QTest::newRow("short message") << "message";
    for (const PopupCase &row : kPopups)
        QTest::newRow(row.key) << row.key;
}

void TestRecordingDesktop::stacking()
{
    if (!haveXdotool())
        QSKIP("xdotool is needed to click through the X server (scripts/setup installs it)");
    QFETCH(QString, what);
    const PopupCase *popup = popupCase(what);
    if (popup && popup->overPreview)
        openPreview();
    else if (!board()->isVisible() || m_view->state() != RecordingView::Idle)
        openNewCase();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The teacher works on the board first: a full-screen window with the focus is what a
    // window manager lifts above ordinary "stay on top" windows.
    xClick(screen.center() + QPoint(-300, -200));
    QTRY_VERIFY(board()->isActiveWindow() || qEnvironmentVariable("WINDOW_MANAGER") == "none");
    QCOMPARE(board()->geometry(), screen);

    if (popup) {
        clickInside(*popup);
        return;
    }
    RecordingToolbarView *toolbar = m_view->toolbar();
    RecordingFooterView *footer = m_view->footer();
    RecordingHeaderView *header = m_view->header();
    if (what == "toolbar") {
        QSignalSpy erase(toolbar, &RecordingToolbarView::eraseMode);
        xClick(centreOf(child(toolbar, "eraserButton")));
        QCOMPARE(erase.count(), 1);
        auto *penPicker = qobject_cast<QWindow *>(child(toolbar, "penPicker"));
        xClick(centreOf(child(toolbar, "penButton"))); // back to the pen, its picker opens
        QTRY_VERIFY(penPicker->isVisible());
        xClick(screen.center()); // and a press on the board closes it
        QTRY_VERIFY(!penPicker->isVisible());
    } else if (what == "header") {
        QWindow *window = header->window();
        // A new case opens with the bar folded; the window manager confirms the size a moment
        // after the scene sets it, so a loaded machine may still report the previous width.
        QVERIFY(header->rootObject()->property("folded").toBool());
        QTRY_VERIFY(window->width() < screen.width());
        xClick(centreOf(child(header, "foldHandle")));
        QTRY_COMPARE(window->width(), screen.width());
        xClick(centreOf(child(header, "foldHandle")));
        QTRY_VERIFY(window->width() < screen.width());
    } else if (what == "footer") {
        const int pages = m_view->pages()->count();
        xClick(centreOf(child(footer, "appendButton")));
        QTRY_COMPARE(m_view->pages()->count(), pages + 1);
    } else if (what == "penPicker") {
        QSignalSpy colour(toolbar, &RecordingToolbarView::brushColorChanged);
        auto *picker = qobject_cast<QWindow *>(child(toolbar, "penPicker"));
        xClick(centreOf(child(toolbar, "penButton")));
        if (!picker->isVisible())
            xClick(centreOf(child(toolbar, "penButton")));
        QTRY_VERIFY(picker->isExposed());
        xClick(centreOf(findQuickItem(qobject_cast<QQuickWindow *>(picker), "color1")));
        QCOMPARE(colour.count(), 1);
        QCOMPARE(colour.first().first().toInt(), 0xfe0100);
        // Closed by a press on the board, the picker leaves no dot behind.
        const QImage before = boardImage(board());
        xClick(screen.center() + QPoint(200, -100));
        QTRY_VERIFY(!picker->isVisible());
        QCOMPARE(boardImage(board()), before);
    } else if (what == "backgroundPicker") {
        QSignalSpy background(footer, &RecordingFooterView::backgroundChanged);
        auto *picker = qobject_cast<QWindow *>(child(footer, "backgroundPicker"));
        xClick(centreOf(child(footer, "backgroundButton")));
        QTRY_VERIFY(picker->isExposed());
        // The picker sits wholly above the footer, not under it.
        QVERIFY(picker->geometry().bottom() < footer->window()->geometry().top());
        xClick(centreOf(findQuickItem(qobject_cast<QQuickWindow *>(picker), "texture3")));
        QCOMPARE(background.count(), 1);
        QCOMPARE(background.first().first().toInt(), 3);
        xClick(screen.center());
        QTRY_VERIFY(!picker->isVisible());
    } else if (what == "question") {
        QSignalSpy answered(header, &RecordingHeaderView::questionAnswered);
        header->askQuestion("test", "这个问题在画板上面吗？");
        QTRY_VERIFY(question()->isExposed());
        xClick(centreOf(question()->findChild<QObject *>("confirmCancel")));
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(answered.first().at(1).toBool(), false);
    } else if (what == "message") {
        QPointer<QQuickMessageBox> box = QQuickMessageBox::informationMessage("", "点我关闭", 20000);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        xClick(centreOf(box));
        QTRY_VERIFY(box.isNull());
    } else {
        QFAIL("a row this test does not know");
    }
    if (what == "toolbar") {
        QTest::qWait(300); // the window manager draws the last change
        saveScreen(QStringLiteral("desktop-recording-window-%1.png")
                       .arg(qEnvironmentVariable("WINDOW_MANAGER", "display")));
    }
}

void TestRecordingDesktop::openPreview()
{
    if (m_view->state() == RecordingView::Previewing && board()->isVisible())
        return;
    openNewCase();
    startRecording();
    drawStroke(board(), line({300, 300}, {900, 500}));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->recorder()->duration() > 2000, 20000);
    QSignalSpy loaded(board(), &VantorWebBrowser2::DocumentComplete);
    emit m_view->footer()->preview();
    QVERIFY(loaded.wait(kPageTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->player()->player()->isLoaded(), 60000);
    QObject *preview = m_view->footer()->previewFooter();
    QTRY_VERIFY(preview->property("duration").toInt() > 0);
    m_view->player()->pause();
    QTRY_VERIFY(!preview->property("playing").toBool());
    QTRY_VERIFY(m_view->header()->window()->isExposed());
    QTRY_VERIFY(m_view->footer()->window()->isExposed());
}

QObject *TestRecordingDesktop::sceneObject(const char *name) const
{
    for (FloatViewBase *bar : {static_cast<FloatViewBase *>(m_view->toolbar()),
                               static_cast<FloatViewBase *>(m_view->header()),
                               static_cast<FloatViewBase *>(m_view->footer())}) {
        QObject *root = bar->rootObject();
        if (root->objectName() == QLatin1String(name))
            return root;
        if (QObject *found = root->findChild<QObject *>(QLatin1String(name)))
            return found;
        if (QQuickItem *item = findQuickItem(qobject_cast<QQuickWindow *>(root), name))
            return item;
    }
    return nullptr;
}

void TestRecordingDesktop::clickInside(const PopupCase &row)
{
    auto *popup = qobject_cast<QWindow *>(*row.popup ? sceneObject(row.popup) : nullptr);
    QVERIFY(!*row.popup || popup);
    if (*row.opener) {
        QObject *opener = sceneObject(row.opener);
        QVERIFY2(opener, row.opener);
        xClick(centreOf(opener));
        // A tool's first click may only choose the tool; the second opens its picker.
        if (popup && !QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000))
            xClick(centreOf(opener));
    } else if (*row.openCall) {
        QVERIFY(QMetaObject::invokeMethod(
            popup, row.openCall, Q_ARG(QVariant, QStringLiteral("正在导入ppt..."))));
    }
    if (popup)
        QTRY_VERIFY(popup->isExposed());
    auto *item = popup ? findQuickItem(qobject_cast<QQuickWindow *>(popup), row.item)
                       : qobject_cast<QQuickItem *>(sceneObject(row.item));
    QVERIFY2(item && item->isVisible(), row.item);
    QTRY_VERIFY(item->window()->isExposed());
    QObject *sender = *row.sender ? sceneObject(row.sender) : popup;
    QVERIFY(sender);
    std::unique_ptr<QSignalSpy> effect(row.effect ? new QSignalSpy(sender, row.effect) : nullptr);
    QVERIFY(!effect || effect->isValid());
    PressCounter pressed(item->window());
    xClick(centreOf(item));
    // The press reached the pop-up, not the board below it, and did what it does there.
    QTRY_VERIFY(pressed.presses > 0);
    if (effect)
        QTRY_VERIFY(effect->count() > 0);
    if (popup && popup->isVisible())
        popup->close();
}

void TestRecordingDesktop::failuresAreTold_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("working folder cannot be made") << "no folder" << "无法写入录制文件夹";
    QTest::newRow("read-only working folder") << "read-only" << "无法写入录制文件夹";
    QTest::newRow("a text file named .png") << "broken picture" << "不是可以打开的图片";
    QTest::newRow("a text file named .pptx") << "bad slides" << "PPT导入失败";
}

void TestRecordingDesktop::failuresAreTold()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    const QString root = RecordingRecovery::workingRoot();
    if (failure == "read-only") {
        // Root writes into read-only folders, and the tests run as root: the teacher's side of
        // this row runs in a child without root's rights.
        const QMap<QString, QString> seen = readOnlyCheckInChild();
        QVERIFY2(seen.value("MESSAGE").contains(message), qPrintable(seen.value("MESSAGE")));
        QCOMPARE(seen.value("STATE"), QString::number(RecordingView::Idle));
        QCOMPARE(seen.value("QUESTION"), QStringLiteral("false"));
        QCOMPARE(seen.value("STARTED"), QStringLiteral("false"));
        QCOMPARE(seen.value("DURATION"), QStringLiteral("0"));
        QCOMPARE(seen.value("RECORDED"), QString());
        return;
    }
    if (failure == "no folder") {
        // Where the working folders would go there is a file: no folder can be made there.
        QDir(root).removeRecursively();
        writeText(root);
    }
    openNewCase();
    const QString temp = GuidanceContext::instance().tempDir;
    const int pages = m_view->pages()->count();

    if (failure == "no folder") {
        const int durationBefore = m_view->recorder()->duration();
        QVERIFY(QMetaObject::invokeMethod(m_view->footer()->recordFooter(), "toggleRecord"));
        QCOMPARE(m_view->state(), RecordingView::Idle);
        QVERIFY(!question()->isVisible());
        QVERIFY(!m_view->footer()->recordFooter()->property("recording").toBool());
        QVERIFY(!m_view->footer()->recordFooter()->property("started").toBool());
        QTest::qWait(1000);
        // No recording was made (the last one's length is what the recorder still reports).
        QVERIFY(m_view->recorder()->filePath().isEmpty());
        QCOMPARE(m_view->recorder()->duration(), durationBefore);
    } else if (failure == "broken picture") {
        const QString picture = writeText(m_files.filePath("板书.png"));
        emit m_view->toolbar()->imageInserted(QUrl::fromLocalFile(picture).toString());
        QTest::qWait(300);
        QVERIFY(board()->pictures().isEmpty());
        QVERIFY(m_view->pages()->currentPage()->pictureResources.isEmpty());
    } else if (failure == "bad slides") {
        const QString slides = writeText(m_files.filePath("课件.pptx"));
        QVERIFY(QMetaObject::invokeMethod(m_view->toolbar()->rootObject(),
                                          "insertPpt",
                                          Q_ARG(QVariant, QUrl::fromLocalFile(slides))));
        QTRY_VERIFY_WITH_TIMEOUT(!messagesShown().isEmpty(), 120000);
        QVERIFY(!child(m_view->toolbar(), "pptProgress")->property("visible").toBool());
        QCOMPARE(m_view->pages()->count(), pages);
        // LibreOffice's own reason is in the module's log, where support looks for it.
        QFile log(ModuleLog::instance().filePath());
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
        QVERIFY(log.fileName().contains("/log/guidance/"));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains("the converter said:")
                     && logged.contains("source file could not be loaded"),
                 qPrintable(logged.right(2000)));
    }
    QTRY_VERIFY2(messagesShown().contains(message), qPrintable(messagesShown()));
    // Nothing was recorded.
    QVERIFY(QDir(temp).entryList({"*.adts", "*.board", "*.mp4"}, QDir::Files).isEmpty());

    if (failure == "no folder") {
        QFile::remove(root);
        closeWindow();
    }
}

QMap<QString, QString> TestRecordingDesktop::readOnlyCheckInChild()
{
    QMap<QString, QString> seen;
    QTemporaryDir home;
    if (!home.isValid())
        return seen;
    QString program = QCoreApplication::applicationFilePath();
    QStringList arguments{"--read-only-check", home.path()};
    if (geteuid() == 0) {
        // Run as nobody, in a home of its own.
        if (::chown(QFile::encodeName(home.path()).constData(), kNobody, kNobody) != 0)
            return seen;
        arguments.prepend(program);
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                                QStringLiteral("--regid=%1").arg(kNobody),
                                "--clear-groups"}
                    + arguments;
        program = QStandardPaths::findExecutable("setpriv");
        if (program.isEmpty()) {
            seen.insert("MESSAGE", "setpriv (util-linux) is missing");
            return seen;
        }
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForStarted() || !child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished();
        seen.insert("MESSAGE", "the child did not finish");
        return seen;
    }
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            seen.insert(line.left(equals), line.mid(equals + 1));
    }
    if (child.exitCode() != 0)
        seen.insert("MESSAGE", QStringLiteral("the child ended with %1").arg(child.exitCode()));
    return seen;
}

void TestRecordingDesktop::noMicrophoneIsToldOnce()
{
    QString reason;
    if (MicrophoneCheck::check(&reason))
        QSKIP("this machine has a microphone");
    // A window that has not asked yet: the tests before chose silence in the shared one.
    RecordingView fresh;
    RecordingView *const sharedView = m_view;
    m_view = &fresh;
    const auto restore = qScopeGuard([&] { m_view = sharedView; });
    openNewCase();
    QVERIFY(QMetaObject::invokeMethod(m_view->footer()->recordFooter(), "toggleRecord"));
    QTRY_VERIFY(question()->isExposed());
    const QString text = question()->property("text").toString();
    QVERIFY2(text.contains("没有找到麦克风") && text.contains("静音"), qPrintable(text));
    QTest::qWait(300); // the window manager draws the last change
    saveScreen("desktop-no-microphone.png");
    // Not now: nothing starts and the button says so.
    answer(false);
    QCOMPARE(m_view->state(), RecordingView::Idle);
    QVERIFY(!m_view->footer()->recordFooter()->property("started").toBool());
    // Silence on purpose: recording starts and the footer tells it is silent.
    QVERIFY(QMetaObject::invokeMethod(m_view->footer()->recordFooter(), "toggleRecord"));
    QTRY_VERIFY(question()->isVisible());
    answer(true);
    QCOMPARE(m_view->state(), RecordingView::Recording);
    QObject *footer = m_view->footer()->recordFooter();
    QVERIFY(footer->property("silent").toBool());
    QCOMPARE(footer->findChild<QObject *>("stateLabel")->property("text").toString(),
             QStringLiteral("正在录制（静音）"));
    QTRY_VERIFY(m_view->recorder()->duration() > 1000);
    QCOMPARE(m_view->recorder()->recorder()->voiceLevel(), 0);
    // Told once: the next case records without asking again.
    closeWindow();
    openNewCase();
    QVERIFY(QMetaObject::invokeMethod(m_view->footer()->recordFooter(), "toggleRecord"));
    QVERIFY(!question()->isVisible());
    QCOMPARE(m_view->state(), RecordingView::Recording);
    closeWindow();
}

void TestRecordingDesktop::closeWhileRecordingKeepsTheTake()
{
    openNewCase();
    startRecording();
    const QString stroke = drawStroke(board(), line({300, 300}, {900, 500}));
    QVERIFY(!stroke.isEmpty());
    QTest::qWait(1200);
    const QString temp = GuidanceContext::instance().tempDir;
    // Leaving is not saving: the save step never opens from here.
    QSignalSpy finished(m_view, &RecordingView::lessonFinished);

    // The window manager's close (Alt+F4, the close button) reaches the board as a close event.
    board()->close();
    QTRY_VERIFY(question()->isExposed());
    QVERIFY(board()->isVisible());
    // "继续录制": nothing stops.
    answer(false);
    QCOMPARE(m_view->state(), RecordingView::Recording);
    const int before = m_view->recorder()->duration();
    QTRY_VERIFY(m_view->recorder()->duration() > before + 300);

    board()->close();
    QTRY_VERIFY(question()->isVisible());
    answer(true);
    QCOMPARE(m_view->state(), RecordingView::Idle);
    QVERIFY(!board()->isVisible());
    for (FloatViewBase *bar : {static_cast<FloatViewBase *>(m_view->toolbar()),
                               static_cast<FloatViewBase *>(m_view->header()),
                               static_cast<FloatViewBase *>(m_view->footer())})
        QVERIFY2(!bar->window()->isVisible(), bar->metaObject()->className());
    // A finished take, as 完成录制 leaves it; no recorder left writing.
    QVERIFY(QFileInfo(temp + "guidance_record.mp4").size() > 0);
    QVERIFY(QFileInfo(temp + "guidance_record.mp4.board").size() > 0);
    QVERIFY(QDir(temp).entryList({"*.adts"}, QDir::Files).isEmpty());
    QVERIFY(GuidanceContext::instance().duration >= 1200);
    QCOMPARE(finished.count(), 0);
    PlayOperator replay;
    replay.open(temp + "guidance_record.mp4");
    QTRY_VERIFY_WITH_TIMEOUT(replay.player()->isLoaded(), 60000);
    // Not lost: the next start offers it, as a cut-off take.
    const auto takes = RecordingRecovery::findUnfinished(RecordingRecovery::workingRoot());
    const auto kept = std::find_if(takes.cbegin(), takes.cend(), [&temp](const auto &take) {
        return QDir(take.folder) == QDir(temp);
    });
    QVERIFY(kept != takes.cend());
    QVERIFY(kept->finished);
    QVERIFY(RecordingRecovery::discard(*kept));
}

void TestRecordingDesktop::caseCancelledBeforeRecordingLeavesNoFolder()
{
    openNewCase();
    const QString temp = GuidanceContext::instance().tempDir;
    QVERIFY(QDir(temp).exists());
    // 取消录制, confirmed.
    emit m_view->header()->closeRecordingView();
    QCOMPARE(m_view->state(), RecordingView::Idle);
    QVERIFY(!board()->isVisible());
    QVERIFY(!QDir(temp).exists());
}

void TestRecordingDesktop::killedRecordingIsOfferedAndRecovered_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("recover");
    QTest::newRow("new case, recovered") << "new case" << true;
    QTest::newRow("new case, removed") << "new case" << false;
    QTest::newRow("module start, recovered") << "module start" << true;
    QTest::newRow("module start, removed") << "module start" << false;
    QTest::newRow("module start for a student: never asked") << "student" << false;
}

void TestRecordingDesktop::killedRecordingIsOfferedAndRecovered()
{
    QFETCH(QString, trigger);
    QFETCH(bool, recover);
    // A second process records and is killed mid-way, as a crash or a power cut would end it.
    if (board()->isVisible() || m_view->state() != RecordingView::Idle)
        closeWindow();
    const QString root = RecordingRecovery::workingRoot();
    QVERIFY(RecordingRecovery::findUnfinished(root).isEmpty());
    const QString boardFile = m_files.filePath("child-board.png");
    QFile::remove(boardFile);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--record-and-wait", m_data.home(), boardFile});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("RECORDING")
                                 || child.state() == QProcess::NotRunning,
                             120000);
    QVERIFY2(said.contains("RECORDING"), qPrintable(QString("child ended %1").arg(child.exitCode())));
    QElapsedTimer sinceSaid;
    sinceSaid.start();
    const int saidAtMs =
        QString::fromLatin1(said.mid(said.indexOf("RECORDING") + 10)).trimmed().toInt();
    QTest::qWait(1500);
    ::kill(pid_t(child.processId()), SIGKILL);
    // How long the child had recorded when it was killed.
    const qint64 killedAtMs = saidAtMs + sinceSaid.elapsed();
    QVERIFY(child.waitForFinished(10000));
    QImage drawn(boardFile);
    QVERIFY(!drawn.isNull());

    const QVector<RecordingRecovery::UnfinishedTake> takes =
        RecordingRecovery::findUnfinished(root);
    QCOMPARE(takes.size(), 1);

    // The module's own recording window answers a module start; this test's window a new case.
    GuidanceImplement *module = nullptr;
    RecordingView *const ownView = m_view;
    const auto restore = qScopeGuard([&] {
        // Whatever this row leaves unanswered does not reach the next test.
        for (const RecordingRecovery::UnfinishedTake &take :
             RecordingRecovery::findUnfinished(root))
            RecordingRecovery::discard(take);
        m_view = ownView;
        if (!module)
            return;
        module->Fini();
        module->Release();
        HostUserModule::instance()->signOut();
    });
    if (trigger == "new case") {
        openNewCase();
    } else {
        // As the host starts: the module first, then somebody signs in.
        ModuleInterface *created = nullptr;
        QCOMPARE(GuidanceImplement::factory(&created), 0);
        module = dynamic_cast<GuidanceImplement *>(created);
        QCOMPARE(module->Init(), 0);
        m_view = module->getRecordingView();
        QVERIFY(!board()->isVisible());
        QVERIFY(HostUserModule::instance()->signIn(trigger == "student" ? 2001 : 1001));
        QCOMPARE(module->Notify(GuidanceConst::kNotifyUserSignIn, nullptr), 0);
    }
    if (trigger == "student") {
        // A student's session never opens the recording window nor touches the take.
        QTest::qWait(3000);
        QVERIFY(!board()->isVisible());
        QVERIFY(!question()->isVisible());
        QCOMPARE(RecordingRecovery::findUnfinished(root).size(), 1);
        QVERIFY(RecordingRecovery::discard(takes.first()));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(board()->isVisible(), kPageTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(question()->isExposed(), kPageTimeoutMs);
    QCOMPARE(question()->property("text").toString(), QStringLiteral("发现未完成的录制，是否恢复？"));
    QCOMPARE(m_view->pendingRecovery().folder, takes.first().folder);
    if (recover) {
        QTest::qWait(300); // the window manager draws the last change
        saveScreen(trigger == "new case" ? "desktop-recovery-question.png"
                                         : "desktop-recovery-question-at-start.png");
    }
    const QString fresh = GuidanceContext::instance().tempDir;
    // The preview's page: its player is the one to wait for, not one an earlier preview left.
    QSignalSpy previewLoaded(board(), &VantorWebBrowser2::DocumentComplete);
    answer(recover);
    if (!recover) {
        // Removed, and nothing more to offer.
        QVERIFY(!QDir(takes.first().folder).exists());
        QVERIFY(RecordingRecovery::findUnfinished(root).isEmpty());
        QCOMPARE(m_view->state(), RecordingView::Idle);
        if (trigger == "new case") {
            // The teacher asked for a new case: it goes on in its fresh folder.
            QVERIFY(board()->isVisible());
            QCOMPARE(GuidanceContext::instance().tempDir, fresh);
            closeWindow();
        } else {
            // Opened only to ask: the window goes, and so does the folder it made.
            QTRY_VERIFY(!board()->isVisible());
            QVERIFY(!QDir(fresh).exists());
        }
        return;
    }
    QCOMPARE(m_view->state(), RecordingView::Previewing);
    QCOMPARE(GuidanceContext::instance().tempDir, takes.first().folder);
    QVERIFY(!QDir(fresh).exists());
    QVERIFY(previewLoaded.wait(kPageTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->player()->player()->isLoaded(), 60000);
    // The voice up to about a second before the kill: the child drew, then recorded a further
    // 1.5 s before it was killed.
    const qint64 length = m_view->player()->player()->duration();
    QVERIFY2(length >= killedAtMs - 1000,
             qPrintable(QString("%1 ms recovered, killed at %2 ms").arg(length).arg(killedAtMs)));
    m_view->player()->pause();
    callBoard(board(), "setboardarea", {"0", "0"});
    m_view->player()->seek(int(length));
    QTRY_COMPARE_WITH_TIMEOUT(boardImage(board()), drawn, 20000);
    // Nothing more to offer.
    QVERIFY(RecordingRecovery::findUnfinished(root).isEmpty());
    closeWindow();
    // The recovered take is kept, as a finished take is; later rows start from no take at all.
    QVERIFY(QDir(takes.first().folder).removeRecursively());
}

void TestRecordingDesktop::previewShowsTheWholeBoard()
{
    openNewCase();
    board()->setBoardPenMode();
    board()->setBoardColor(0xff0000);
    board()->setBoardWidth(12);
    startRecording();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int footerTop = m_view->footer()->window()->geometry().top();
    // Along the bottom edge of the board the teacher can reach: just above the footer.
    QVERIFY(
        !drawStroke(board(), line({200, footerTop - 12}, {screen.width() - 300, footerTop - 12}))
             .isEmpty());
    QTest::qWait(600);
    const int afterStrokeMs = m_view->recorder()->duration();
    const QImage recorded = grabScreen();
    QVERIFY(countNear(recorded, QRect(0, footerTop - 30, screen.width(), 30), Qt::red, 60) > 500);
    const QString tempDir = GuidanceContext::instance().tempDir;
    emit m_view->footer()->appendOnePage();
    drawStroke(board(), line({400, 400}, {600, 600}));
    // A progress window over the board is never in a page picture.
    QMetaObject::invokeMethod(child(m_view->toolbar(), "pptProgress"),
                              "showText",
                              Q_ARG(QVariant, QStringLiteral("正在导入ppt...")));
    QTest::qWait(300);

    QSignalSpy loaded(board(), &VantorWebBrowser2::DocumentComplete);
    emit m_view->footer()->preview();
    QMetaObject::invokeMethod(child(m_view->toolbar(), "pptProgress"), "close");
    QVERIFY(loaded.wait(kPageTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->player()->player()->isLoaded(), 60000);
    m_view->player()->pause();
    m_view->player()->seek(afterStrokeMs);
    QTest::qWait(1500);
    // The stroke along the bottom edge is seen between the preview's bars.
    const QRect footer = m_view->footer()->window()->geometry();
    const QImage shown = grabScreen();
    QTest::qWait(300); // the window manager draws the last change
    saveScreen("desktop-preview-bottom-stroke.png");
    QVERIFY2(countNear(shown, QRect(0, 0, screen.width(), footer.top()), Qt::red, 60) > 300,
             qPrintable(QString("footer at %1").arg(footer.top())));

    // Every page has its picture, taken from the board alone: no pixel of the toolbar or the
    // progress window's colours.
    for (const QString &name : {QStringLiteral("0.jpg"), QStringLiteral("1.jpg")}) {
        const QImage thumbnail(tempDir + "thumbnail/" + name);
        QVERIFY2(!thumbnail.isNull(), qPrintable(name));
        QCOMPARE(countNear(thumbnail, thumbnail.rect(), QColor("#2b3038"), 6), 0);
        QCOMPARE(countNear(thumbnail, thumbnail.rect(), QColor("#353b45"), 6), 0);
    }
    QVERIFY(countNear(QImage(tempDir + "thumbnail/0.jpg"),
                      QImage(tempDir + "thumbnail/0.jpg").rect(),
                      Qt::red,
                      80)
            > 20);
    closeWindow();
}

void TestRecordingDesktop::undoRedoClearReplayAsSeen()
{
    openNewCase();
    startRecording();
    drawStroke(board(), line({200, 200}, {800, 300}));
    drawStroke(board(), line({200, 500}, {800, 400}));
    QSignalSpy strokes(board(), &LearnCaseBrowswer::boardData);
    emit m_view->toolbar()->undo();
    QTRY_COMPARE(strokes.count(), 1);
    const QImage oneStroke = boardImage(board());
    emit m_view->toolbar()->redo();
    QTRY_COMPARE(strokes.count(), 2);
    QVERIFY(boardImage(board()) != oneStroke);
    // The eraser too is taken back.
    board()->setBoardEraseMode();
    const QImage beforeErasing = boardImage(board());
    drawStroke(board(), line({500, 150}, {500, 600}));
    QVERIFY(boardImage(board()) != beforeErasing);
    emit m_view->toolbar()->undo();
    QTRY_COMPARE(boardImage(board()), beforeErasing);
    board()->setBoardPenMode();

    // A picture moved with the pointer tool, and the move taken back.
    const QString picture = writePicture(m_files.filePath("p.png"), {300, 200}, QColor("#2f80ed"));
    emit m_view->toolbar()->imageInserted(QUrl::fromLocalFile(picture).toString());
    QTRY_COMPARE(board()->pictures().size(), 1);
    QMetaObject::invokeMethod(m_view->toolbar()->rootObject(), "selectPointer");
    const PictureBoardItem placed = board()->pictures().first();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double scale = qMin(screen.width() / 1920.0, screen.height() / 1080.0);
    const QPoint grip(int((placed.l + placed.w / 2) * scale), int((placed.t + placed.h / 2) * scale));
    dragOnBoard(board(), line(grip, grip + QPoint(150, 100)));
    QTRY_VERIFY(board()->pictures().first().l != placed.l);
    const PictureBoardItem moved = board()->pictures().first();
    emit m_view->toolbar()->undo();
    QTRY_COMPARE(board()->pictures().first().l, placed.l);
    emit m_view->toolbar()->redo();
    QTRY_COMPARE(board()->pictures().first().l, moved.l);

    // Clear the page, take it back, clear it again and draw anew.
    emit m_view->toolbar()->clearPage();
    QTRY_VERIFY(board()->isEmpty("all"));
    emit m_view->toolbar()->undo();
    QTRY_VERIFY(!board()->isEmpty("whiteboard"));
    QTRY_COMPARE(board()->pictures().size(), 1);
    const QImage restored = boardImage(board());
    QTest::qWait(600);
    // The whole board as the students will see it: background, pictures and ink.
    const QImage restoredBoard = board()->grab().toImage();
    const int restoredAtMs = m_view->recorder()->duration();
    QTest::qWait(600);
    emit m_view->toolbar()->clearPage();
    QTRY_VERIFY(board()->isEmpty("all"));
    board()->setBoardPenMode();
    drawStroke(board(), line({300, 700}, {900, 700}));
    QTest::qWait(600);
    const QImage last = boardImage(board());
    const QImage lastBoard = board()->grab().toImage();

    QSignalSpy loaded(board(), &VantorWebBrowser2::DocumentComplete);
    emit m_view->footer()->preview();
    QVERIFY(loaded.wait(kPageTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->player()->player()->isLoaded(), 60000);
    m_view->player()->pause();
    callBoard(board(), "setboardarea", {"0", "0"});
    m_view->player()->seek(restoredAtMs);
    QTRY_COMPARE_WITH_TIMEOUT(boardImage(board()), restored, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(board()->grab().toImage(), restoredBoard, 20000);
    m_view->player()->seek(GuidanceContext::instance().duration + 1000);
    QTRY_COMPARE_WITH_TIMEOUT(boardImage(board()), last, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(board()->grab().toImage(), lastBoard, 20000);
    closeWindow();
}

void TestRecordingDesktop::penKeepsColourAndSizeOnANewPage()
{
    openNewCase();
    RecordingToolbarView *toolbar = m_view->toolbar();
    auto *picker = qobject_cast<QQuickWindow *>(child(toolbar, "penPicker"));
    QVERIFY(clickQuickItem(
        findQuickItem(qobject_cast<QQuickWindow *>(toolbar->window()), "penButton")));
    if (!QTest::qWaitFor([picker] { return picker->isVisible(); }, 2000))
        QVERIFY(clickQuickItem(
            findQuickItem(qobject_cast<QQuickWindow *>(toolbar->window()), "penButton")));
    // Red, 12 px: neither is what a page starts with.
    QVERIFY(clickQuickItem(findQuickItem(picker, "color1")));
    QVERIFY(clickQuickItem(findQuickItem(picker, "size5")));
    QVERIFY(QMetaObject::invokeMethod(toolbar->rootObject(), "onCloseFloatWindows"));
    QTRY_VERIFY(!picker->isVisible());
    // The page learns a moment later that the picker has closed; until then a press only
    // closes pop-ups and draws nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!drawStroke(board(), line({300, 300}, {900, 500})).isEmpty(), 20000);
    const QImage firstPage = boardImage(board());
    const int red = countNear(firstPage, firstPage.rect(), QColor(0xfe, 0x01, 0x00), 40);
    QVERIFY2(red > 1000,
             qPrintable(QString("%1 red pixels; the board's pen %2, %3 px")
                            .arg(red)
                            .arg(board()->penColor(), 0, 16)
                            .arg(board()->penWidth())));

    const int pages = m_view->pages()->count();
    emit m_view->footer()->appendOnePage();
    QTRY_COMPARE(m_view->pages()->count(), pages + 1);
    QTRY_VERIFY(board()->isEmpty("all"));
    // The same stroke on the new page is as red and as wide (a 4 px pen would leave a third of
    // the red), and the picker still shows the choice.
    QVERIFY(!drawStroke(board(), line({300, 300}, {900, 500})).isEmpty());
    const QImage newPage = boardImage(board());
    const int redAgain = countNear(newPage, newPage.rect(), QColor(0xfe, 0x01, 0x00), 40);
    QVERIFY2(qAbs(redAgain - red) * 10 < red,
             qPrintable(QString("%1 and %2").arg(red).arg(redAgain)));
    QCOMPARE(picker->property("colorIndex").toInt(), 1);
    QCOMPARE(picker->property("sizeIndex").toInt(), 5);
    closeWindow();
}

// A child's new case in its recording window, once the board's page has loaded.
static bool openNewCaseIn(RecordingView &view)
{
    QSignalSpy loaded(view.board(), &VantorWebBrowser2::DocumentComplete);
    view.startNew();
    return loaded.wait(kPageTimeoutMs);
}

// The child of killedRecordingIsOfferedAndRecovered: records a lesson in the given home, saves
// the board it drew, says so and waits to be killed.
static int recordAndWait(int argc, char **argv)
{
    qputenv("HOME", argv[2]);
    qputenv("XDG_DATA_HOME", QByteArray(argv[2]) + "/.local/share");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    registerHostModules();
    RecordingView view;
    if (!openNewCaseIn(view))
        return 2;
    QTest::qWait(1500);
    // Silence is chosen where there is no microphone; no other question is answered.
    QMetaObject::invokeMethod(view.footer()->recordFooter(), "toggleRecord");
    auto *box = view.header()->rootObject()->findChild<QWindow *>("question");
    if (box->isVisible() && box->property("text").toString().contains("静音"))
        QMetaObject::invokeMethod(box->findChild<QObject *>("confirmOk"), "clicked");
    if (view.state() != RecordingView::Recording)
        return 3;
    QTest::qWait(500);
    drawStroke(view.board(), line({200, 200}, {900, 600}));
    QTest::qWait(300);
    drawStroke(view.board(), line({200, 600}, {900, 200}));
    QTest::qWait(300);
    boardImage(view.board()).save(QString::fromLocal8Bit(argv[3]));
    printf("RECORDING %d\n", view.recorder()->duration());
    fflush(stdout);
    QTest::qWait(600000);
    return 0;
}

// The child of the read-only row, run without root's rights: opens a case in the given home,
// makes its working folder read-only, presses record and prints what the teacher saw and
// whether anything was recorded, one NAME=value a line.
static int readOnlyCheck(int argc, char **argv)
{
    const QByteArray home = argv[2];
    // Everything it writes goes into its own home, the runtime folder Qt wants private too.
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/runtime");
    QDir().mkpath(QString::fromLocal8Bit(home + "/runtime"));
    QFile::setPermissions(QString::fromLocal8Bit(home + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    registerHostModules();
    RecordingView view;
    if (!openNewCaseIn(view))
        return 2;
    const QString temp = GuidanceContext::instance().tempDir;
    if (!QFile::setPermissions(temp, QFile::ReadOwner | QFile::ExeOwner))
        return 3;
    // Really read-only for this process: otherwise the check proves nothing.
    if (QFile(temp + "probe").open(QIODevice::WriteOnly))
        return 4;
    QObject *footer = view.footer()->recordFooter();
    QMetaObject::invokeMethod(footer, "toggleRecord");
    for (int i = 0; i < 100 && QQuickMessageBox::visibleMessages().isEmpty(); ++i)
        QTest::qWait(100);
    // Long enough for a recorder that did start to count.
    QTest::qWait(1000);
    auto *box = view.header()->rootObject()->findChild<QWindow *>("question");
    printf("MESSAGE=%s\n", messagesShown().replace('\n', ' ').toUtf8().constData());
    printf("STATE=%d\n", int(view.state()));
    printf("QUESTION=%s\n", box->isVisible() ? "true" : "false");
    printf("STARTED=%s\n", footer->property("started").toBool() ? "true" : "false");
    printf("DURATION=%d\n", view.recorder()->duration());
    printf("RECORDED=%s\n",
           qPrintable(QDir(temp).entryList({"*.adts", "*.board", "*.mp4"}, QDir::Files).join(' ')));
    fflush(stdout);
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--record-and-wait") == 0)
        return recordAndWait(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--read-only-check") == 0)
        return readOnlyCheck(argc, argv);
    QApplication app(argc, argv);
    TestRecordingDesktop test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordingdesktop.moc"
