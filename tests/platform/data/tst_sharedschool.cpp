/*
 * Checks that two processes on one school store see each other's guidance cases. The other process
 * is this same executable, started with --school-helper. initTestCase populates a SchoolFixture
 * whose arguments() are passed to the child, so both processes open the same school. runHelper
 * starts the child, waits for it and returns its trimmed standard output. The slots depend on
 * their order: otherProcessSeesThisTeacher expects class 701 to hold only the case the helper
 * published in studentSeesTeacherOfOtherProcess. main hands control to runSchoolHelper before any
 * QTest setup when the helper flag comes first.
 */
#include "schoolfixture.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>

using namespace SchoolOps;

// Two processes on one school folder: a teacher in one and a student in the other see each
// other's changes. The second process is this test program started in helper mode.
class TestSharedSchool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void studentSeesTeacherOfOtherProcess();
    void otherProcessSeesThisTeacher();

private:
    // Returns an empty string if the child runs past 30 seconds or exits non-zero, so callers
    // comparing names or parsing a guid fail instead of hanging; stderr is forwarded so the
    // child's warnings show in this test's log.
    QString runHelper(const QStringList &arguments);

    std::unique_ptr<SchoolFixture> m_school;
};

void TestSharedSchool::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
}

void TestSharedSchool::cleanupTestCase()
{
    // Updaters handed out by UpdaterInstance, such as student 2002's in the first test, are freed
    // before the fixture itself is reset.
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

QString TestSharedSchool::runHelper(const QStringList &arguments)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper flag comes first because main checks it; the fixture's arguments follow at
    // positions 2 and 3, then the command from position 4, which are the indices runSchoolHelper
    // reads.
    helper.start(QCoreApplication::applicationFilePath(),
                 QStringList{"--school-helper"} + m_school->arguments() + arguments);
    if (!helper.waitForFinished(30000) || helper.exitCode() != 0)
        return QString();
    return QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
}

void TestSharedSchool::studentSeesTeacherOfOtherProcess()
{
    UserReceiveGuidanceUpdater *updater = UserReceiveGuidanceUpdater::UpdaterInstance(2002);
    // The spy is connected before Update is called; the second argument of its first emission
    // carries the synced records.
    QSignalSpy spy(updater, &UserReceiveGuidanceUpdater::OnUpdateFinished);
    // The helper publishes as teacher 1001 to class 701 and prints the new case's guid; empty or
    // malformed output gives a null QUuid and fails the check below.
    const QString caseGuid = runHelper({"publish", "1001", "701", "另一进程的导学案"});
    QVERIFY(!QUuid(caseGuid).isNull());

    updater->Update(0);
    // Update reports asynchronously, so the count is polled until exactly one emission has
    // arrived.
    QTRY_COMPARE(spy.count(), 1);
    const auto records = spy.first().at(1).value<QVector<SyncReceiveTeachingCaseInfo>>();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().caseGuid, QUuid(caseGuid));
    const TeachCaseLocalItemPtr item =
        received(2002, QUuid(caseGuid), TeachingCaseListKind::StudentUnviewed);
    QVERIFY(item);
    QCOMPARE(item->name, QStringLiteral("另一进程的导学案"));

    // The student's submission, made here, reaches the teacher's list over there.
    GuidanceData student(2002);
    QCOMPARE(submit(student, 2002, item->guid), 1);
    // The helper reads student 2002's viewed list in its own process; the submission made here
    // moves the case there, and the names come back comma-joined.
    QCOMPARE(runHelper({"viewed", "2002"}), QStringLiteral("另一进程的导学案"));
}

void TestSharedSchool::otherProcessSeesThisTeacher()
{
    GuidanceData teacher(1002);
    TeachingCaseItemPtr item = newCase(1002, QStringLiteral("本进程的导学案"));
    QCOMPARE(create(teacher, item), 1);
    QCOMPARE(publish(teacher, 1002, item->guid, {DemoSchool::kClassTwo}), 1);
    // The helper's unviewed list for student 2005 holds only the case published here to kClassTwo.
    QCOMPARE(runHelper({"unviewed", "2005"}), QStringLiteral("本进程的导学案"));
    // Class 701 got only the other process's case.
    QCOMPARE(runHelper({"unviewed", "2001"}), QStringLiteral("另一进程的导学案"));
}

// Helper mode: --school-helper <school> <files> publish <teacher> <class> <name> prints the case
// guid; --school-helper <school> <files> (viewed|unviewed) <student> prints the names in that
// list.
static int runSchoolHelper(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    TestDataLocation data;
    // Argument 0 is the program and 1 is the helper flag. The fixture arguments at 2 and 3 are
    // applied before any GuidanceData is built, so this process reads and writes the parent's
    // school.
    SchoolFixture::useArguments(args.value(2), args.value(3));
    const QString command = args.value(4);
    if (command == "publish") {
        const int teacher = args.value(5).toInt();
        GuidanceData guidance(teacher);
        TeachingCaseItemPtr item = newCase(teacher, args.value(7));
        // A failed create or publish exits with 1, and runHelper then returns an empty string.
        if (create(guidance, item) != 1
            || publish(guidance, teacher, item->guid, {args.value(6).toInt()}) != 1)
            return 1;
        // Only the guid goes to stdout, where the parent trims it and parses it as a QUuid.
        std::printf("%s\n", qPrintable(item->guid.toString()));
        return 0;
    }
    const int student = args.value(5).toInt();
    TeachCaseLocalItemListPtr list;
    // Any command other than viewed, unknown ones included, reads the unviewed list.
    const int kind = command == "viewed" ? TeachingCaseListKind::StudentViewed
                                         : TeachingCaseListKind::StudentUnviewed;
    // A negative result from the list read gives exit code 1.
    if (GuidanceData(student).GetUserGuidanceList(kind, list) < 0)
        return 1;
    std::printf("%s\n", names(list).join(",").toUtf8().constData());
    return 0;
}

int main(int argc, char **argv)
{
    // Checked before this process's QCoreApplication and QTest are set up, so the helper runs with
    // its own application and no test slots.
    if (argc > 1 && qstrcmp(argv[1], "--school-helper") == 0)
        return runSchoolHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TestSharedSchool test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedschool.moc"
