// The module's home and its window stack, with the real windows on a real school store.

#include "cases/teachingcasewindowmanager.h"
#include "cases/userrecentteachingcase.h"
#include "cases/userteachingcasedatasource.h"
#include "cases/userteachingcasemainview.h"
#include "cases/userteachingcasewindow.h"
#include "guidanceutils.h"
#include "caseupdaters.h"
#include "dataupdatemanager.h"
#include "hostmodules.h"
#include "notifydispatch.h"
#include "hostusermodule.h"
#include "interactivemodule.h"
#include "recentresourceframe.h"
#include "schoolfixture.h"
#include "testpictures.h"

#include <QDir>
#include <QPushButton>
#include <QFileInfo>

using namespace SchoolOps;

// Drives the module's windows through the real TeachingCaseWindowManager: the teacher and student
// homes, the full lists opened over them, the window stack, and what closing and sign-out do to
// it. The store is populated once for the whole class, while init and cleanup give each test a
// newly fetched manager for the teacher.
class TestTeachingCaseWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void teacherHomeShowsTheEightNewest();
    void studentHome();
    void publishedCaseReachesTheOpenStudentHome();
    void stack_data();
    void stack();
    void closingTheLastWindowLeavesTheModule();
    void headPictureWrittenOnce();
    void signOutClosesEveryWindow();

private:
    // Populated once in initTestCase and kept for every test, so the twelve cases created there
    // are seen by all of them.
    std::unique_ptr<SchoolFixture> m_school;
    // Fetched in init for the signed-in teacher; cleanup removes every manager and clears this, so
    // each test begins with an empty window stack.
    TeachingCaseWindowManager *m_manager = nullptr;
};

void TestTeachingCaseWindowManager::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    registerHostModules();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    GuidanceData teacher(DemoSchool::kTeacherWang);
    // Twelve cases, more than the eight rows the home shows, so the cut-off is exercised; the
    // names are numbered 1 to 12, and each create must report one stored record.
    for (int i = 0; i < 12; ++i) {
        QTest::qWait(5); // each case its own edit time, so "newest" has one answer
        QCOMPARE(create(teacher, newCase(DemoSchool::kTeacherWang, QStringLiteral("第%1课").arg(i + 1))),
                 1);
    }
}

void TestTeachingCaseWindowManager::cleanupTestCase()
{
    UserTeachingCaseDataSource::FreeAllInstances();
}

void TestTeachingCaseWindowManager::init()
{
    // Signed in again before every test because other tests sign students in, and the manager is
    // asked for the user just signed in.
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));
    m_manager = TeachingCaseWindowManager::Instance(DemoSchool::kTeacherWang);
}

void TestTeachingCaseWindowManager::cleanup()
{
    // Managers are removed first and the data sources freed after, so the next init starts with
    // neither.
    TeachingCaseWindowManager::RemoveAllInstances();
    m_manager = nullptr;
    UserTeachingCaseDataSource::FreeAllInstances();
}

void TestTeachingCaseWindowManager::teacherHomeShowsTheEightNewest()
{
    m_manager->setWindowsVisible(true);
    UserTeachingCaseMainView *home = m_manager->teacherHome();
    QVERIFY(home);
    QCOMPARE(m_manager->activeWindow(), home);
    // The home loads from the school server, so exposure may take a while; 20 seconds is the
    // allowance.
    QVERIFY(QTest::qWaitForWindowExposed(home, 20000));
    QCOMPARE(home->windowTitle(), QStringLiteral("导学案"));
    QCOMPARE(home->toDoPanel()->title(), QStringLiteral("未发布"));
    QCOMPARE(home->donePanel()->title(), QStringLiteral("已发布"));
    // The list fills only after the load finishes, hence the retrying compare: twelve cases exist,
    // and eight rows are shown.
    QTRY_COMPARE(home->toDoList()->rowCount(), 8);
    // Newest first: the twelfth case leads.
    QVERIFY(home->toDoList()->rowText(0).startsWith(QStringLiteral("第12课|")));
    QCOMPARE(home->doneList()->rowCount(), 0);
    // A short pause lets the home finish painting before the screenshot.
    QTest::qWait(200);
    saveScreen(QStringLiteral("home-teacher.png"));
    // 查看更多 opens the full lists over the home.
    home->toDoPanel()->showMoreButton()->click();
    // The list window of kind 15 becomes active over the home. The second click then puts kind 17
    // on top, and the home is hidden because only the active window stays visible.
    QCOMPARE(m_manager->activeWindow(), m_manager->listWindow(15));
    home->donePanel()->showMoreButton()->click();
    QCOMPARE(m_manager->activeWindow(), m_manager->listWindow(17));
    QVERIFY(!home->isVisible());
}

