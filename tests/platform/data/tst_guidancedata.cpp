/*
 * Runs the teaching-case operations of GuidanceData, CommonData and the case updaters against a
 * newly populated school in every test. Teacher 1001 makes cases with the newCase, create, publish
 * and submit helpers, and students and other teachers then read their own lists or updater
 * signals. The checks follow a case from creation through publishing to a class, delivery to that
 * class's students, submission into the viewed list, and renaming, moving and removal. Refused
 * operations must return 0 and leave nothing half-done. init builds a new SchoolFixture and
 * cleanup frees the updater instances before dropping it, so each test starts from its own school.
 */
#include "commondata.h"
#include "schoolfixture.h"

#include <QtTest>

using namespace SchoolOps;

// The case operations against a real school store: what a teacher creates and publishes reaches
// the students of the class, and what fails says so.
class TestGuidanceData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void publishedCaseReachesStudent();
    void lookUpWithTheRecordsOwnGuid_data();
    void lookUpWithTheRecordsOwnGuid();
    void caseNamesAreStoredAsText_data();
    void caseNamesAreStoredAsText();
    void refusedOperationsReportZero_data();
    void refusedOperationsReportZero();
    void renameMoveRemove_data();
    void renameMoveRemove();
    void removalReachesUpdater();
    void caseDataUpdaters();
    void localCases();

private:
    QUuid chapter(const QString &name);

    // Made and populated in init, released in cleanup after the updaters.
    std::unique_ptr<SchoolFixture> m_school;
};

void TestGuidanceData::init()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
}

