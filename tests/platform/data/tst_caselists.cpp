/*
 * Tests which teaching-case records GuidanceData::GetUserGuidanceList returns for each numeric
 * list kind and for a TeachingCaseQuery. The school is built once, in initTestCase, and every
 * later slot only reads it. Every slot therefore relies on the rows, users and publication state
 * described in the class comment, and needs initTestCase to have run first. A run that has no
 * school server skips the whole class.
 */
#include "schoolfixture.h"

#include <QtTest>

using namespace SchoolOps;

// Which records each list kind holds, for teachers and students, on one small school:
// teacher 1001 has A (never published) and B (published to both classes; every student of
// class 701 has watched it); teacher 1002 has C (published to class 701, watched by nobody).
class TestCaseLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void kinds_data();
    void kinds();
    void newestFirst();
    void query_data();
    void query();

private:
    std::unique_ptr<SchoolFixture> m_school;
};

void TestCaseLists::initTestCase()
{
    // A skip here skips every slot of the class, which is intended, because all of them read the
    // school made below.
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    GuidanceData wang(1001);
    GuidanceData li(1002);
    TeachingCaseItemPtr a = newCase(1001, QStringLiteral("A"));
    // Only A is given grade 08, so the "grade 08" query row below can expect A alone.
    a->gradeCode = QStringLiteral("08");
    TeachingCaseItemPtr b = newCase(1001, QStringLiteral("B"));
    TeachingCaseItemPtr c = newCase(1002, QStringLiteral("C"));
    QCOMPARE(create(wang, a), 1);
    // The short waits give A, B and C distinct creation times. That keeps the newest-first order B
    // before A, as the kind 15 and query rows expect, from depending on timing.
    QTest::qWait(5);
    QCOMPARE(create(wang, b), 1);
    QTest::qWait(5);
    QCOMPARE(create(li, c), 1);
    QCOMPARE(publish(wang, 1001, b->guid, {DemoSchool::kClassOne, DemoSchool::kClassTwo}), 1);
    QCOMPARE(publish(li, 1002, c->guid, {DemoSchool::kClassOne}), 1);
    // Students 2001 to 2003 are the class 701 students of the class comment. Student 2004, in the
    // other class, never watches B, which the "other class" rows rely on.
    for (int student = 2001; student <= 2003; ++student) {
        // Submitting each student's delivery of B is what moves it into kind 18 for 2001 and makes
        // class 701's delivery count as watched by everyone in kind 19.
        const TeachCaseLocalItemPtr delivery =
            received(student, b->guid, TeachingCaseListKind::StudentUnviewed);
        QVERIFY(delivery);
        GuidanceData data(student);
        QCOMPARE(submit(data, student, delivery->guid), 1);
    }
}

void TestCaseLists::cleanupTestCase()
{
    m_school.reset();
}

void TestCaseLists::kinds_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected"); // "name@class"
    QTest::addColumn<QList<int>>("doneFlags");
    // A teacher's own cases carry class 0. B comes first as the newer case, and its done flag is 1
    // because it was published.
    QTest::newRow("15: all own cases, published flagged")
        << 1001 << 15 << QStringList{"B@0", "A@0"} << QList<int>{1, 0};
    QTest::newRow("15: another teacher's own") << 1002 << 15 << QStringList{"C@0"} << QList<int>{1};
    QTest::newRow("17: every delivery")
        << 1001 << 17 << QStringList{"B@701", "B@702"} << QList<int>{0, 0};
    // Kind 19 keeps only deliveries every student has watched: B@701 qualifies, while B@702 has no
    // watcher.
    QTest::newRow("19: deliveries everyone watched")
        << 1001 << 19 << QStringList{"B@701"} << QList<int>{1};
    QTest::newRow("19: nobody watched") << 1002 << 19 << QStringList{} << QList<int>{};
    QTest::newRow("16: not yet watched") << 2001 << 16 << QStringList{"C@701"} << QList<int>{0};
    QTest::newRow("18: watched") << 2001 << 18 << QStringList{"B@701"} << QList<int>{1};
    QTest::newRow("16: the other class") << 2004 << 16 << QStringList{"B@702"} << QList<int>{0};
    QTest::newRow("18: the other class watched nothing")
        << 2004 << 18 << QStringList{} << QList<int>{};
    QTest::newRow("15: a student has no own cases") << 2001 << 15 << QStringList{} << QList<int>{};
    QTest::newRow("16: a teacher receives nothing") << 1001 << 16 << QStringList{} << QList<int>{};
}

void TestCaseLists::kinds()
{
    QFETCH(int, user);
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, doneFlags);
    GuidanceData data(user);
    TeachCaseLocalItemListPtr list;
    // The call fills list and returns its size, so a wrong count fails here before any names are
    // compared.
    QCOMPARE(data.GetUserGuidanceList(kind, list), expected.size());
    QStringList got;
    QList<int> flags;
    for (const TeachCaseLocalItemPtr &item : *list) {
        got.append(QStringLiteral("%1@%2").arg(item->name).arg(item->classId));
        flags.append(item->doneFlag);
    }
    // Deliveries of one publication share their send time: compare those as sets.
    if (kind == 17) {
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
    }
    QCOMPARE(got, expected);
    QCOMPARE(flags, doneFlags);
}

void TestCaseLists::newestFirst()
{
    GuidanceData data(1001);
    TeachCaseLocalItemListPtr list;
    data.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, list);
    QCOMPARE(list->size(), 2);
    // Newest first means editTime does not increase along the list.
    QVERIFY(list->at(0)->editTime >= list->at(1)->editTime);
    GuidanceData student(2001);
    student.GetUserGuidanceList(TeachingCaseListKind::StudentViewed, list);
    // The watched list must carry the view time that submitting recorded.
    QVERIFY(list->first()->viewTime.isValid());
}

void TestCaseLists::query_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    // An empty grade, empty text and a limit of 0 apply no filter, so both of 1001's own cases
    // come back, newest first.
    QTest::newRow("everything") << ""
                                << "" << 0 << QStringList{"B", "A"};
    QTest::newRow("grade 08") << "08"
                              << "" << 0 << QStringList{"A"};
    QTest::newRow("name part") << ""
                               << "B" << 0 << QStringList{"B"};
    // Lower-case "b" matches nothing, which shows the name search is case-sensitive.
    QTest::newRow("search is case-sensitive") << ""
                                              << "b" << 0 << QStringList{};
    // A limit of 1 keeps only the first item in newest-first order, which is B.
    QTest::newRow("limit") << ""
                           << "" << 1 << QStringList{"B"};
}

void TestCaseLists::query()
{
    QFETCH(QString, grade);
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    TeachingCaseQuery query;
    query.listKind = TeachingCaseListKind::TeacherUnpublished;
    query.gradeCode = grade;
    query.searchText = text;
    query.limit = limit;
    TeachCaseLocalItemListPtr list;
    GuidanceData data(1001);
    QCOMPARE(data.GetUserGuidanceList(query, list), expected.size());
    QCOMPARE(names(list), expected);
}

QTEST_GUILESS_MAIN(TestCaseLists)
#include "tst_caselists.moc"