void TestTeachingCaseWindowManager::studentHome()
{
    // A signed-in student gets a manager of their own, whose home has the student panels and no
    // teacher home at all.
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kFirstStudent));
    TeachingCaseWindowManager *manager =
        TeachingCaseWindowManager::Instance(DemoSchool::kFirstStudent);
    manager->setWindowsVisible(true);
    UserTeachingCaseMainView *home = manager->studentHome();
    QVERIFY(home);
    QVERIFY(!manager->teacherHome());
    QCOMPARE(home->toDoPanel()->title(), QStringLiteral("未查看"));
    QCOMPARE(home->donePanel()->title(), QStringLiteral("已查看"));
    QVERIFY(QTest::qWaitForWindowExposed(home, 20000));
    QTest::qWait(200);
    saveScreen(QStringLiteral("home-student.png"));
}

void TestTeachingCaseWindowManager::publishedCaseReachesTheOpenStudentHome()
{
    // A second student, not the one studentHome signs in, with a home of its own.
    const int student = DemoSchool::kFirstStudent + 1;
    QVERIFY(HostUserModule::instance()->signIn(student));
    TeachingCaseWindowManager *manager = TeachingCaseWindowManager::Instance(student);
    manager->setWindowsVisible(true);
    UserTeachingCaseMainView *home = manager->studentHome();
    QVERIFY(home);
    // Rows before the publish. The home caps at eight, so the expected count is before + 1, up to
    // eight: 3 rows become 4, while 8 stay 8 with the new case on top.
    const int before = home->toDoList()->rowCount();
    // The student's updaters run on the update manager's schedule, as after a sign-in.
    DataUpdateManager *updates = DataUpdateManager::Instance(student);
    // A 200 ms interval lets the updaters poll many times within the 15 second wait below.
    updates->setIntervalMs(200);
    NotifyDispatch::signIn(HostUserModule::instance(), student);

    GuidanceData wang(DemoSchool::kTeacherWang);
    TeachingCaseItemPtr item = newCase(DemoSchool::kTeacherWang, QStringLiteral("新发布的课"));
    QCOMPARE(create(wang, item), 1);
    // Published to class one, which this student's open home is expected to pick up without any
    // reload.
    QCOMPARE(publish(wang, DemoSchool::kTeacherWang, item->guid, {DemoSchool::kClassOne}, 1), 1);
    QTRY_COMPARE_WITH_TIMEOUT(home->toDoList()->rowCount(), qMin(before + 1, 8), 15000);
    QVERIFY(home->toDoList()->rowText(0).startsWith(QStringLiteral("新发布的课|")));
    // Takes the student's receive updater off the schedule, so it stops polling once the test
    // ends.
    updates->RemoveDataUpdateItem(UserReceiveGuidanceUpdater::UpdaterInstance(student));
}

// Steps: "home", "15", "17" open a window; "close" closes the active one; "hide" and "show" are
// the module going to the background and back. Expected: the active window, then the stack from
// the bottom.
void TestTeachingCaseWindowManager::stack_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QStringList>("stack");
    // The stack never holds the active window: with 17 over the home, only the home is listed.
    QTest::newRow("17 over the home") << QStringList{"home", "17"} << "17" << QStringList{"home"};
    QTest::newRow("closing 17 shows the home again")
        << QStringList{"home", "17", "close"} << "home" << QStringList{};
    // While hidden, no window is active and both wait in the stack; once shown again, the top one,
    // 15, becomes active.
    QTest::newRow("hidden with the module") << QStringList{"home", "15", "hide"} << ""
                                            << QStringList{"home", "15"};
    QTest::newRow("back with the module")
        << QStringList{"home", "15", "hide", "show"} << "15" << QStringList{"home"};
    // Reopening 15 lifts it out of the stack rather than adding a second copy, which leaves home
    // and 17 below it.
    QTest::newRow("opening again brings it forward")
        << QStringList{"home", "15", "17", "15"} << "15" << QStringList{"home", "17"};
    QTest::newRow("three deep, closed back to the home")
        << QStringList{"home", "15", "17", "close", "close"} << "home" << QStringList{};
}