void TestGuidanceData::cleanup()
{
    // Frees the updater instances the test obtained before the fixture holding their school is
    // released.
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

QUuid TestGuidanceData::chapter(const QString &name)
{
    ChapterInfosPtr chapters;
    // Looks in grade "07", subject code "SX", as user 1001 sees it, matching the name exactly;
    // returns a null guid when no chapter matches.
    CommonData(1001).GetChapterList("07", "SX", QUuid(), chapters);
    for (const ChapterInfo &info : *chapters) {
        if (info.name == name)
            return info.guid;
    }
    return QUuid();
}

void TestGuidanceData::publishedCaseReachesStudent()
{
    GuidanceData teacher(1001);
    const QUuid folder = chapter(QStringLiteral("1.1 正数和负数"));
    QVERIFY(!folder.isNull());
    TeachingCaseItemPtr item = newCase(1001, QStringLiteral("正数和负数导学"), folder);
    const QUuid question(QStringLiteral("{5f1d7a3c-0000-4000-8000-000000000001}"));
    // One extra question resource; the delivered row later lists it after a Lesson resource, two
    // in all.
    item->resources.append({TeachingCaseResourceKind::Questions, question, 1});
    QCOMPARE(create(teacher, item), 1);

    UserReceiveGuidanceUpdater *updater = UserReceiveGuidanceUpdater::UpdaterInstance(2001);
    UserReceiveGuidanceUpdater *otherClass = UserReceiveGuidanceUpdater::UpdaterInstance(2004);
    QSignalSpy spy(updater, &UserReceiveGuidanceUpdater::OnUpdateFinished);
    QSignalSpy otherSpy(otherClass, &UserReceiveGuidanceUpdater::OnUpdateFinished);
    // Published to kClassOne only, so the updater of user 2004, in another class, must answer with
    // no records.
    QCOMPARE(publish(teacher, 1001, item->guid, {DemoSchool::kClassOne}, 1), 1);

    // Both updates carry request id 7, which the finished signal echoes as its first argument;
    // QTRY waits for the asynchronous answers.
    updater->Update(7);
    otherClass->Update(7);
    QTRY_COMPARE(spy.count(), 1);
    QTRY_COMPARE(otherSpy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), 7);
    const auto records = spy.first().at(1).value<QVector<SyncReceiveTeachingCaseInfo>>();
    QCOMPARE(records.size(), 1);
    const SyncReceiveTeachingCaseInfo record = records.first();
    QCOMPARE(record.caseGuid, item->guid);
    QCOMPARE(record.classId, DemoSchool::kClassOne);
    // A new delivery sits in the unviewed list: not gone from it, but gone from the viewed one.
    QVERIFY(!record.goneFrom(TeachingCaseListKind::StudentUnviewed));
    QVERIFY(record.goneFrom(TeachingCaseListKind::StudentViewed));
    // The other class got nothing.
    QVERIFY(otherSpy.first().at(1).value<QVector<SyncReceiveTeachingCaseInfo>>().isEmpty());

    GuidanceData student(2001);
    TeachCaseLocalItemListPtr fetched;
    // Fetched by the delivery's own guid and class id, not by the case guid.
    QCOMPARE(student.GetUserGuidancebyGuidPara(
                 TeachingCaseListKind::StudentUnviewed, {{record.guid, record.classId}}, fetched),
             1);
    const TeachCaseLocalItemPtr row = fetched->first();
    QCOMPARE(row->guid, record.guid);
    QCOMPARE(row->caseGuid, item->guid);
    QCOMPARE(row->name, item->name);
    QCOMPARE(row->className, QStringLiteral("七年级（1）班"));
    QCOMPARE(row->readMode, 1);
    QCOMPARE(row->duration, 95);
    QCOMPARE(row->folderGuid, folder);
    QCOMPARE(row->subjectCode, QStringLiteral("SX"));
    QCOMPARE(row->subjectText, QStringLiteral("数学"));
    QCOMPARE(row->gradeText, QStringLiteral("七年级"));
    QCOMPARE(row->sendUserId, 1001);
    QCOMPARE(row->doneFlag, 0);
    QVERIFY(row->sendTime.isValid());
    QCOMPARE(row->resources.size(), 2);
    QCOMPARE(row->resources.at(0).kind, TeachingCaseResourceKind::Lesson);
    QCOMPARE(row->resources.at(1).guid, question);

    TeachCaseLocalItemListPtr unviewed;
    QCOMPARE(student.GetUserGuidanceList(TeachingCaseListKind::StudentUnviewed, unviewed), 1);
    QCOMPARE(unviewed->first()->guid, record.guid);

    // Submitting moves it to the viewed list.
    spy.clear();
    // Submitting turns the record to viewed: the next update shows it gone from unviewed, the list
    // counts swap to 0 and 1, doneFlag becomes 1 and a view time is set.
    QCOMPARE(submit(student, 2001, record.guid), 1);
    updater->Update(3);
    QTRY_COMPARE(spy.count(), 1);
    const auto after = spy.first().at(1).value<QVector<SyncReceiveTeachingCaseInfo>>();
    QCOMPARE(after.size(), 1);
    QVERIFY(after.first().viewed);
    QVERIFY(after.first().goneFrom(TeachingCaseListKind::StudentUnviewed));
    TeachCaseLocalItemListPtr viewed;
    QCOMPARE(student.GetUserGuidanceList(TeachingCaseListKind::StudentUnviewed, unviewed), 0);
    QCOMPARE(student.GetUserGuidanceList(TeachingCaseListKind::StudentViewed, viewed), 1);
    QCOMPARE(viewed->first()->doneFlag, 1);
    QVERIFY(viewed->first()->viewTime.isValid());
}

void TestGuidanceData::lookUpWithTheRecordsOwnGuid_data()
{
    QTest::addColumn<bool>("byCaseGuid");
    QTest::newRow("the record's guid") << false;
    QTest::newRow("the record's case guid") << true;
}

void TestGuidanceData::lookUpWithTheRecordsOwnGuid()
{
    // A caller refreshes a record by passing one of its own fields as the guid to look up, with
    // the record as the answer; the record is its only owner, so the look-up must not read the
    // guid after letting the record go.
    QFETCH(bool, byCaseGuid);
    GuidanceData teacher(1001);
    TeachingCaseItemPtr item = newCase(1001, QStringLiteral("再次查询"));
    QCOMPARE(create(teacher, item), 1);
    QCOMPARE(publish(teacher, 1001, item->guid, {DemoSchool::kClassOne}), 1);
    TeachCaseLocalItemPtr record =
        received(2001, item->guid, TeachingCaseListKind::StudentUnviewed);
    QVERIFY(record);
    const QUuid deliveryGuid = record->guid;

    GuidanceData student(2001);
    // key is a reference into the record that GetUserGuidancebyGuid fills through its last
    // argument, so both rows pass a key that aliases the answer.
    const QUuid &key = byCaseGuid ? record->caseGuid : record->guid;
    QCOMPARE(
        student.GetUserGuidancebyGuid(2001, key, TeachingCaseListKind::StudentUnviewed, record), 1);
    QVERIFY(record);
    // Whichever field was the key, the same delivery comes back.
    QCOMPARE(record->guid, deliveryGuid);
    QCOMPARE(record->caseGuid, item->guid);
}

