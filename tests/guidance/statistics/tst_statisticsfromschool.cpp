// A sent case's statistics read from a real school store after three students did different
// things with it, checked against figures worked out by hand.

#include "statistics/userteachingcasestaticview.h"

#include "commondata.h"
#include "schoolfixture.h"

#include <QQuickItem>

using namespace SchoolOps;

namespace {

// A guid that stays null means the bank had no matching question. The test checks for this before
// it uses the result.
struct BankQuestion
{
    QUuid guid;
    int mask = 0;
};

// A question of the demo bank of one type, with its correct options.
BankQuestion bankQuestion(int type)
{
    // The lambda returns false when the query fails or finds no row. In that case `found` keeps
    // its default null guid and zero mask.
    BankQuestion found;
    DataStore::withServer([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // `parent_guid IS NULL` keeps sub-questions out, and `answer_mask > 0` makes sure there is
        // a correct option to answer. `ORDER BY guid` makes every run pick the same question.
        query.prepare("SELECT guid, answer_mask FROM questions WHERE type = ? AND parent_guid IS "
                      "NULL AND answer_mask > 0 ORDER BY guid");
        query.addBindValue(type);
        if (!query.exec() || !query.next())
            return false;
        found.guid = QUuid(query.value(0).toString());
        found.mask = query.value(1).toInt();
        return true;
    });
    return found;
}

} // namespace

class TestStatisticsFromSchool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void threeStudentsByHand();

private:
    std::unique_ptr<SchoolFixture> m_school;
};

void TestStatisticsFromSchool::init()
{
    // When the macro skips the test, `m_school` is never created. This is why cleanup checks it
    // before use.
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
}

