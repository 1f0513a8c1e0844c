/*
 * Tests CommonData's look-ups, folders, per-user browsing positions and messages, and the
 * DataUpdateManager schedule that drives per-user updaters. Each slot gets a fresh populated
 * school from init, and cleanup frees the updaters before dropping that school. Most CommonData
 * calls answer later through signals that echo the request id as argument 0 and carry the result
 * as argument 1. QSignalSpy with QTRY_COMPARE waits for those answers, while the folder,
 * view-history and list calls return their counts directly.
 */
#include "commondata.h"
#include "datastore.h"
#include "dataupdatemanager.h"
#include "schoolfixture.h"

#include <QSqlQuery>
#include <QtTest>

// The shared data look-ups, folders, browsing positions and the update manager's schedule.
class TestCommonData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsAnswerBySignal();
    void booksAndChapters_data();
    void booksAndChapters();
    void folders();
    void systemFolderIsMadeOnce();
    void viewHistory();
    void updateManagerRunsItems();
    void messages_data();
    void messages();

private:
    std::unique_ptr<SchoolFixture> m_school;
};

void TestCommonData::init()
{
    // On a PostgreSQL run with no server every slot skips here, before any school is made.
    SKIP_WITHOUT_SCHOOL_SERVER();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
}

void TestCommonData::cleanup()
{
    // Updaters are obtained per user through UpdaterInstance. They are freed before the school
    // goes so that none outlive the slot that used them.
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

void TestCommonData::loadsAnswerBySignal()
{
    CommonData data(2001);
    QSignalSpy subjects(&data, &CommonData::OnSubjectsLoad);
    QSignalSpy grades(&data, &CommonData::OnGradeInfoListGet);
    QSignalSpy states(&data, &CommonData::OnStateInfoListGet);
    QSignalSpy dates(&data, &CommonData::OnQueryDateListGet);
    // Each call's first argument is a request id that comes back as signal argument 0: 3 for
    // subjects and 16 for states, as checked below.
    data.LoadSubjects(3);
    data.LoadGradeInfoList(4);
    data.LoadStateInfoList(16);
    data.LoadQueryDateTimeList(17);
    // Answers come later, never inside the call.
    QCOMPARE(states.count(), 0);
    QTRY_COMPARE(subjects.count(), 1);
    QTRY_COMPARE(grades.count(), 1);
    QTRY_COMPARE(states.count(), 1);
    QTRY_COMPARE(dates.count(), 1);
    QCOMPARE(subjects.first().at(0).toInt(), 3);
    const SubjectInfos subjectList = subjects.first().at(1).value<SubjectInfos>();
    QVERIFY(subjectList);
    QCOMPARE(subjectList->first(), CodeNamePair("YW", "语文"));
    QCOMPARE(subjectList->size(), 4);
    const GradeInfos gradeList = grades.first().at(1).value<GradeInfos>();
    QCOMPARE(gradeList->first(), CodeNamePair("07", "七年级"));
    QCOMPARE(states.first().at(0).toInt(), 16);
    const StateInfos stateList = states.first().at(1).value<StateInfos>();
    // The states answer is a map keyed 0 to 2, and the query dates are keyed 0 to 5.
    QCOMPARE(stateList->keys(), QList<qint32>({0, 1, 2}));
    const QueryDateTimeInfos dateList = dates.first().at(1).value<QueryDateTimeInfos>();
    QCOMPARE(dateList->keys(), QList<qint32>({0, 1, 2, 3, 4, 5}));
}

void TestCommonData::booksAndChapters_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("books");
    QTest::addColumn<int>("chapters");
    // An empty subject selects every subject of the grade. Grade 07 then has two books of 6
    // chapters each, giving the 12 of the second row.
    QTest::newRow("math") << "07"
                          << "SX" << QStringList{"数学 七年级上册"} << 6;
    QTest::newRow("every subject of the grade")
        << "07"
        << "" << QStringList{"数学 七年级上册", "语文 七年级上册"} << 12;
    QTest::newRow("a grade without books") << "09"
                                           << "SX" << QStringList{} << 0;
}