void TestGuidanceData::caseNamesAreStoredAsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quotes") << QStringLiteral("老师's \"第一课\"");
    QTest::newRow("sql text") << QStringLiteral("x'); DROP TABLE cases; --");
    QTest::newRow("percent and underscore") << QStringLiteral("100% _完成_");
}

void TestGuidanceData::caseNamesAreStoredAsText()
{
    QFETCH(QString, name);
    GuidanceData teacher(1001);
    // Quotes, SQL text and LIKE wildcards must come back unchanged in the teacher's own list and
    // in the student's delivery.
    TeachingCaseItemPtr item = newCase(1001, name);
    QCOMPARE(create(teacher, item), 1);
    QCOMPARE(publish(teacher, 1001, item->guid, {DemoSchool::kClassTwo}), 1);
    TeachCaseLocalItemListPtr own;
    QCOMPARE(teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, own), 1);
    QCOMPARE(own->first()->name, name);
    const TeachCaseLocalItemPtr received =
        SchoolOps::received(2004, item->guid, TeachingCaseListKind::StudentUnviewed);
    QVERIFY(received);
    QCOMPARE(received->name, name);
}

void TestGuidanceData::refusedOperationsReportZero_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("a student creates a case") << "student-create";
    QTest::newRow("an empty name") << "empty-name";
    QTest::newRow("the same case twice") << "duplicate";
    QTest::newRow("publish to no class") << "no-class";
    QTest::newRow("publish to an unknown class") << "unknown-class";
    QTest::newRow("publish another teacher's case") << "foreign-case";
    QTest::newRow("submit a case of another class") << "other-class-submit";
    QTest::newRow("no item at all") << "null";
}

void TestGuidanceData::refusedOperationsReportZero()
{
    QFETCH(QString, operation);
    GuidanceData teacher(1001);
    TeachingCaseItemPtr existing = newCase(1001, QStringLiteral("已有"));
    // Every row starts with one created case, so the checks at the end expect exactly one own
    // case.
    QCOMPARE(create(teacher, existing), 1);

    // Starts at -1, so a row that never sets it fails the comparison with 0.
    qint32 result = -1;
    if (operation == "student-create") {
        GuidanceData student(2001);
        result = create(student, newCase(2001, QStringLiteral("学生的")));
    } else if (operation == "empty-name") {
        result = create(teacher, newCase(1001, QStringLiteral("  ")));
    } else if (operation == "duplicate") {
        result = create(teacher, existing);
    } else if (operation == "no-class") {
        result = publish(teacher, 1001, existing->guid, {});
    } else if (operation == "unknown-class") {
        // One unknown class among known ones must refuse the whole publish; the empty sent list
        // below shows nothing reached kClassOne either.
        result = publish(teacher, 1001, existing->guid, {DemoSchool::kClassOne, 999});
    } else if (operation == "foreign-case") {
        GuidanceData other(1002);
        result = publish(other, 1002, existing->guid, {DemoSchool::kClassOne});
    } else if (operation == "other-class-submit") {
        // This row really publishes, so one sent case is expected at the end; only the submit by
        // user 2004 is to be refused.
        QCOMPARE(publish(teacher, 1001, existing->guid, {DemoSchool::kClassOne}), 1);
        const TeachCaseLocalItemPtr delivery =
            received(2001, existing->guid, TeachingCaseListKind::StudentUnviewed);
        QVERIFY(delivery);
        GuidanceData outsider(2004);
        result = submit(outsider, 2004, delivery->guid);
    } else if (operation == "null") {
        QSharedPointer<TeachingCasePublishItem> reported(new TeachingCasePublishItem);
        // A null item must answer 0 and be reported as null; reported starts non-null so that the
        // check below can tell.
        result = answer<TeachingCasePublishItem>(
            teacher,
            &GuidanceData::OnGuidancePublish,
            [&] { teacher.PublishGuidance(5, TeachingCasePublishItemPtr()); },
            &reported);
        QVERIFY(reported.isNull());
    }
    QCOMPARE(result, 0);

    // Nothing half-done is left behind: one own case, and no delivery unless the test made one.
    TeachCaseLocalItemListPtr own;
    QCOMPARE(teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherUnpublished, own), 1);
    TeachCaseLocalItemListPtr sent;
    teacher.GetUserGuidanceList(TeachingCaseListKind::TeacherSent, sent);
    // Only the row that published leaves a sent case.
    QCOMPARE(sent->size(), operation == "other-class-submit" ? 1 : 0);
    TeachCaseLocalItemListPtr viewed;
    GuidanceData(2004).GetUserGuidanceList(TeachingCaseListKind::StudentViewed, viewed);
    // User 2004 has viewed nothing, so no refused submit got through.
    QVERIFY(viewed->isEmpty());
}

