/*
 * Checks the host user module against the demo school: the user list, failures for an unknown id
 * or with nobody signed in, and personal info with a decodable picture. It also checks what a
 * teacher and a student see after signing in: their id, role, classes, grades and subjects. The
 * fixture prepares a school in its constructor; initTestCase makes it current and fills in the
 * demo school, and cleanup signs out after each test.
 */
#include "demoschool.h"
#include "hostusermodule.h"
#include "schoolfixture.h"

#include <QImage>
#include <QtTest>

// The host's user module answers from the school store.
class TestHostUserModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void usersComeFromTheSchool();
    void signedInUser_data();
    void signedInUser();

private:
    // A school folder, or a database of its own on the server run.
    SchoolFixture m_school;
};

void TestHostUserModule::initTestCase()
{
    m_school.use();
    QString error;
    QVERIFY2(DemoSchool::ensure(&error), qPrintable(error));
}

void TestHostUserModule::cleanup()
{
    HostUserModule::instance()->signOut();
}

void TestHostUserModule::usersComeFromTheSchool()
{
    const QList<HostUser> users = HostUserModule::instance()->users();
    QCOMPARE(users.size(), 8);
    QCOMPARE(users.first().id, 1001);
    QCOMPARE(users.first().role, HostUser::Teacher);
    QCOMPARE(users.last().role, HostUser::Student);
    // An id not in the school cannot sign in, and with nobody signed in the cloud-access check
    // returns -1.
    QVERIFY(!HostUserModule::instance()->signIn(99999));
    QCOMPARE(HostUserModule::instance()->CheckCloudAccess(), -1);
    const UserPersonalInfo info = HostUserModule::instance()->GetUserPersonalInfo(2003);
    QCOMPARE(info.name, QStringLiteral("陈小刚"));
    // The stored head picture must be bytes that QImage can decode.
    QVERIFY(!QImage::fromData(info.headPicture).isNull());
    QVERIFY(info.infoTime.isValid());
}

void TestHostUserModule::signedInUser_data()
{
    QTest::addColumn<int>("userId");
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QList<int>>("classes");
    // Teacher 1002 belongs to classes 701 and 702 in that order; student 2005 belongs to 702 only.
    QTest::newRow("teacher of both classes") << 1002 << true << QList<int>{701, 702};
    QTest::newRow("student of the second class") << 2005 << false << QList<int>{702};
}

void TestHostUserModule::signedInUser()
{
    QFETCH(int, userId);
    QFETCH(bool, teacher);
    QFETCH(QList<int>, classes);
    HostUserModule *users = HostUserModule::instance();
    QVERIFY(users->signIn(userId));
    QCOMPARE(users->GetCurrentUserId(), userId);
    QCOMPARE(users->IsTeacher(), teacher);
    QCOMPARE(users->IsStudent(), !teacher);
    QCOMPARE(users->CheckCloudAccess(), 0);

    QVector<ClassesItem> items;
    QCOMPARE(users->GetUserClasses(userId, items), 0);
    QList<int> ids;
    for (const ClassesItem &item : items) {
        ids.append(item.Id);
        QCOMPARE(item.SchoolName, QStringLiteral("实验中学"));
    }
    QCOMPARE(ids, classes);

    CodeNameList grades;
    QString grade;
    QCOMPARE(users->GetGradeList(grades, grade), 0);
    QCOMPARE(grades.size(), 3);
    // The grade code the call reports alongside the list is expected to be "07".
    QCOMPARE(grade, QStringLiteral("07"));
    CodeNameList subjects;
    // Preset to a non-empty value so the test shows the call empties it.
    QString subject = "x";
    QCOMPARE(users->GetSubjectList(subjects, subject), 0);
    QCOMPARE(subjects.size(), 4);
    QCOMPARE(subjects.at(1), qMakePair(QStringLiteral("SX"), QStringLiteral("数学")));
    QVERIFY(subject.isEmpty());
}

QTEST_GUILESS_MAIN(TestHostUserModule)
#include "tst_hostusermodule.moc"
