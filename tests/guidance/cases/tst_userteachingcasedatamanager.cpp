/*
 * Checks how UserTeachingCaseDataManager narrows a user's shared case list for one window. Accepts
 * tests one record against the window's kind and against its grade, subject, class, time and
 * search filters. Init emits the filter groups answered by CommonData together with the saved
 * position, and each change of grade, subject, folder or filter emits a fresh list through
 * TeachingCaseItemListGet. Updates from the shared UserTeachingCaseDataSource pass the same
 * filters before they reach the window. Every test runs on a newly populated store with the
 * teacher signed in, and cleanup frees the sources and updaters.
 */
#include "cases/userteachingcasedatamanager.h"
#include "commondata.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "schoolfixture.h"

#include <QtTest>

using namespace SchoolOps;

// Lets TeachCaseLocalItem be a QTest data column and travel in a QVariant.
Q_DECLARE_METATYPE(TeachCaseLocalItem)

// A window's view of the shared list: which records pass the filters, what the navigation panels
// and filter groups hold, and how a position is kept per user and kind.
class TestUserTeachingCaseDataManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void accepts_data();
    void accepts();
    void nullIsNeverAccepted();
    void filterGroupsAreTakenOnce();
    void classGroupOfTheSentList();
    void unchangedFiltersDoNotQueryAgain();
    void subjectsChooseTheList_data();
    void subjectsChooseTheList();
    void positionIsKeptPerUserAndKind();
    void hiddenUpdatesNeverReachTheWindow();

private:
    // Rebuilt in every init and dropped in cleanup, so each test sees only the cases it creates
    // itself.
    std::unique_ptr<SchoolFixture> m_school;
};

void TestUserTeachingCaseDataManager::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    registerHostModules();
}

void TestUserTeachingCaseDataManager::init()
{
    // Sources left from an earlier test are freed before the store is rebuilt, so none of them
    // keeps a list from the old store.
    UserTeachingCaseDataSource::FreeAllInstances();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));
}

void TestUserTeachingCaseDataManager::cleanup()
{
    UserTeachingCaseDataSource::FreeAllInstances();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

namespace {

// Every time row is measured from this fixed instant, passed in through setCurrentTime, not from
// the clock.
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0));

// A record that passes every default filter: grade 07, subject SX, class 701, edited one day
// before kNow. doneFlag chooses its state, and each call gives a fresh guid.
TeachCaseLocalItem record(int doneFlag = 0)
{
    TeachCaseLocalItem item;
    item.guid = item.caseGuid = QUuid::createUuid();
    item.name = QStringLiteral("Algebra 代数");
    item.classId = 701;
    item.gradeCode = QStringLiteral("07");
    item.subjectCode = QStringLiteral("SX");
    item.doneFlag = doneFlag;
    item.editTime = kNow.addDays(-1);
    return item;
}

// The same record with only its edit time moved, for the time rows.
TeachCaseLocalItem edited(const QDateTime &time)
{
    TeachCaseLocalItem item = record();
    item.editTime = time;
    return item;
}

} // namespace