void TestGuidanceData::renameMoveRemove_data()
{
    QTest::addColumn<int>("operateKind");
    QTest::addColumn<int>("actor");
    QTest::addColumn<int>("listKind");
    QTest::addColumn<int>("onlooker"); // whose list must not change
    QTest::addColumn<int>("onlookerKind");
    // Each row gives the kind of record, the user acting on it, the list it sits in, and an
    // onlooker whose list must not change; in the sent row the onlooker reads a student list.
    QTest::newRow("teacher's own case") << int(TeachingCaseOperateKind::Own) << 1001
                                        << int(TeachingCaseListKind::TeacherUnpublished) << 1002
                                        << int(TeachingCaseListKind::TeacherUnpublished);
    QTest::newRow("a student's received case") << int(TeachingCaseOperateKind::Received) << 2001
                                               << int(TeachingCaseListKind::StudentUnviewed) << 2002
                                               << int(TeachingCaseListKind::StudentUnviewed);
    QTest::newRow("a teacher's sent case")
        << int(TeachingCaseOperateKind::Sent) << 1001 << int(TeachingCaseListKind::TeacherSent)
        << 2003 << int(TeachingCaseListKind::StudentUnviewed);
}

void TestGuidanceData::renameMoveRemove()
{
    QFETCH(int, operateKind);
    QFETCH(int, actor);
    QFETCH(int, listKind);
    QFETCH(int, onlooker);
    QFETCH(int, onlookerKind);
    GuidanceData teacher(1001);
    TeachingCaseItemPtr item = newCase(1001, QStringLiteral("原名"));
    QCOMPARE(create(teacher, item), 1);
    QCOMPARE(publish(teacher, 1001, item->guid, {DemoSchool::kClassOne}), 1);
    // The onlooker sees the case too (a second teacher sees nothing of it either way).
    auto onlookerNames = [&] {
        TeachCaseLocalItemListPtr list;
        GuidanceData(onlooker).GetUserGuidanceList(onlookerKind, list);
        return names(list);
    };
    const QStringList onlookerBefore = onlookerNames();

    GuidanceData data(actor);
    TeachCaseLocalItemPtr record;
    // Found by the case guid; later look-ups use the record's own guid.
    QCOMPARE(data.GetUserGuidancebyGuid(actor, item->guid, listKind, record), 1);

    auto rename = TeachingCaseRenameItemPtr::create();
    rename->userId = actor;
    rename->caseGuid = record->guid;
    rename->name = QStringLiteral("新名");
    rename->kind = operateKind;
    QCOMPARE(answer<TeachingCaseRenameItem>(
                 data, &GuidanceData::OnGuidanceRename, [&] { data.RenameGuidance(0, rename); }),
             1);
    // A move goes into one of the actor's folders; a folder that is not there is refused.
    auto move = TeachingCaseOperateItemPtr::create();
    move->userId = actor;
    move->caseGuids = {record->guid};
    // A new random guid is none of the actor's folders, so this first move must be refused.
    move->folderGuid = QUuid::createUuid();
    move->kind = operateKind;
    QCOMPARE(answer<TeachingCaseOperateItem>(
                 data, &GuidanceData::OnGuidanceMove, [&] { data.MoveGuidance(0, move); }),
             0);
    CommonData common(actor);
    auto made = FolderSubmitInfoPtr::create();
    made->guid = QUuid::createUuid();
    made->name = QStringLiteral("收纳");
    made->listKind = listKind;
    made->userId = actor;
    QSignalSpy folderMade(&common, &CommonData::OnFolderCreate);
    common.CreateFolder(0, made);
    // The folder is made through CommonData, which answers on OnFolderCreate; its second argument
    // must be 1 before the move is tried again.
    QVERIFY(folderMade.wait(10000));
    QCOMPARE(folderMade.first().at(1).toInt(), 1);
    const QUuid folder = made->guid;
    move->folderGuid = folder;
    QCOMPARE(answer<TeachingCaseOperateItem>(
                 data, &GuidanceData::OnGuidanceMove, [&] { data.MoveGuidance(0, move); }),
             1);
    // Looked up again by the record's guid: the rename and the move both show, and the onlooker's
    // names stay as they were.
    QCOMPARE(data.GetUserGuidancebyGuid(actor, record->guid, listKind, record), 1);
    QCOMPARE(record->name, QStringLiteral("新名"));
    QCOMPARE(record->folderGuid, folder);
    QCOMPARE(onlookerNames(), onlookerBefore);

    // Someone else may not touch the record.
    GuidanceData stranger(2004);
    // The same rename item, now from user 2004, must be refused.
    rename->userId = 2004;
    QCOMPARE(answer<TeachingCaseRenameItem>(stranger,
                                            &GuidanceData::OnGuidanceRename,
                                            [&] { stranger.RenameGuidance(0, rename); }),
             0);

    auto remove = TeachingCaseOperateItemPtr::create();
    remove->userId = actor;
    remove->caseGuids = {record->guid};
    remove->kind = operateKind;
    QCOMPARE(answer<TeachingCaseOperateItem>(
                 data, &GuidanceData::OnGuidanceReMove, [&] { data.ReMoveGuidance(0, remove); }),
             1);
    // After removal the record is no longer found in the actor's list.
    QCOMPARE(data.GetUserGuidancebyGuid(actor, record->guid, listKind, record), 0);
    QCOMPARE(onlookerNames(), onlookerBefore);
}