void TestStatisticsFromSchool::cleanup()
{
    if (m_school)
        m_school->use();
    // Pending worker jobs are drained before the updaters are freed and the fixture is destroyed.
    DataWorker::instance().drain();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

void TestStatisticsFromSchool::threeStudentsByHand()
{
    const BankQuestion single = bankQuestion(1);
    const BankQuestion multiple = bankQuestion(2);
    QVERIFY(!single.guid.isNull() && !multiple.guid.isNull());
    // Picks a single-choice mask other than the correct one. A correct mask of 1 gives 2, and any
    // other correct mask, such as 4, gives 1.
    const int wrongSingle = single.mask == 1 ? 2 : 1;

    // Teacher 1001 publishes a 100-second case with the two questions to class 701.
    GuidanceData teacher(DemoSchool::kTeacherWang);
    TeachingCaseItemPtr item = newCase(DemoSchool::kTeacherWang, QStringLiteral("统计"));
    item->duration = 100;
    item->resources.append({TeachingCaseResourceKind::Questions, single.guid, 1});
    item->resources.append({TeachingCaseResourceKind::Questions, multiple.guid, 2});
    // `create` and `publish` each return 1 on success, and the test relies on that. The delivery
    // that is read back is the teacher's one sent item for the new case.
    QCOMPARE(create(teacher, item), 1);
    QCOMPARE(publish(teacher, DemoSchool::kTeacherWang, item->guid, {DemoSchool::kClassOne}, 1), 1);
    TeachCaseLocalItemListPtr sent;
    QVERIFY(teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherSent, sent) > 0);
    QCOMPARE(sent->size(), 1);
    // Copied out of the shared list so the views below get a plain value.
    const TeachCaseLocalItem delivery = *sent->first();

    // 2001 watches everything and answers both right; 2002 watches half and gets the choice
    // wrong; 2003 never opens it.
    auto submit = [&](qint32 student, int seconds, const QVector<QuestionAnswerItem> &answers) {
        auto submission = TeachingCaseSubmitItemPtr::create();
        submission->userId = student;
        submission->caseId = delivery.guid;
        submission->playSeconds = seconds;
        submission->coveredSeconds = seconds;
        submission->answers = answers;
        submission->stretches = {{0, seconds * 1000}};
        GuidanceData data(student);
        return answer<TeachingCaseSubmitItem>(data, &GuidanceData::OnGuidanceSubmit,
                                              [&] { data.SubmitGuidance(0, submission); });
    };
    QCOMPARE(submit(2001, 100, {{single.guid, -1, single.mask, {}, 4},
                                {multiple.guid, -1, multiple.mask, {}, 4}}),
             1);
    // 2002 answers only the single-choice question, using the wrong mask, and leaves the
    // multiple-choice question unanswered.
    QCOMPARE(submit(2002, 50, {{single.guid, -1, wrongSingle, {}, 4}}), 1);
    // 2001 sends the teacher a message tied to this case and class. The test waits up to 10 s for
    // the add signal, so the message is stored before the statistics are read.
    CommonData common(2001);
    auto message = UserSendBusinessMessagePtr::create();
    message->businessType = 3;
    message->senderId = 2001;
    message->senderName = QStringLiteral("张小明");
    message->text = QStringLiteral("老师，第二题我懂了");
    message->caseId = delivery.guid;
    message->classId = DemoSchool::kClassOne;
    message->receivers = {DemoSchool::kTeacherWang};
    QSignalSpy sentMessage(&common, &CommonData::OnSendBusinessMessageAdd);
    common.AddSendBusinessMessage(0, message);
    QVERIFY(sentMessage.wait(10000));

    UserTeachingCaseStaticView view;
    view.InitData(DemoSchool::kTeacherWang, delivery);
    QObject *root = view.rootObject();
    QVERIFY(root);
    // Class 701 has three students. 2001 and 2002 submitted (finished 2) and 2003 did not
    // (unfinished 1). 2001 watched all 100 s (fully viewed), 2002 watched 50 s (partly viewed) and
    // 2003 watched nothing (not viewed).
    QCOMPARE(root->property("studentCount").toInt(), 3);
    QCOMPARE(root->property("finishedCount").toInt(), 2);
    QCOMPARE(root->property("unfinishedCount").toInt(), 1);
    QCOMPARE(root->property("fullyViewed").toInt(), 1);
    QCOMPARE(root->property("partlyViewed").toInt(), 1);
    QCOMPARE(root->property("notViewed").toInt(), 1);
    QCOMPARE(root->property("questionCount").toInt(), 2);

    const QVector<CaseTally::QuestionRow> &rows = view.questionRows();
    QCOMPARE(rows.size(), 2);
    // Row 0 is the single-choice question: 2001 right and 2002 wrong, so 2 answered, 1 correct and
    // 1 wrong. Row 1 is the multiple-choice question, answered only by 2001, who got it right.
    QCOMPARE(rows[0].answered, 2);
    QCOMPARE(rows[0].correct, 1);
    QCOMPARE(rows[0].wrong, 1);
    QCOMPARE(rows[1].answered, 1);
    QCOMPARE(rows[1].correct, 1);

    // The strip: two students saw the first half, one the second.
    const QVariantList strip = root->property("watchStrip").toList();
    // One entry per second of the 100-second case. 2002's stretch ends at 50000 ms, so seconds 0
    // to 49 count both students and second 50 onward counts only 2001.
    QCOMPARE(strip.size(), 100);
    QCOMPARE(strip.at(0).toInt(), 2);
    QCOMPARE(strip.at(49).toInt(), 2);
    QCOMPARE(strip.at(50).toInt(), 1);

    QObject *messages = root->findChild<QObject *>(QStringLiteral("messageList"));
    QVERIFY(messages);
    QCOMPARE(messages->property("count").toInt(), 1);
    QObject *viewing = root->findChild<QObject *>(QStringLiteral("viewList"));
    // The viewing list has a row for every class member, including 2003, who never opened the
    // case.
    QCOMPARE(viewing->property("count").toInt(), 3);

    // Another teacher sees nothing of it.
    UserTeachingCaseStaticView other;
    // Li did not send this delivery, so his view counts no students.
    other.InitData(DemoSchool::kTeacherLi, delivery);
    QCOMPARE(other.rootObject()->property("studentCount").toInt(), 0);
}

QTEST_MAIN(TestStatisticsFromSchool)
#include "tst_statisticsfromschool.moc"