void TestUserTeachingCaseDataManager::accepts_data()
{
    QTest::addColumn<int>("kind");
    // "grade|subject|class|time|search"; empty parts leave the default
    QTest::addColumn<QStringList>("position");
    QTest::addColumn<TeachCaseLocalItem>("item");
    QTest::addColumn<bool>("accepted");
    // No filter at all: empty grade, subject ALL, class 0, time 0 and no search, so only the kind
    // and doneFlag decide.
    const QStringList none{"", "ALL", "0", "0", ""};
    // Kind 15 takes both states. Kinds 16 and 17 take only doneFlag 0, and kinds 18 and 19 only
    // doneFlag 1.
    QTest::newRow("15 shows a published case") << 15 << none << record(1) << true;
    QTest::newRow("15 shows an unpublished case") << 15 << none << record(0) << true;
    QTest::newRow("16 hides a viewed case") << 16 << none << record(1) << false;
    QTest::newRow("16 shows an unviewed case") << 16 << none << record(0) << true;
    QTest::newRow("17 hides a done delivery") << 17 << none << record(1) << false;
    QTest::newRow("18 hides an unviewed case") << 18 << none << record(0) << false;
    QTest::newRow("18 shows a viewed case") << 18 << none << record(1) << true;
    QTest::newRow("19 hides an unfinished delivery") << 19 << none << record(0) << false;
    QTest::newRow("19 shows a finished delivery") << 19 << none << record(1) << true;

    // A set grade must equal the record's; an empty one applies no filter.
    QTest::newRow("grade of another case")
        << 15 << QStringList{"08", "ALL", "0", "0", ""} << record() << false;
    QTest::newRow("grade of the case")
        << 15 << QStringList{"07", "ALL", "0", "0", ""} << record() << true;
    // ALL, USER and LOCAL are not subject codes and leave the subject unchecked; any other code
    // must match the record's.
    QTest::newRow("ALL skips the subject")
        << 15 << QStringList{"", "ALL", "0", "0", ""} << record() << true;
    QTest::newRow("USER skips the subject")
        << 15 << QStringList{"", "USER", "0", "0", ""} << record() << true;
    QTest::newRow("LOCAL skips the subject")
        << 15 << QStringList{"", "LOCAL", "0", "0", ""} << record() << true;
    QTest::newRow("another subject")
        << 15 << QStringList{"", "YW", "0", "0", ""} << record() << false;
    QTest::newRow("the case's subject")
        << 15 << QStringList{"", "SX", "0", "0", ""} << record() << true;
    // Class 0 means every class; any other value must equal the record's classId.
    QTest::newRow("class 0 is every class")
        << 17 << QStringList{"", "ALL", "0", "0", ""} << record() << true;
    QTest::newRow("another class")
        << 17 << QStringList{"", "ALL", "702", "0", ""} << record() << false;
    QTest::newRow("the case's class")
        << 17 << QStringList{"", "ALL", "701", "0", ""} << record() << true;
    // The search text matches anywhere in the name, and case matters: "algebra" misses "Algebra".
    QTest::newRow("search inside the name")
        << 15 << QStringList{"", "ALL", "0", "0", "代数"} << record() << true;
    QTest::newRow("search is case-sensitive")
        << 15 << QStringList{"", "ALL", "0", "0", "algebra"} << record() << false;

    // Code 1 keeps records at most three days old, counted to the second: exactly three days is
    // kept, and one second more is dropped.
    const QStringList last3Days{"", "ALL", "0", "1", ""};
    QTest::newRow("3 days: exactly 3 days old is kept")
        << 15 << last3Days << edited(kNow.addDays(-3)) << true;
    QTest::newRow("3 days: a second older is dropped")
        << 15 << last3Days << edited(kNow.addDays(-3).addSecs(-1)) << false;
    QTest::newRow("a week: 6 days old")
        << 15 << QStringList{"", "ALL", "0", "2", ""} << edited(kNow.addDays(-6)) << true;
    // The month is a calendar month back from kNow, so one month and one second falls outside.
    QTest::newRow("a month: a calendar month and a second")
        << 15 << QStringList{"", "ALL", "0", "3", ""} << edited(kNow.addMonths(-1).addSecs(-1))
        << false;
    QTest::newRow("3 months: 80 days old")
        << 15 << QStringList{"", "ALL", "0", "4", ""} << edited(kNow.addDays(-80)) << true;
    // Code 5 looks the other way: a record is kept only when it is at least three calendar months
    // old, exactly three included.
    const QStringList older{"", "ALL", "0", "5", ""};
    QTest::newRow("older than 3 months: exactly 3 months old is kept")
        << 15 << older << edited(kNow.addMonths(-3)) << true;
    QTest::newRow("older than 3 months: a second newer is dropped")
        << 15 << older << edited(kNow.addMonths(-3).addSecs(1)) << false;
    QTest::newRow("older than 3 months: a year old")
        << 15 << older << edited(kNow.addYears(-1)) << true;
    // A code outside 1 to 5 sets no limit, so even a record five years old passes.
    QTest::newRow("unknown time code: no restriction")
        << 15 << QStringList{"", "ALL", "0", "9", ""} << edited(kNow.addYears(-5)) << true;
}

void TestUserTeachingCaseDataManager::accepts()
{
    QFETCH(int, kind);
    QFETCH(QStringList, position);
    QFETCH(TeachCaseLocalItem, item);
    QFETCH(bool, accepted);
    QObject window;
    // Built on a plain QObject parent; Accepts needs no widget.
    UserTeachingCaseDataManager manager(&window, 1001, kind);
    manager.setCurrentTime(kNow);
    manager.SetGrade(position[0]);
    manager.SetSubject(position[1]);
    manager.SetFilter(QLatin1String(TeachingCaseFilter::kClassGroup), position[2]);
    manager.SetFilter(QLatin1String(TeachingCaseFilter::kTimeGroup), position[3]);
    manager.SetSearchText(position[4]);
    QCOMPARE(manager.Accepts(TeachCaseLocalItemPtr::create(item)), accepted);
}