void TestGuidanceData::removalReachesUpdater()
{
    GuidanceData teacher(1001);
    TeachingCaseItemPtr kept = newCase(1001, QStringLiteral("保留"));
    TeachingCaseItemPtr gone = newCase(1001, QStringLiteral("删除"));
    // The spy is attached before any case exists, so the first update below is its first signal.
    UserGuidanceUpdater *updater = UserGuidanceUpdater::UpdaterInstance(1001);
    QSignalSpy spy(updater, &UserGuidanceUpdater::OnUpdateFinished);
    QCOMPARE(create(teacher, kept), 1);
    QCOMPARE(create(teacher, gone), 1);
    auto remove = TeachingCaseOperateItemPtr::create();
    remove->userId = 1001;
    remove->caseGuids = {gone->guid};
    QCOMPARE(answer<TeachingCaseOperateItem>(teacher,
                                             &GuidanceData::OnGuidanceReMove,
                                             [&] { teacher.ReMoveGuidance(0, remove); }),
             1);
    // One update reports both created cases; only the removed one is flagged removed and gone from
    // the unpublished list.
    updater->Update(0);
    QTRY_COMPARE(spy.count(), 1);
    const auto records = spy.first().at(1).value<QVector<SyncUserTeachingCaseInfo>>();
    QCOMPARE(records.size(), 2);
    for (const SyncUserTeachingCaseInfo &record : records) {
        QCOMPARE(record.removed, record.guid == gone->guid);
        QCOMPARE(record.goneFrom(TeachingCaseListKind::TeacherUnpublished), record.removed);
    }
    // Nothing new: a requested look still answers, with nothing; a scheduled one stays quiet.
    updater->Update(1);
    QTRY_COMPARE(spy.count(), 2);
    QVERIFY(spy.last().at(1).value<QVector<SyncUserTeachingCaseInfo>>().isEmpty());
    updater->Poll();
    // Poll with nothing new must emit nothing; the 300 ms wait gives it time to have emitted if it
    // were going to.
    QTest::qWait(300);
    QCOMPARE(spy.count(), 2);
}

