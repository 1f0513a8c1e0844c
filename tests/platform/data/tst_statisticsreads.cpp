// What the teacher's statistics read of a sent case, on a real school store.

#include "commondata.h"
#include "schoolfixture.h"

using namespace SchoolOps;

class TestStatisticsReads : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void classWithSubmissions();
    void onlyTheSenderReads();
    void studentsOwnAnswers();

private:
    // Creates and publishes a case as kTeacherWang to kClassOne, then returns the guid of the
    // single unviewed item kFirstStudent sees; the other reads take this as the delivery id. Any
    // failure, or a count other than one, gives a null QUuid.
    QUuid publishToClass();
    // Submits as the given student with playSeconds five more than coveredSeconds and returns the
    // result carried by OnGuidanceSubmit; for 95 covered seconds the teacher later reads 95 viewed
    // and 100 spent.
    qint32 submit(qint32 student, const QUuid &delivery, int coveredSeconds,
                  const QVector<QuestionAnswerItem> &answers);

    std::unique_ptr<SchoolFixture> m_school;
    // Made once when the test object is built, so every slot submits answers to the same question
    // guid.
    QUuid m_question = QUuid::createUuid();
};

void TestStatisticsReads::init()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
}

void TestStatisticsReads::cleanup()
{
    // use() points the settings back at this fixture's school before queued DataWorker work is
    // drained and the fixture is released.
    if (m_school)
        m_school->use();
    DataWorker::instance().drain();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

QUuid TestStatisticsReads::publishToClass()
{
    GuidanceData teacher(DemoSchool::kTeacherWang);
    TeachingCaseItemPtr item = newCase(DemoSchool::kTeacherWang, QStringLiteral("一元一次方程"));
    if (create(teacher, item) != 1
        || publish(teacher, DemoSchool::kTeacherWang, item->guid, {DemoSchool::kClassOne}, 1) != 1)
        return QUuid();
    TeachCaseLocalItemListPtr unviewed;
    GuidanceData(DemoSchool::kFirstStudent)
        .GetUserGuidanceList(TeachingCaseListKind::StudentUnviewed, unviewed);
    return unviewed && unviewed->size() == 1 ? unviewed->first()->guid : QUuid();
}

qint32 TestStatisticsReads::submit(qint32 student, const QUuid &delivery, int coveredSeconds,
                                   const QVector<QuestionAnswerItem> &answers)
{
    auto item = TeachingCaseSubmitItemPtr::create();
    item->userId = student;
    item->caseId = delivery;
    item->playSeconds = coveredSeconds + 5;
    item->coveredSeconds = coveredSeconds;
    item->answers = answers;
    // Stretches are in milliseconds: 95 covered seconds give one stretch from 0 to 95000.
    item->stretches = {{0, coveredSeconds * 1000}};
    GuidanceData data(student);
    return answer<TeachingCaseSubmitItem>(data, &GuidanceData::OnGuidanceSubmit,
                                          [&] { data.SubmitGuidance(0, item); });
}

void TestStatisticsReads::classWithSubmissions()
{
    const QUuid delivery = publishToClass();
    QVERIFY(!delivery.isNull());
    // Two of the three students submit. The first gives subIndex -1 and mask 1, and kFirstStudent
    // + 2 gives subIndex 1. That leaves the middle student as the non-submitter checked below.
    QCOMPARE(submit(DemoSchool::kFirstStudent, delivery, 95, {{m_question, -1, 1, {}, 4}}), 1);
    QCOMPARE(submit(DemoSchool::kFirstStudent + 2, delivery, 40, {{m_question, 1, 0, "x", 4}}), 1);

    GuidanceData teacher(DemoSchool::kTeacherWang);
    QVector<TeachingCaseUserDataInfo> students;
    // The class's three students, teachers of the class left out, in user-id order.
    QCOMPARE(teacher.GetUserSendTeachingCaseData(delivery, students), 3);
    QCOMPARE(students[0].userId, DemoSchool::kFirstStudent);
    QCOMPARE(students[0].number, 1);
    QCOMPARE(students[0].secondsViewed, 95);
    // secondsSpent is the submitted playSeconds: 95 + 5 = 100.
    QCOMPARE(students[0].secondsSpent, 100);
    QVERIFY(students[0].finishTime.isValid());
    QCOMPARE(students[0].answers.size(), 1);
    QCOMPARE(students[0].answers[0].answerMask, 1);
    QCOMPARE(students[0].answers[0].subIndex, -1);
    QCOMPARE(students[0].stretches.size(), 1);
    QVERIFY(!students[1].finishTime.isValid()); // never submitted
    QCOMPARE(students[1].secondsViewed, 0);
    QVERIFY(students[1].answers.isEmpty());
    // students[2] is kFirstStudent + 2, whose only answer had subIndex 1.
    QCOMPARE(students[2].answers[0].subIndex, 1);
    QVERIFY(!students[1].name.isEmpty());

    // A message from a student to the teacher about this delivery.
    CommonData common(DemoSchool::kFirstStudent);
    auto message = UserSendBusinessMessagePtr::create();
    message->businessType = 3;
    message->senderId = DemoSchool::kFirstStudent;
    message->senderName = students[0].name;
    message->text = QStringLiteral("第二题不太懂");
    message->caseId = delivery;
    message->classId = DemoSchool::kClassOne;
    message->receivers = {DemoSchool::kTeacherWang};
    QSignalSpy sent(&common, &CommonData::OnSendBusinessMessageAdd);
    common.AddSendBusinessMessage(0, message);
    // The send completes asynchronously; the test waits up to ten seconds for
    // OnSendBusinessMessageAdd before the teacher reads.
    QVERIFY(sent.wait(10000));
    QVector<CaseMessageInfo> messages;
    QCOMPARE(teacher.GetCaseMessages(delivery, messages), 1);
    QCOMPARE(messages[0].text, message->text);
    QCOMPARE(messages[0].senderId, DemoSchool::kFirstStudent);
    // kTeacherLi did not send the delivery and reads zero messages rather than a negative code.
    QCOMPARE(GuidanceData(DemoSchool::kTeacherLi).GetCaseMessages(delivery, messages), 0);
}

void TestStatisticsReads::onlyTheSenderReads()
{
    const QUuid delivery = publishToClass();
    QVERIFY(!delivery.isNull());
    QVector<TeachingCaseUserDataInfo> students;
    // A teacher other than the sender gets -2, and the output vector stays empty.
    QCOMPARE(GuidanceData(DemoSchool::kTeacherLi).GetUserSendTeachingCaseData(delivery, students),
             -2);
    QVERIFY(students.isEmpty());
    // A student asking for the class statistics gets the same -2.
    QCOMPARE(GuidanceData(DemoSchool::kFirstStudent).GetUserSendTeachingCaseData(delivery, students),
             -2);
    QVector<AttachmentClickRecord> files;
    QCOMPARE(GuidanceData(DemoSchool::kTeacherLi).GetUserAttachFileInfo(delivery, files), -2);
    // An unknown delivery guid also gives -2, even for the sender.
    QCOMPARE(GuidanceData(DemoSchool::kTeacherWang)
                 .GetUserSendTeachingCaseData(QUuid::createUuid(), students),
             -2);
}

void TestStatisticsReads::studentsOwnAnswers()
{
    const QUuid delivery = publishToClass();
    QVERIFY(!delivery.isNull());
    QVector<QuestionAnswerItem> answers;
    // Before any submission, the student's own answer read returns 0 rows.
    QCOMPARE(GuidanceData(DemoSchool::kFirstStudent).GetUserGuidanceQuestionData(delivery, answers),
             0);
    QCOMPARE(submit(DemoSchool::kFirstStudent, delivery, 10, {{m_question, -1, 6, {}, 4}}), 1);
    QCOMPARE(GuidanceData(DemoSchool::kFirstStudent).GetUserGuidanceQuestionData(delivery, answers),
             1);
    // The submitted mask 6 comes back unchanged.
    QCOMPARE(answers[0].answerMask, 6);
    // Another student's answers are his own.
    QCOMPARE(GuidanceData(DemoSchool::kFirstStudent + 1)
                 .GetUserGuidanceQuestionData(delivery, answers),
             0);
}

QTEST_GUILESS_MAIN(TestStatisticsReads)
#include "tst_statisticsreads.moc"
