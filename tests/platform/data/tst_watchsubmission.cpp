/*
 * Tests how a student's watch submission, attachment clicks and messages reach the school store,
 * and how the Outbox keeps and resends them while the school cannot be reached. Each test starts
 * from a populated SchoolFixture and cuts the Outbox retry interval to 100 ms. publishToClass
 * gives the delivery guid that kFirstStudent sees. makeSchoolUnreachable points the settings at a
 * server or folder that cannot be opened, until m_school->use() restores the real school. Results
 * arrive through signals, caught by answer, sendMessage or a spy on Outbox::resent, and messagesTo
 * reads stored messages with plain SQL.
 */
#include "commondata.h"
#include "outbox.h"
#include "schoolfixture.h"

using namespace SchoolOps;

namespace {

// Builds a message from a student about a delivery, addressed to kTeacherWang in kClassOne;
// callers may change the text or receivers afterwards, as refusedIsNotKept does.
UserSendBusinessMessagePtr newMessage(qint32 student, const QUuid &delivery, const QString &text)
{
    auto message = UserSendBusinessMessagePtr::create();
    message->businessType = 3;
    message->messageType = 2;
    message->senderId = student;
    message->senderName = QStringLiteral("学生");
    message->text = text;
    message->caseId = delivery;
    message->classId = DemoSchool::kClassOne;
    message->receivers = {DemoSchool::kTeacherWang};
    return message;
}

qint32 sendMessage(CommonData &data, UserSendBusinessMessagePtr message)
{
    // The spy is connected before the call, so an emission made during AddSendBusinessMessage is
    // still recorded.
    QSignalSpy spy(&data, &CommonData::OnSendBusinessMessageAdd);
    data.AddSendBusinessMessage(0, message);
    // Returns -1 only when no signal has come at all. If the signal fired inside the call, wait
    // times out after ten seconds, but the spy is not empty and its result is used.
    if (!spy.wait(10000) && spy.isEmpty())
        return -1;
    // The signal's second argument is the result: 1 when stored, and 0 both when refused and when
    // kept locally.
    return spy.first().at(1).toInt();
}

// Messages the teacher has received about a case, read straight from the school store.
QStringList messagesTo(qint32 teacher, const QUuid &delivery)
{
    QStringList texts;
    // A failed exec makes the lambda return false and leaves texts empty.
    DataStore::withServer([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // The join keeps only messages addressed to this teacher, oldest first by send_time.
        query.prepare("SELECT m.text FROM messages m JOIN message_receivers r ON r.message_guid "
                      "= m.guid WHERE r.user_id = ? AND m.case_guid = ? ORDER BY m.send_time");
        query.addBindValue(teacher);
        query.addBindValue(delivery.toString());
        if (!query.exec())
            return false;
        while (query.next())
            texts.append(query.value(0).toString());
        return true;
    });
    return texts;
}

} // namespace

class TestWatchSubmission : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void submissionCarriesAnswersAndStretches();
    void attachmentClicksAddUp();
    void unreachableSchoolKeepsAndSendsOnce_data();
    void unreachableSchoolKeepsAndSendsOnce();
    void refusedIsNotKept();

private:
    QUuid publishToClass();
    void makeSchoolUnreachable();

    std::unique_ptr<SchoolFixture> m_school;
    // Used only for a folder school: a plain file is made here and the school dir is set beneath
    // it, a path that cannot be a directory.
    QTemporaryDir m_elsewhere;
};

void TestWatchSubmission::init()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    // Retries every 100 ms, so resends land well within the 15-second waits below.
    Outbox::instance().setRetryIntervalMs(100);
}