void TestGuidanceData::caseDataUpdaters()
{
    GuidanceData teacher(1001);
    TeachingCaseItemPtr item = newCase(1001, QStringLiteral("统计"));
    QCOMPARE(create(teacher, item), 1);
    QCOMPARE(publish(teacher, 1001, item->guid, {DemoSchool::kClassTwo}), 1);

    UserSendGuidanceDataUpdater *send = UserSendGuidanceDataUpdater::UpdaterInstance(1001);
    QSignalSpy finished(send, &UserSendGuidanceDataUpdater::OnUpdateFinished);
    QSignalSpy failed(send, &UserSendGuidanceDataUpdater::OnUpdateError);
    // Request 4 for the published case answers with the case guid and the class it went to; an
    // unknown guid under request 5 answers through OnUpdateError with that request id.
    send->Update(4, 0, item->guid);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(1).toUuid(), item->guid);
    QCOMPARE(finished.first().at(2).toInt(), DemoSchool::kClassTwo);
    send->Update(5, 0, QUuid::createUuid());
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toInt(), 5);

    UserReceiveGuidanceDataUpdater *receive = UserReceiveGuidanceDataUpdater::UpdaterInstance(2001);
    QSignalSpy notMine(receive, &UserReceiveGuidanceDataUpdater::OnUpdateError);
    // Student 2001 got kClassOne deliveries earlier, but this case went to kClassTwo, so asking
    // for its data is an error.
    receive->Update(6, item->guid);
    QTRY_COMPARE(notMine.count(), 1);
}

void TestGuidanceData::localCases()
{
    GuidanceData data(1001);
    auto item = TeachCaseLocalItemPtr::create();
    // guid and caseGuid are the same new uuid; the name holds a quote, which must survive storage.
    item->guid = item->caseGuid = QUuid::createUuid();
    item->name = QStringLiteral("本地'案例");
    item->folderGuid = QUuid::createUuid();
    item->createTime = QDateTime::currentDateTime();
    item->gradeCode = QStringLiteral("07");
    item->gradeText = QStringLiteral("七年级");
    item->remark = QStringLiteral("备注");
    item->resources.append({item->guid, TeachingCaseResourceKind::Lesson, 0, QString(), QUuid()});
    QCOMPARE(data.UpdateLocalGuidance(item), 1);
    // A null item must not count as saved: 0 or below.
    QVERIFY(data.UpdateLocalGuidance(TeachCaseLocalItemPtr()) <= 0);

    TeachCaseLocalItemListPtr list;
    QCOMPARE(data.GetUserLocalGuidanceList(list), 1);
    QCOMPARE(list->first()->name, item->name);
    QCOMPARE(list->first()->folderGuid, item->folderGuid);
    QCOMPARE(list->first()->remark, item->remark);
    QVERIFY(list->first()->localTime.isValid());
    QCOMPARE(list->first()->resources.size(), 1);
    QCOMPARE(list->first()->resources.first().guid, item->guid);
    // Another user's local list is theirs alone.
    GuidanceData other(1002);
    // User 1002 sees none of 1001's local cases and cannot rename them.
    QCOMPARE(other.GetUserLocalGuidanceList(list), 0);

    QCOMPARE(data.RenameUserLocalGuidance(item->guid, QStringLiteral("改名")), 1);
    QCOMPARE(other.RenameUserLocalGuidance(item->guid, QStringLiteral("别人改")), 0);
    QCOMPARE(data.GetUserLocalGuidanceList(list), 1);
    QCOMPARE(list->first()->name, QStringLiteral("改名"));
    // Saving again replaces, it does not duplicate.
    QCOMPARE(data.UpdateLocalGuidance(item), 1);
    QCOMPARE(data.GetUserLocalGuidanceList(list), 1);
    QCOMPARE(data.DeleteLocalGuidance(item->guid), 1);
    QCOMPARE(data.DeleteLocalGuidance(item->guid), 0);
    QCOMPARE(data.GetUserLocalGuidanceList(list), 0);
}

QTEST_GUILESS_MAIN(TestGuidanceData)
#include "tst_guidancedata.moc"