void TestCommonData::booksAndChapters()
{
    QFETCH(QString, grade);
    QFETCH(QString, subject);
    QFETCH(QStringList, books);
    QFETCH(int, chapters);
    CommonData data(1001);
    BookResourceInfosPtr bookList;
    QCOMPARE(data.GetBookList(grade, subject, bookList), books.size());
    QStringList names;
    for (const BookResourceInfo &book : *bookList) {
        names.append(book.name);
        // Page images exist for pages 1 through pageCount and not past it, so pageImagePath counts
        // pages from 1.
        QVERIFY(QFileInfo(book.pageImagePath(1)).isFile());
        QVERIFY(QFileInfo(book.pageImagePath(book.pageCount)).isFile());
        QVERIFY(!QFileInfo(book.pageImagePath(book.pageCount + 1)).exists());
    }
    QCOMPARE(names, books);
    ChapterInfosPtr chapterList;
    // A null book guid asks for the chapters of every matching book.
    QCOMPARE(data.GetChapterList(grade, subject, QUuid(), chapterList), chapters);
    // A tree: every parent comes before its children and belongs to the same book.
    QHash<QUuid, ChapterInfo> seen;
    // Walking in list order, each chapter's parent must already have been seen, must be in the
    // same book and must be exactly one level higher. This only holds if the list puts parents
    // before their children.
    for (const ChapterInfo &chapter : *chapterList) {
        if (!chapter.parentGuid.isNull()) {
            QVERIFY(seen.contains(chapter.parentGuid));
            QCOMPARE(seen.value(chapter.parentGuid).bookGuid, chapter.bookGuid);
            QCOMPARE(chapter.level, seen.value(chapter.parentGuid).level + 1);
        }
        seen.insert(chapter.guid, chapter);
    }
    // This runs only for rows that have books. The first book on its own must have 6 chapters, all
    // belonging to it.
    if (!bookList->isEmpty()) {
        QCOMPARE(data.GetChapterList(grade, subject, bookList->first().guid, chapterList), 6);
        for (const ChapterInfo &chapter : *chapterList)
            QCOMPARE(chapter.bookGuid, bookList->first().guid);
    }
}

void TestCommonData::folders()
{
    CommonData data(1001);
    // The spy on user 1001's folder updater is read at the end to check which folder changes were
    // reported.
    FolderUpdater *updater = FolderUpdater::UpdaterInstance(1001);
    QSignalSpy updates(updater, &FolderUpdater::OnUpdateFinished);
    QSignalSpy created(&data, &CommonData::OnFolderCreate);
    QSignalSpy renamed(&data, &CommonData::OnFolderReName);

    auto parent = FolderSubmitInfoPtr::create();
    parent->guid = QUuid::createUuid();
    parent->name = QStringLiteral("单元复习");
    parent->type = FolderType::User;
    parent->listKind = TeachingCaseListKind::TeacherUnpublished;
    parent->userId = 1001;
    data.CreateFolder(1, parent);
    QTRY_COMPARE(created.count(), 1);
    QCOMPARE(created.first().at(1).toInt(), 1);
    auto child = FolderSubmitInfoPtr::create(*parent);
    child->guid = QUuid::createUuid();
    // The quote and SQL comment in the name must be stored as given; the folder list compares it
    // back later.
    child->name = QStringLiteral("第一节'); --");
    child->parentGuid = parent->guid;
    data.CreateFolder(2, child);
    QTRY_COMPARE(created.count(), 2);
    QCOMPARE(created.last().at(1).toInt(), 1);
    // A parent that is not one of the user's folders is refused.
    auto orphan = FolderSubmitInfoPtr::create(*child);
    orphan->guid = QUuid::createUuid();
    orphan->parentGuid = QUuid::createUuid();
    data.CreateFolder(3, orphan);
    QTRY_COMPARE(created.count(), 3);
    QCOMPARE(created.last().at(1).toInt(), 0);
    QCOMPARE(created.last().at(2).value<FolderSubmitInfoPtr>(), orphan);

    data.ReNameFolder(4, 1001, parent->guid, QStringLiteral("期中复习"));
    QTRY_COMPARE(renamed.count(), 1);
    QCOMPARE(renamed.first().at(1).toInt(), 1);
    // User 1002 may not rename 1001's folder, so the answer is 0 and the name stays 期中复习.
    data.ReNameFolder(5, 1002, parent->guid, QStringLiteral("别人的"));
    QTRY_COMPARE(renamed.count(), 2);
    QCOMPARE(renamed.last().at(1).toInt(), 0);

    FolderInfosPtr folders;
    // The count of 3 is the system folder, the parent and the child; the refused orphan is not
    // stored. User 1002 gets a single folder, so none of 1001's show up there.
    QCOMPARE(data.GetFolderList(TeachingCaseListKind::TeacherUnpublished, folders), 3);
    // The system folder, then the parent, then its child.
    QVERIFY(folders->at(0).isSystem());
    QCOMPARE(folders->at(1).name, QStringLiteral("期中复习"));
    QCOMPARE(folders->at(2).name, child->name);
    QCOMPARE(folders->at(2).parentGuid, parent->guid);
    QCOMPARE(CommonData(1002).GetFolderList(TeachingCaseListKind::TeacherUnpublished, folders), 1);

    // The folder updater heard of each change, the refused one excepted.
    auto reported = [&updates] {
        QSet<QUuid> guids;
        for (const QList<QVariant> &signal : qAsConst(updates)) {
            const auto page = signal.at(1).value<SyncUserFolderPageInfoPtr>();
            for (const SyncFolderInfo &folder : page->folders)
                guids.insert(folder.guid);
        }
        return guids;
    };
    QTRY_VERIFY(reported().contains(parent->guid) && reported().contains(child->guid));
    QVERIFY(!reported().contains(orphan->guid));
}