void TestWatchSubmission::cleanup()
{
    if (m_school)
        m_school->use();
    DataWorker::instance().drain();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

QUuid TestWatchSubmission::publishToClass()
{
    GuidanceData teacher(DemoSchool::kTeacherWang);
    TeachingCaseItemPtr item = newCase(DemoSchool::kTeacherWang, QStringLiteral("有理数"));
    if (create(teacher, item) != 1
        || publish(teacher, DemoSchool::kTeacherWang, item->guid, {DemoSchool::kClassOne}, 1) != 1)
        return QUuid();
    TeachCaseLocalItemListPtr unviewed;
    GuidanceData(DemoSchool::kFirstStudent)
        .GetUserGuidanceList(TeachingCaseListKind::StudentUnviewed, unviewed);
    return unviewed && unviewed->size() == 1 ? unviewed->first()->guid : QUuid();
}

void TestWatchSubmission::makeSchoolUnreachable()
{
    // A school folder that is not there (an unplugged share), or a server that is down.
    if (m_school->onServer()) {
        QString error;
        // An address on port 1 of the local host, where the checkServer call below must fail.
        QVERIFY(SchoolSettings::setSchool("postgresql://guidance@127.0.0.1:1/school", &error));
    } else {
        // A regular file in the temporary dir, so the school path under it cannot be opened as a
        // folder.
        QFile blocker(m_elsewhere.path() + "/not-a-folder");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        SchoolSettings::setSchoolDir(blocker.fileName() + "/school");
    }
    // Both branches must leave checkServer failing; otherwise the keep-and-resend tests would send
    // directly.
    QVERIFY(!DataStore::checkServer(nullptr));
}

void TestWatchSubmission::submissionCarriesAnswersAndStretches()
{
    const QUuid delivery = publishToClass();
    QVERIFY(!delivery.isNull());
    auto item = TeachingCaseSubmitItemPtr::create();
    item->userId = DemoSchool::kFirstStudent;
    item->caseId = delivery;
    item->playSeconds = 26;
    item->coveredSeconds = 20;
    const QUuid question = QUuid::createUuid();
    item->answers = {{question, -1, 4, QStringLiteral("C"), 1}};
    // Three stretches in milliseconds, the last starting and ending at 30000, so it has zero
    // length.
    item->stretches = {{0, 10000}, {5000, 20000}, {30000, 30000}};

    GuidanceData student(DemoSchool::kFirstStudent);
    QCOMPARE(answer<TeachingCaseSubmitItem>(student, &GuidanceData::OnGuidanceSubmit,
                                            [&] { student.SubmitGuidance(0, item); }),
             1);
    // A submission the school accepted at once is not flagged for resending.
    QVERIFY(!item->keptLocally);

    TeachingCaseSubmitItemPtr stored;
    QCOMPARE(GuidanceData(DemoSchool::kTeacherWang)
                 .GetUserSubmission(delivery, DemoSchool::kFirstStudent, stored),
             1);
    QCOMPARE(stored->playSeconds, 26);
    QCOMPARE(stored->coveredSeconds, 20);
    QCOMPARE(stored->answers.size(), 1);
    QCOMPARE(stored->answers.first().questionGuid, question);
    QCOMPARE(stored->answers.first().answerMask, 4);
    QCOMPARE(stored->answers.first().answerText, QStringLiteral("C"));
    // An empty stretch tells the teacher nothing and is left out.
    const QVector<PlayedStretch> expected{{0, 10000}, {5000, 20000}};
    QCOMPARE(stored->stretches, expected);

    // Another student has submitted nothing.
    QCOMPARE(GuidanceData(DemoSchool::kTeacherWang)
                 .GetUserSubmission(delivery, DemoSchool::kFirstStudent + 1, stored),
             0);
    // With a result of 0, the out pointer is left null.
    QVERIFY(stored.isNull());
}

void TestWatchSubmission::attachmentClicksAddUp()
{
    const QUuid delivery = publishToClass();
    QVERIFY(!delivery.isNull());
    const QUuid sheet = QUuid::createUuid();
    const QUuid video = QUuid::createUuid();
    GuidanceData student(DemoSchool::kFirstStudent);
    auto click = [&](qint32 user, const QUuid &file) {
        auto item = AttachmentClickItemPtr::create();
        item->userId = user;
        item->caseId = delivery;
        item->fileGuid = file;
        // Each click waits for OnAttachmentClick and returns its result: 1 stored, 0 refused.
        return answer<AttachmentClickItem>(student, &GuidanceData::OnAttachmentClick,
                                           [&] { student.AddAttachmentClick(0, item); });
    };
    QCOMPARE(click(DemoSchool::kFirstStudent, sheet), 1);
    QCOMPARE(click(DemoSchool::kFirstStudent, sheet), 1);
    QCOMPARE(click(DemoSchool::kFirstStudent, video), 1);
    // A teacher, a student of another class and a file without a guid are refused.
    QCOMPARE(click(DemoSchool::kTeacherWang, sheet), 0);
    QCOMPARE(click(DemoSchool::kFirstStudent + 3, sheet), 0);
    QCOMPARE(click(DemoSchool::kFirstStudent, QUuid()), 0);

    QVector<AttachmentClickRecord> clicks;
    // Two records, one per file and both for kFirstStudent. The two sheet clicks share one record,
    // and the refused clicks add none.
    QCOMPARE(GuidanceData(DemoSchool::kTeacherWang).GetAttachmentClicks(delivery, clicks), 2);
    QHash<QUuid, int> byFile;
    for (const AttachmentClickRecord &record : clicks) {
        QCOMPARE(record.userId, DemoSchool::kFirstStudent);
        QVERIFY(record.lastTime.isValid());
        byFile.insert(record.fileGuid, record.clicks);
    }
    QCOMPARE(byFile.value(sheet), 2);
    QCOMPARE(byFile.value(video), 1);
}

void TestWatchSubmission::unreachableSchoolKeepsAndSendsOnce_data()
{
    QTest::addColumn<QString>("what");
    // The string is both the fetched value and the first argument the Outbox reports in resent.
    QTest::newRow("submission") << "submit";
    QTest::newRow("message") << "message";
}

void TestWatchSubmission::unreachableSchoolKeepsAndSendsOnce()
{
    QFETCH(QString, what);
    const QUuid delivery = publishToClass();
    QVERIFY(!delivery.isNull());
    const qint32 student = DemoSchool::kFirstStudent;
    // The spy exists before anything is kept, so every resend is counted.
    QSignalSpy resent(&Outbox::instance(), &Outbox::resent);

    makeSchoolUnreachable();
    GuidanceData guidance(student);
    CommonData common(student);
    auto submission = TeachingCaseSubmitItemPtr::create();
    submission->userId = student;
    submission->caseId = delivery;
    submission->playSeconds = 12;
    submission->coveredSeconds = 9;
    submission->stretches = {{0, 9000}};
    UserSendBusinessMessagePtr message = newMessage(student, delivery, QStringLiteral("老师好"));
    if (what == "submit") {
        QCOMPARE(answer<TeachingCaseSubmitItem>(guidance, &GuidanceData::OnGuidanceSubmit,
                                                [&] { guidance.SubmitGuidance(0, submission); }),
                 0);
        QVERIFY(submission->keptLocally);
    } else {
        QCOMPARE(sendMessage(common, message), 0);
        QVERIFY(message->keptLocally);
    }
    // Exactly one item is pending for this student, whichever kind was sent, and the Outbox is
    // waiting to retry.
    QCOMPARE(Outbox::pendingCount(student), 1);
    QVERIFY(Outbox::instance().isWaiting());
    // Still down: tries change nothing.
    QTest::qWait(400);
    QCOMPARE(Outbox::pendingCount(student), 1);
    QCOMPARE(resent.count(), 0);

    // The school is back: sent once, and the outbox is empty.
    m_school->use();
    // After use() restores the school, a retry sends the item; resent carries the kind, the
    // student and true for accepted.
    QTRY_COMPARE_WITH_TIMEOUT(resent.count(), 1, 15000);
    QCOMPARE(resent.first().at(0).toString(), what);
    QCOMPARE(resent.first().at(1).toInt(), student);
    QCOMPARE(resent.first().at(2).toBool(), true);
    QCOMPARE(Outbox::pendingCount(student), 0);
    // isWaiting may clear only after resent is emitted, so it is polled.
    QTRY_VERIFY(!Outbox::instance().isWaiting());

    if (what == "submit") {
        TeachingCaseSubmitItemPtr stored;
        QCOMPARE(guidance.GetUserSubmission(delivery, student, stored), 1);
        QCOMPARE(stored->playSeconds, 12);
        QCOMPARE(stored->stretches, submission->stretches);
        TeachCaseLocalItemListPtr viewed;
        // The resent submission also moves the case into the student's viewed list.
        QCOMPARE(guidance.GetUserGuidanceList(TeachingCaseListKind::StudentViewed, viewed), 1);
    } else {
        QCOMPARE(messagesTo(DemoSchool::kTeacherWang, delivery), QStringList{"老师好"});
    }
    // Once only.
    QTest::qWait(400);
    QCOMPARE(resent.count(), 1);
}

void TestWatchSubmission::refusedIsNotKept()
{
    const QUuid delivery = publishToClass();
    QVERIFY(!delivery.isNull());
    // The school is up and says no: nothing to send again.
    CommonData common(DemoSchool::kFirstStudent);
    // A text of spaces only is refused by a reachable school and is not kept.
    UserSendBusinessMessagePtr empty = newMessage(DemoSchool::kFirstStudent, delivery, "  ");
    QCOMPARE(sendMessage(common, empty), 0);
    QVERIFY(!empty->keptLocally);
    GuidanceData teacher(DemoSchool::kTeacherWang);
    auto notMine = TeachingCaseSubmitItemPtr::create();
    // A submission whose user is the teacher is refused as well.
    notMine->userId = DemoSchool::kTeacherWang;
    notMine->caseId = delivery;
    QCOMPARE(answer<TeachingCaseSubmitItem>(teacher, &GuidanceData::OnGuidanceSubmit,
                                            [&] { teacher.SubmitGuidance(0, notMine); }),
             0);
    QVERIFY(!notMine->keptLocally);
    // After the refusals, nothing is pending for any user.
    QCOMPARE(Outbox::pendingCount(), 0);

    // Kept while down, then refused when back (the case was withdrawn meanwhile): dropped, not
    // sent for ever.
    makeSchoolUnreachable();
    UserSendBusinessMessagePtr orphan = newMessage(DemoSchool::kFirstStudent, delivery, "在吗");
    // With receiver 99999, the school refuses the kept message once it is back, and resent reports
    // false.
    orphan->receivers = {99999};
    QCOMPARE(sendMessage(common, orphan), 0);
    QVERIFY(orphan->keptLocally);
    QSignalSpy resent(&Outbox::instance(), &Outbox::resent);
    m_school->use();
    // ignoreMessage both hides the expected warning and fails the test if that warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused a kept"));
    QTRY_COMPARE_WITH_TIMEOUT(resent.count(), 1, 15000);
    QCOMPARE(resent.first().at(2).toBool(), false);
    // The refused item is dropped instead of being left for another retry.
    QCOMPARE(Outbox::pendingCount(), 0);
}

QTEST_GUILESS_MAIN(TestWatchSubmission)
#include "tst_watchsubmission.moc"