void TestUserTeachingCaseDataManager::nullIsNeverAccepted()
{
    UserTeachingCaseDataManager manager(nullptr, 1001, 15);
    // An empty pointer is rejected even with no filter set.
    QVERIFY(!manager.Accepts({}));
}

void TestUserTeachingCaseDataManager::filterGroupsAreTakenOnce()
{
    UserTeachingCaseDataManager manager(nullptr, 1001, 15);
    QSignalSpy filters(&manager, &UserTeachingCaseDataManager::FilterInit);
    manager.Init();
    // The group lists arrive as CommonData answers, hence the retrying compare. Kind 15 gets a
    // time group and a state group, each starting at code "0".
    QTRY_COMPARE(filters.size(), 2);
    QMap<QUuid, QVector<FilterItem>> groups;
    for (const QList<QVariant> &call : qAsConst(filters)) {
        QCOMPARE(call.at(1).toString(), QStringLiteral("0"));
        groups.insert(call.at(0).toUuid(), call.at(2).value<QVector<FilterItem>>());
    }
    const QVector<FilterItem> time = groups.value(QUuid(TeachingCaseFilter::kTimeGroup));
    // Six time entries, the last one coded 5.
    QCOMPARE(time.size(), 6);
    QCOMPARE(time.at(5).code, QStringLiteral("5"));
    QCOMPARE(time.at(5).name, QStringLiteral("三个月以前"));
    QCOMPARE(groups.value(QUuid(TeachingCaseFilter::kStateGroup)).size(), 3);

    // A second answer, and answers to another kind's window, are not taken.
    CommonData *common = CommonData::Instance(1001);
    // Repeated answers for kind 15, after its groups were taken, change nothing.
    emit common->OnQueryDateListGet(15, CommonData::queryDateTimeInfos());
    emit common->OnStateInfoListGet(15, CommonData::stateInfos());
    UserTeachingCaseDataManager sent(nullptr, 1001, 17);
    QSignalSpy sentFilters(&sent, &UserTeachingCaseDataManager::FilterInit);
    // The kind 17 manager ignores an answer for kind 15 and an empty answer for its own kind; only
    // a filled list for kind 17 reaches it.
    emit common->OnQueryDateListGet(15, CommonData::queryDateTimeInfos());
    emit common->OnQueryDateListGet(17, StateInfos());
    QCOMPARE(filters.size(), 2);
    QVERIFY(sentFilters.isEmpty());
    emit common->OnQueryDateListGet(17, CommonData::queryDateTimeInfos());
    QCOMPARE(sentFilters.size(), 1);
}

void TestUserTeachingCaseDataManager::classGroupOfTheSentList()
{
    // Kind 17 gets the class group first, opening with the "0" entry and then class one; kind 15
    // gets no class group at all.
    UserTeachingCaseDataManager manager(nullptr, 1001, 17);
    QSignalSpy filters(&manager, &UserTeachingCaseDataManager::FilterInit);
    manager.Init();
    QVERIFY(!filters.isEmpty());
    QCOMPARE(filters.first().at(0).toUuid(), QUuid(TeachingCaseFilter::kClassGroup));
    const auto items = filters.first().at(2).value<QVector<FilterItem>>();
    QVERIFY(items.size() > 1);
    QCOMPARE(items.first().code, QStringLiteral("0"));
    QCOMPARE(items.first().name, QStringLiteral("全部"));
    QCOMPARE(items.at(1).code, QString::number(DemoSchool::kClassOne));

    UserTeachingCaseDataManager own(nullptr, 1001, 15);
    QSignalSpy ownFilters(&own, &UserTeachingCaseDataManager::FilterInit);
    own.Init();
    for (const QList<QVariant> &call : qAsConst(ownFilters))
        QVERIFY(call.at(0).toUuid() != QUuid(TeachingCaseFilter::kClassGroup));
}