void TestCommonData::systemFolderIsMadeOnce()
{
    CommonData data(2001);
    FolderInfoPtr first;
    FolderInfoPtr second;
    // The second call must find the folder the first call made rather than make another, and the
    // list then holds only that one folder.
    QCOMPARE(data.GetDeaultSystemFolder(TeachingCaseListKind::StudentViewed, first), 1);
    QCOMPARE(data.GetDeaultSystemFolder(TeachingCaseListKind::StudentViewed, second), 1);
    QCOMPARE(first->guid, second->guid);
    QVERIFY(first->isSystem());
    FolderInfosPtr folders;
    QCOMPARE(data.GetFolderList(TeachingCaseListKind::StudentViewed, folders), 1);
}

void TestCommonData::viewHistory()
{
    CommonData data(1001);
    QString grade = "unchanged";
    QString subject = "unchanged";
    // With no saved position, the call returns 0 and leaves both outputs unchanged.
    QCOMPARE(data.GetUserViewHistory(15, grade, subject), 0);
    QCOMPARE(grade, QStringLiteral("unchanged"));
    QCOMPARE(data.UpdateUserViewHistory(15, "07", "SX"), 1);
    // A position saved for kind 17 must not overwrite the one saved for kind 15.
    QCOMPARE(data.UpdateUserViewHistory(17, "08", "YW"), 1);
    QCOMPARE(data.GetUserViewHistory(15, grade, subject), 1);
    QCOMPARE(grade + subject, QStringLiteral("07SX"));

    const QUuid book = QUuid::createUuid();
    const QUuid folder = QUuid::createUuid();
    QUuid readBook;
    QUuid readFolder;
    QCOMPARE(data.UpdateUserViewBook(15, "07", "SX", book), 1);
    QCOMPARE(data.GetUserViewBook(15, "07", "SX", readBook), 1);
    QCOMPARE(readBook, book);
    // The position is kept per grade and subject, so 07/YW has no book.
    QCOMPARE(data.GetUserViewBook(15, "07", "YW", readBook), 0);
    QCOMPARE(data.UpdateUserViewFolder(15, "07", "SX", book, folder), 1);
    QCOMPARE(data.GetUserViewFolder(15, "07", "SX", book, readFolder), 1);
    QCOMPARE(readFolder, folder);
    // Positions are per user.
    QCOMPARE(CommonData(1002).GetUserViewHistory(15, grade, subject), 0);
}