void TestTeachingCaseWindowManager::stack()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, active);
    QFETCH(QStringList, stack);
    // Names windows the way the steps do: the home by identity, list windows by their kind number,
    // and no window as an empty string, so a hidden module matches an empty active name.
    auto nameOf = [this](QWidget *window) -> QString {
        if (!window)
            return QString();
        if (window == m_manager->teacherHome())
            return QStringLiteral("home");
        if (auto *list = qobject_cast<UserTeachingCaseWindow *>(window))
            return QString::number(list->listKind());
        return QStringLiteral("?");
    };
    // Each "close" calls the active window's OnWindowClose slot by name; invokeMethod returning
    // false fails the test.
    for (const QString &step : steps) {
        if (step == "home")
            m_manager->OpenTeacherHome();
        else if (step == "15")
            m_manager->OpenTeacherToPublishWindow();
        else if (step == "17")
            m_manager->OpenTeacherFinishPublishWindow();
        else if (step == "hide")
            m_manager->setWindowsVisible(false);
        else if (step == "show")
            m_manager->setWindowsVisible(true);
        else if (step == "close")
            QVERIFY(QMetaObject::invokeMethod(m_manager->activeWindow(), "OnWindowClose"));
    }
    QCOMPARE(nameOf(m_manager->activeWindow()), active);
    QStringList names;
    for (QWidget *window : m_manager->windowStack())
        names << nameOf(window);
    QCOMPARE(names, stack);
    // Only the active window is on screen.
    for (QWidget *window : m_manager->windowStack())
        QVERIFY(!window->isVisible());
    if (QWidget *window = m_manager->activeWindow())
        QVERIFY(window->isVisible());
}

void TestTeachingCaseWindowManager::closingTheLastWindowLeavesTheModule()
{
    InteractiveModule *interactive = InteractiveModule::instance();
    QVERIFY(interactive);
    // The spy is set up before the close, so the notification sent during it is caught.
    QSignalSpy notified(interactive, &InteractiveModule::notified);
    m_manager->setWindowsVisible(true);
    QVERIFY(m_manager->teacherHome());
    // The home is the only window, so closing it leaves nothing to show, and the module itself is
    // hidden.
    QVERIFY(QMetaObject::invokeMethod(m_manager->teacherHome(), "OnWindowClose"));
    QVERIFY(!m_manager->activeWindow());
    QVERIFY(!m_manager->teacherHome()->isVisible());
    QVERIFY(!m_manager->isShown());
    QStringList names;
    for (const QList<QVariant> &call : notified)
        names << call.first().toString();
    QVERIFY(names.contains(QStringLiteral("global_notify_close_module_main_window")));
    // Brought back, the module shows its home again.
    m_manager->setWindowsVisible(true);
    QCOMPARE(m_manager->activeWindow(), m_manager->teacherHome());
}

void TestTeachingCaseWindowManager::headPictureWrittenOnce()
{
    const UserPersonalInfo info =
        HostUserModule::instance()->GetUserPersonalInfo(DemoSchool::kFirstStudent);
    QVERIFY(!info.headPicture.isEmpty());
    // The cached file is named from the user id and the info time in milliseconds, inside the
    // image cache folder, as "<id>_<ms>.jpg".
    const QString file = QDir(imageCacheDir())
                             .filePath(QStringLiteral("%1_%2.jpg")
                                           .arg(DemoSchool::kFirstStudent)
                                           .arg(info.infoTime.toMSecsSinceEpoch()));
    // Removed first, so the first call has to write it.
    QFile::remove(file);
    m_manager->OnGetUserHeadImg({DemoSchool::kFirstStudent});
    QVERIFY(QFileInfo::exists(file));
    // Marked, then asked again: a picture kept under the same id and time stamp stays as it is.
    {
        // Overwritten with a marker; if the second call rewrote the picture, the marker would be
        // lost.
        QFile marked(file);
        QVERIFY(marked.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marked.write("kept");
    }
    m_manager->OnGetUserHeadImg({DemoSchool::kFirstStudent});
    QFile again(file);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("kept"));
}

void TestTeachingCaseWindowManager::signOutClosesEveryWindow()
{
    m_manager->OpenTeacherHome();
    m_manager->OpenTeacherToPublishWindow();
    m_manager->OpenTeacherFinishPublishWindow();
    // A QPointer turns null when its widget is deleted, which is how the checks below see that
    // removing the manager destroyed its windows.
    QPointer<QWidget> home = m_manager->teacherHome();
    QPointer<QWidget> list = m_manager->listWindow(17);
    QVERIFY(home && list);
    TeachingCaseWindowManager::RemoveInstance(DemoSchool::kTeacherWang);
    m_manager = nullptr;
    QVERIFY(!home);
    QVERIFY(!list);
    QVERIFY(!TeachingCaseWindowManager::existing(DemoSchool::kTeacherWang));
}

QTEST_MAIN(TestTeachingCaseWindowManager)
#include "tst_teachingcasewindowmanager.moc"