void TestUserTeachingCaseDataManager::unchangedFiltersDoNotQueryAgain()
{
    UserTeachingCaseDataManager manager(nullptr, 1001, 17);
    manager.Init();
    QSignalSpy lists(&manager, &UserTeachingCaseDataManager::TeachingCaseItemListGet);
    // Setting time and class to the "0" they already hold emits no list.
    manager.SetFilter(QLatin1String(TeachingCaseFilter::kTimeGroup), QStringLiteral("0"));
    manager.SetFilter(QLatin1String(TeachingCaseFilter::kClassGroup), QStringLiteral("0"));
    QCOMPARE(lists.size(), 0);
    // Each real change emits one list, two here.
    manager.SetFilter(QLatin1String(TeachingCaseFilter::kTimeGroup), QStringLiteral("2"));
    manager.SetFilter(QLatin1String(TeachingCaseFilter::kClassGroup), QStringLiteral("701"));
    QCOMPARE(lists.size(), 2);
    // The state filter is the window's; the same result comes again for it to narrow.
    manager.SetFilter(QLatin1String(TeachingCaseFilter::kStateGroup), QStringLiteral("2"));
    manager.SetFilter(QLatin1String(TeachingCaseFilter::kStateGroup), QStringLiteral("2"));
    // Two lists come from the changes above and two from the state filter, which emits again even
    // when set to the same value.
    QCOMPARE(lists.size(), 4);
    QCOMPARE(manager.classId(), 701);
    QCOMPARE(manager.timeCode(), 2);
}

void TestUserTeachingCaseDataManager::subjectsChooseTheList_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("openFolder");
    QTest::addColumn<QStringList>("expected");
    // Expected names are newest first, the reverse of the order in which the four cloud cases are
    // created below.
    QTest::newRow("ALL: every cloud case")
        << "ALL" << false << QStringList{"文件夹下层", "文件夹里", "课本里", "没归档"};
    // The local store holds only the one local record, which is never listed with the cloud cases.
    QTest::newRow("LOCAL: the local store") << "LOCAL" << false << QStringList{"只在本机"};
    QTest::newRow("USER without a folder: every cloud case")
        << "USER" << false << QStringList{"文件夹下层", "文件夹里", "课本里", "没归档"};
    // The open folder's cases and those in its child folder, but not the chapter's case or the
    // unfiled one.
    QTest::newRow("USER in a folder: it and what is below")
        << "USER" << true << QStringList{"文件夹下层", "文件夹里"};
    // With a textbook subject, the open set is the first chapter and its children, which hold only
    // the chapter case.
    QTest::newRow("a textbook subject in its first chapter: the chapter's cases")
        << "SX" << true << QStringList{"课本里"};
}

void TestUserTeachingCaseDataManager::subjectsChooseTheList()
{
    QFETCH(QString, subject);
    QFETCH(bool, openFolder);
    QFETCH(QStringList, expected);

    CommonData *common = CommonData::Instance(1001);
    BookResourceInfosPtr books;
    // The populated store must offer a book for grade 07 and subject SX with at least one chapter;
    // the first chapter is used.
    QVERIFY(common->GetBookList(QStringLiteral("07"), QStringLiteral("SX"), books) > 0);
    ChapterInfosPtr chapters;
    QVERIFY(common->GetChapterList(
                QStringLiteral("07"), QStringLiteral("SX"), books->first().guid, chapters)
            > 0);
    const QUuid chapter = chapters->first().guid;

    // Creates a kind 15 folder for user 1001 and waits up to ten seconds for its answer; the guid
    // is returned whether or not the store took it.
    auto folder = [&](const QString &name, const QUuid &parent) {
        auto info = FolderSubmitInfoPtr::create();
        info->guid = QUuid::createUuid();
        info->name = name;
        info->parentGuid = parent;
        info->listKind = 15;
        info->userId = 1001;
        QSignalSpy spy(common, &CommonData::OnFolderCreate);
        common->CreateFolder(0, info);
        spy.wait(10000);
        return info->guid;
    };
    const QUuid top = folder(QStringLiteral("我的"), QUuid());
    const QUuid below = folder(QStringLiteral("里面"), top);
    GuidanceData data(1001);
    // Created in this order with a pause between each, so edit times rise: unfiled, in the
    // chapter, in the top folder, in the child folder.
    for (const auto &entry : {qMakePair(QStringLiteral("没归档"), QUuid()),
                              qMakePair(QStringLiteral("课本里"), chapter),
                              qMakePair(QStringLiteral("文件夹里"), top),
                              qMakePair(QStringLiteral("文件夹下层"), below)}) {
        QCOMPARE(create(data, newCase(1001, entry.first, entry.second)), 1);
        QTest::qWait(3);
    }
    // Only the grade is set on the local record.
    auto local = TeachCaseLocalItemPtr::create();
    local->guid = local->caseGuid = QUuid::createUuid();
    local->name = QStringLiteral("只在本机");
    local->gradeCode = QStringLiteral("07");
    QCOMPARE(data.UpdateLocalGuidance(local), 1);

    UserTeachingCaseDataManager manager(nullptr, 1001, 15);
    manager.Init();
    // Connected after Init, so only lists from the changes below are seen; the last one reflects
    // the final selection.
    QSignalSpy lists(&manager, &UserTeachingCaseDataManager::TeachingCaseItemListGet);
    manager.SetGrade(QStringLiteral("07"));
    manager.SetSubject(subject);
    // SetFolder gets the open item and every item beneath it: top together with below, or the
    // chapter together with the chapters whose parent it is.
    if (openFolder) {
        const QUuid open = subject == QLatin1String("USER") ? top : chapter;
        QSet<QUuid> set{open};
        if (open == top)
            set.insert(below);
        else
            for (const ChapterInfo &info : qAsConst(*chapters))
                if (info.parentGuid == chapter)
                    set.insert(info.guid);
        manager.SetFolder(open, set);
    }
    QVERIFY(!lists.isEmpty());
    QCOMPARE(names(lists.last().first().value<TeachCaseLocalItemListPtr>()), expected);
}