void TestCommonData::updateManagerRunsItems()
{
    // Instance returns one manager per user, as the second call checks.
    DataUpdateManager *manager = DataUpdateManager::Instance(1001);
    QCOMPARE(DataUpdateManager::Instance(1001), manager);
    // A 100 ms interval makes the scheduled run happen well within QTRY_COMPARE's wait.
    manager->setIntervalMs(100);
    UserGuidanceUpdater *updater = UserGuidanceUpdater::UpdaterInstance(1001);
    QSignalSpy spy(updater, &UserGuidanceUpdater::OnUpdateFinished);
    manager->AddDataUpdateItem(updater);
    // Adding the same updater twice leaves a single item.
    manager->AddDataUpdateItem(updater);
    QCOMPARE(manager->items().size(), 1);

    // The schedule reports a change by itself.
    GuidanceData teacher(1001);
    QCOMPARE(SchoolOps::create(teacher, SchoolOps::newCase(1001, QStringLiteral("定时"))), 1);
    QTRY_COMPARE(spy.count(), 1);
    // Argument 1 of the answer carries the changed cases: one, the case just created.
    QCOMPARE(spy.first().at(1).value<QVector<SyncUserTeachingCaseInfo>>().size(), 1);
    // And answers at once when asked.
    manager->UpdateNow();
    QTRY_COMPARE(spy.count(), 2);

    // A released updater drops out of the manager.
    UserGuidanceUpdater::ReleaseInstance(1001);
    QVERIFY(manager->items().isEmpty());
    // The interval is set back because the manager is obtained again by Instance and may still
    // exist in later slots.
    manager->setIntervalMs(DataUpdateManager::kDefaultIntervalMs);
}

void TestCommonData::messages_data()
{
    QTest::addColumn<int>("sender");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("receivers");
    QTest::addColumn<int>("result");
    // Result 1 means the message and its receiver were stored. Result 0 means the message was
    // refused and nothing was stored, as the end of messages() checks.
    QTest::newRow("a student to the teacher")
        << 2001 << "老师，第二题没听懂。" << QList<int>{1001} << 1;
    // The SQL-like text must be stored verbatim as ordinary text.
    QTest::newRow("quotes and SQL text")
        << 2001 << "'); DELETE FROM messages; --" << QList<int>{1001} << 1;
    // Text made only of spaces counts as no text.
    QTest::newRow("no text") << 2001 << "  " << QList<int>{1001} << 0;
    QTest::newRow("nobody to read it") << 2001 << "你好" << QList<int>{} << 0;
    // A single unknown receiver refuses the whole message, including the part meant for 1001.
    QTest::newRow("an unknown receiver") << 2001 << "你好" << QList<int>{1001, 999} << 0;
    QTest::newRow("an unknown sender") << 999 << "你好" << QList<int>{1001} << 0;
}

void TestCommonData::messages()
{
    QFETCH(int, sender);
    QFETCH(QString, text);
    QFETCH(QList<int>, receivers);
    QFETCH(int, result);
    CommonData data(sender);
    QSignalSpy spy(&data, &CommonData::OnSendBusinessMessageAdd);
    auto message = UserSendBusinessMessagePtr::create();
    message->businessType = 3;
    message->messageType = 2;
    message->senderId = sender;
    message->senderName = QStringLiteral("张小明");
    message->text = text;
    message->caseId = QUuid::createUuid();
    message->classId = DemoSchool::kClassOne;
    for (int receiver : receivers)
        message->receivers.insert(receiver);
    data.AddSendBusinessMessage(9, message);
    // The answer comes asynchronously and can take up to 10 s.
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.first().at(0).toInt(), 9);
    QCOMPARE(spy.first().at(1).toInt(), result);
    QCOMPARE(spy.first().at(2).value<UserSendBusinessMessagePtr>(), message);

    // Reads the school store directly, behind CommonData. Expecting at most this row's message
    // relies on init giving every row a new school.
    QSqlQuery query(DataStore::server());
    QVERIFY(query.exec("SELECT m.text, r.user_id FROM messages m JOIN message_receivers r ON "
                       "r.message_guid = m.guid"));
    QStringList stored;
    while (query.next())
        stored.append(query.value(0).toString() + "@" + query.value(1).toString());
    QCOMPARE(stored, result ? QStringList{text + "@1001"} : QStringList{});
}

QTEST_GUILESS_MAIN(TestCommonData)
#include "tst_commondata.moc"