void TestUserTeachingCaseDataManager::positionIsKeptPerUserAndKind()
{
    QUuid book;
    {
        // The first manager lives in its own scope and is destroyed before the second is built, so
        // what the second restores is what was kept for user 1001 and kind 15.
        UserTeachingCaseDataManager manager(nullptr, 1001, 15);
        manager.Init();
        QCOMPARE(manager.subjectCode(), QStringLiteral("ALL"));
        // Once the subject is set, the book list arrives with its first book named as the selected
        // one in the second argument.
        QSignalSpy books(&manager, &UserTeachingCaseDataManager::BookListGet);
        manager.SetGrade(QStringLiteral("07"));
        manager.SetSubject(QStringLiteral("SX"));
        QVERIFY(!books.isEmpty());
        const auto list = books.last().at(0).value<BookResourceInfosPtr>();
        QVERIFY(!list->isEmpty());
        book = list->first().guid;
        QCOMPARE(books.last().at(1).toUuid(), book);
    }
    UserTeachingCaseDataManager again(nullptr, 1001, 15);
    QSignalSpy grades(&again, &UserTeachingCaseDataManager::GradeInfoListGet);
    QSignalSpy subjects(&again, &UserTeachingCaseDataManager::SubjectListGet);
    QSignalSpy chapters(&again, &UserTeachingCaseDataManager::ChaptersLoad);
    again.Init();
    // The restored grade and subject come back as the selected code in each list signal, and the
    // chapters of the kept book are loaded.
    QCOMPARE(grades.first().at(1).toString(), QStringLiteral("07"));
    QCOMPARE(subjects.first().at(1).toString(), QStringLiteral("SX"));
    QVERIFY(!grades.first().at(0).value<CodeNameList>().isEmpty());
    QVERIFY(!chapters.isEmpty());
    QCOMPARE(again.bookGuid(), book);

    // Another kind starts afresh.
    UserTeachingCaseDataManager sent(nullptr, 1001, 17);
    sent.Init();
    QCOMPARE(sent.subjectCode(), QStringLiteral("ALL"));
    QCOMPARE(sent.gradeCode(), QString());
}

void TestUserTeachingCaseDataManager::hiddenUpdatesNeverReachTheWindow()
{
    UserTeachingCaseDataManager manager(nullptr, 1001, 15);
    manager.Init();
    // The search leaves out the record named "Algebra 代数" and lets "数学一" through.
    manager.SetSearchText(QStringLiteral("数学"));
    QSignalSpy updates(&manager, &UserTeachingCaseDataManager::TeachingCaseItemUpdate);
    auto source = manager.dataSource();
    auto hidden = TeachCaseLocalItemPtr::create(record());
    auto shown = TeachCaseLocalItemPtr::create(record());
    shown->name = QStringLiteral("数学一");
    // Emitting on the source directly reaches the manager the way an updater's change would.
    emit source->TeachingCaseItemUpdate(true, hidden);
    emit source->TeachingCaseItemUpdate(true, shown);
    // A row that goes away always reaches the window, filters or not.
    emit source->TeachingCaseItemUpdate(false, hidden);
    // Of three emissions, two arrive: the added row that matches, and the removal of the one that
    // does not.
    QCOMPARE(updates.size(), 2);
    QCOMPARE(updates.at(0).at(1).value<TeachCaseLocalItemPtr>(), shown);
    QCOMPARE(updates.at(1).at(0).toBool(), false);
    QCOMPARE(updates.at(1).at(1).value<TeachCaseLocalItemPtr>(), hidden);
}

QTEST_MAIN(TestUserTeachingCaseDataManager)
#include "tst_userteachingcasedatamanager.moc"
