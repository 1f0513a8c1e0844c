/*
 * Exercises UserTeachingCaseDataSource, the case list shared per user and list kind, against a
 * real school store. Instance looks sources up in a registry, and sign-out drops a user's entries.
 * Load fills the cloud and local lists newest first, and UpdateList runs the updaters, whose
 * changes go out as TeachingCaseItemUpdate to each UserTeachingCaseDataManager on the source.
 * Rename, Move, Remove, Download and UpdateCaseData answer through signals carrying the caller's
 * tag and a result, which is 1 for success and 0 for failure in the rows here. Each test builds a
 * new store with the teacher signed in, and the helpers write cases and folders straight into it.
 */
#include "cases/userteachingcasedatamanager.h"
#include "cases/userteachingcasedatasource.h"
#include "commondata.h"
#include "filedownloadlist.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "notifydispatch.h"
#include "schoolfixture.h"

#include <QtTest>

using namespace SchoolOps;

// The shared case list of a user and list kind on a real school store: the registry, what the
// updaters' changes do to the kept list and to every window listening, and the case operations
// with their answers, failures included.
class TestUserTeachingCaseDataSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registryKeepsOneSourcePerUserAndKind();
    void signOutDropsEveryKindOfTheUser();
    void keptListIsNewestFirst_data();
    void keptListIsNewestFirst();
    void twoWindowsShareOneSource();
    void removalDropsTheRowInEveryWindow();
    void publishedCaseReachesTheStudentWithoutReload();
    void submitLeavesTheUnviewedList();
    void operationsAndTheirFailures_data();
    void operationsAndTheirFailures();
    void removingAFolderRemovesTheCasesBelowIt();
    void localRenameAndRemove();
    void downloadStartsOnlyWithTheStartFlag();
    void perCaseRefreshAnswersWithTheCase();

private:
    QUuid createCase(qint32 teacher, const QString &name, const QUuid &folder = QUuid());
    QUuid newFolder(qint32 user, qint32 kind, const QString &name, const QUuid &parent = QUuid());

    // Rebuilt per test in init and dropped in cleanup.
    std::unique_ptr<SchoolFixture> m_school;
};

void TestUserTeachingCaseDataSource::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    registerHostModules();
}

void TestUserTeachingCaseDataSource::init()
{
    // Sources from an earlier test are freed before the new store is populated.
    UserTeachingCaseDataSource::FreeAllInstances();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));
}

void TestUserTeachingCaseDataSource::cleanup()
{
    UserTeachingCaseDataSource::FreeAllInstances();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

// Writes a case for the teacher straight into the store, optionally inside a folder, and returns
// its guid, or a null guid when the store does not report one record written.
QUuid TestUserTeachingCaseDataSource::createCase(qint32 teacher,
                                                 const QString &name,
                                                 const QUuid &folder)
{
    GuidanceData data(teacher);
    TeachingCaseItemPtr item = newCase(teacher, name, folder);
    if (create(data, item) != 1)
        return QUuid();
    // Edit times in milliseconds: keep them apart so the order is certain.
    QTest::qWait(3);
    return item->guid;
}

// Creates a folder through a CommonData made for the user and waits up to ten seconds for
// OnFolderCreate; a timeout or a result of 0 or less gives a null guid.
QUuid TestUserTeachingCaseDataSource::newFolder(qint32 user,
                                                qint32 kind,
                                                const QString &name,
                                                const QUuid &parent)
{
    CommonData common(user);
    auto info = FolderSubmitInfoPtr::create();
    info->guid = QUuid::createUuid();
    info->name = name;
    info->parentGuid = parent;
    info->listKind = kind;
    info->userId = user;
    QSignalSpy spy(&common, &CommonData::OnFolderCreate);
    common.CreateFolder(0, info);
    if (!spy.wait(10000) || spy.first().at(1).toInt() <= 0)
        return QUuid();
    return info->guid;
}

void TestUserTeachingCaseDataSource::registryKeepsOneSourcePerUserAndKind()
{
    // The same user and kind give back the same source; changing either one gives another.
    auto a = UserTeachingCaseDataSource::Instance(1001, 15);
    QCOMPARE(UserTeachingCaseDataSource::Instance(1001, 15), a);
    QVERIFY(UserTeachingCaseDataSource::Instance(1001, 17) != a);
    QVERIFY(UserTeachingCaseDataSource::Instance(1002, 15) != a);
    QCOMPARE(a->userId(), 1001);
    QCOMPARE(a->listKind(), 15);
}

void TestUserTeachingCaseDataSource::signOutDropsEveryKindOfTheUser()
{
    // All five kinds from 15 to 19 for user 1001 and one kind for 1002, so the sign-out must take
    // only the first user's sources.
    for (int kind = 15; kind <= 19; ++kind)
        UserTeachingCaseDataSource::Instance(1001, kind);
    UserTeachingCaseDataSource::Instance(1002, 15);
    NotifyDispatch::signOut(HostUserModule::instance(), 1001);
    // The failure message names the kind that is still there.
    for (int kind = 15; kind <= 19; ++kind)
        QVERIFY2(!UserTeachingCaseDataSource::HasInstance(1001, kind),
                 qPrintable(QString::number(kind)));
    QVERIFY(UserTeachingCaseDataSource::HasInstance(1002, 15));
}

void TestUserTeachingCaseDataSource::keptListIsNewestFirst_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("kind");
    QTest::newRow("teacher's own, on edit time") << 1001 << 15;
    QTest::newRow("sent, on send time") << 1001 << 17;
    QTest::newRow("received, on send time") << 2001 << 16;
}

void TestUserTeachingCaseDataSource::keptListIsNewestFirst()
{
    QFETCH(int, user);
    QFETCH(int, kind);
    GuidanceData wang(1001);
    // Each case is created and then published to class one before the next, with pauses, so edit
    // and send times both rise in the order 一, 二, 三, and every list expects 三 first.
    for (const QString &name : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}) {
        const QUuid guid = createCase(1001, name);
        QVERIFY(!guid.isNull());
        QCOMPARE(publish(wang, 1001, guid, {DemoSchool::kClassOne}), 1);
        QTest::qWait(3);
    }
    auto source = UserTeachingCaseDataSource::Instance(user, kind);
    // Load returns the number of records it kept: three.
    QCOMPARE(source->Load(), 3);
    QCOMPARE(names(source->cloudList()),
             (QStringList{QStringLiteral("三"), QStringLiteral("二"), QStringLiteral("一")}));
}

void TestUserTeachingCaseDataSource::twoWindowsShareOneSource()
{
    const QUuid guid = createCase(1001, QStringLiteral("旧名"));
    QObject first;
    QObject second;
    // Two managers of the same user and kind, each with its own window, are handed one source.
    UserTeachingCaseDataManager one(&first, 1001, 15);
    UserTeachingCaseDataManager two(&second, 1001, 15);
    QCOMPARE(one.dataSource(), two.dataSource());
    one.Init();
    two.Init();
    // Only the second manager is spied on: a rename made through the first must still reach it.
    QSignalSpy heardByTwo(&two, &UserTeachingCaseDataManager::RenameTeachingCase);
    auto rename = TeachingCaseRenameItemPtr::create();
    rename->userId = 1001;
    rename->caseGuid = guid;
    rename->name = QStringLiteral("新名");
    one.RenameCase(rename);
    QTRY_COMPARE_WITH_TIMEOUT(heardByTwo.size(), 1, 10000);
    // The second argument is the result, where 1 means success.
    QCOMPARE(heardByTwo.first().at(1).toInt(), 1);
    // The source's kept record carries the new name, so the second window's Refresh lists it.
    QCOMPARE(two.dataSource()->findKept(guid)->name, QStringLiteral("新名"));
    QSignalSpy list(&two, &UserTeachingCaseDataManager::TeachingCaseItemListGet);
    two.Refresh();
    QCOMPARE(names(list.first().first().value<TeachCaseLocalItemListPtr>()),
             QStringList{QStringLiteral("新名")});
}

void TestUserTeachingCaseDataSource::removalDropsTheRowInEveryWindow()
{
    const QUuid keep = createCase(1001, QStringLiteral("留下"));
    const QUuid drop = createCase(1001, QStringLiteral("删掉"));
    QObject a;
    QObject b;
    UserTeachingCaseDataManager one(&a, 1001, 15);
    UserTeachingCaseDataManager two(&b, 1001, 15);
    one.Init();
    two.Init();
    // The updater's first look reports everything; what follows is the change alone.
    auto source = one.dataSource();
    QSignalSpy looked(source.data(), &UserTeachingCaseDataSource::TeachingCaseItemsUpdate);
    source->UpdateList(3);
    QVERIFY(looked.wait(10000));

    // Removed elsewhere (another computer of the same teacher).
    GuidanceData elsewhere(1001);
    // The case is removed outside the source, so the next update is what must carry the removal to
    // the windows.
    auto item = TeachingCaseOperateItemPtr::create();
    item->userId = 1001;
    item->caseGuids = {drop};
    QCOMPARE(answer<TeachingCaseOperateItem>(elsewhere,
                                             &GuidanceData::OnGuidanceReMove,
                                             [&] { elsewhere.ReMoveGuidance(0, item); }),
             1);
    // Set up after the first look, so their first entry is the removal: false with the dropped
    // case's guid, in both managers.
    QSignalSpy gone1(&one, &UserTeachingCaseDataManager::TeachingCaseItemUpdate);
    QSignalSpy gone2(&two, &UserTeachingCaseDataManager::TeachingCaseItemUpdate);
    source->UpdateList(3);
    QTRY_VERIFY_WITH_TIMEOUT(!gone1.isEmpty() && !gone2.isEmpty(), 10000);
    for (QSignalSpy *spy : {&gone1, &gone2}) {
        QCOMPARE(spy->first().at(0).toBool(), false);
        QCOMPARE(spy->first().at(1).value<TeachCaseLocalItemPtr>()->guid, drop);
    }
    // Only the other case is left in the kept list, and it can still be found by guid.
    QCOMPARE(names(source->cloudList()), QStringList{QStringLiteral("留下")});
    QVERIFY(source->findKept(keep));
}

void TestUserTeachingCaseDataSource::publishedCaseReachesTheStudentWithoutReload()
{
    QObject window;
    // Student 2001 on the received list, which stays empty until a case is published to the
    // student's class.
    UserTeachingCaseDataManager student(&window, 2001, 16);
    student.Init();
    QVERIFY(student.dataSource()->cloudList()->isEmpty());
    auto source = student.dataSource();
    QSignalSpy first(source.data(), &UserTeachingCaseDataSource::TeachingCaseItemsUpdate);
    // The first look is awaited, so the later update reports the new delivery alone.
    source->UpdateList(3);
    QVERIFY(first.wait(10000));

    const QUuid guid = createCase(1001, QStringLiteral("新课"));
    GuidanceData wang(1001);
    QCOMPARE(publish(wang, 1001, guid, {DemoSchool::kClassOne}), 1);
    QSignalSpy arrived(&student, &UserTeachingCaseDataManager::TeachingCaseItemUpdate);
    // No Load follows; the delivery must come from this update alone.
    source->UpdateList(0);
    QTRY_VERIFY_WITH_TIMEOUT(!arrived.isEmpty(), 10000);
    QCOMPARE(arrived.first().at(0).toBool(), true);
    const auto item = arrived.first().at(1).value<TeachCaseLocalItemPtr>();
    // The delivery carries the teacher's case guid in caseGuid, along with the class it was sent
    // to.
    QCOMPARE(item->caseGuid, guid);
    QCOMPARE(item->classId, DemoSchool::kClassOne);
    QCOMPARE(names(source->cloudList()), QStringList{QStringLiteral("新课")});
}

void TestUserTeachingCaseDataSource::submitLeavesTheUnviewedList()
{
    const QUuid guid = createCase(1001, QStringLiteral("要看的"));
    GuidanceData wang(1001);
    QCOMPARE(publish(wang, 1001, guid, {DemoSchool::kClassOne}), 1);
    auto source = UserTeachingCaseDataSource::Instance(2001, 16);
    // One delivery for this student; the submit names the delivery's own guid, not the case guid.
    QCOMPARE(source->Load(), 1);
    const TeachCaseLocalItemPtr delivery = source->cloudList()->first();
    auto submitted = TeachingCaseSubmitItemPtr::create();
    submitted->userId = 2001;
    submitted->caseId = delivery->guid;
    QSignalSpy updates(source.data(), &UserTeachingCaseDataSource::TeachingCaseItemUpdate);
    // The submit answer is fed in directly: result 1 drops the delivery from the unviewed list and
    // sends one update with false.
    source->OnGuidanceSubmit(0, 1, submitted);
    QCOMPARE(updates.size(), 1);
    QCOMPARE(updates.first().at(0).toBool(), false);
    QVERIFY(source->cloudList()->isEmpty());

    // A failed submit leaves the case where it is.
    auto other = UserTeachingCaseDataSource::Instance(2002, 16);
    // User 2002 received the same case, so this list also holds one delivery.
    QCOMPARE(other->Load(), 1);
    submitted->caseId = other->cloudList()->first()->guid;
    QSignalSpy none(other.data(), &UserTeachingCaseDataSource::TeachingCaseItemUpdate);
    // Result 0 sends no update, and the row stays.
    other->OnGuidanceSubmit(0, 0, submitted);
    QVERIFY(none.isEmpty());
    QCOMPARE(other->cloudList()->size(), 1);
}

void TestUserTeachingCaseDataSource::operationsAndTheirFailures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("keptName");
    // The name every row's case starts with; rows whose keptName equals it expect the case to be
    // unchanged.
    const QString name = QStringLiteral("原来的名字");
    // Names are kept exactly as given, including slashes, quotes, SQL-like text and 300
    // characters.
    QTest::newRow("rename") << "rename" << QStringLiteral("新的名字") << 1 << "新的名字";
    QTest::newRow("rename with a slash and quotes")
        << "rename" << QStringLiteral("a/b \"c\" 'd'") << 1 << "a/b \"c\" 'd'";
    QTest::newRow("rename with SQL text") << "rename" << QStringLiteral("x'); DROP TABLE cases; --")
                                          << 1 << "x'); DROP TABLE cases; --";
    QTest::newRow("rename to 300 characters")
        << "rename" << QString(300, QChar(0x5b57)) << 1 << QString(300, QChar(0x5b57));
    // Empty or blank names fail, and the old name stays.
    QTest::newRow("rename to an empty name fails") << "rename" << QString() << 0 << name;
    QTest::newRow("rename to blanks fails") << "rename" << QStringLiteral("   ") << 0 << name;
    // "rename-other" signs the request as user 1002 for a case belonging to 1001.
    QTest::newRow("rename of another teacher's case fails") << "rename-other"
                                                            << "x" << 0 << name;
    QTest::newRow("move into a folder") << "move"
                                        << "folder" << 1 << name;
    // Moving into the folder the case is already in still succeeds.
    QTest::newRow("move into the folder it is in") << "move"
                                                   << "same" << 1 << name;
    QTest::newRow("move into a folder that is not there fails") << "move"
                                                                << "unknown" << 0 << name;
    QTest::newRow("move into another teacher's folder fails") << "move"
                                                              << "foreign" << 0 << name;
    // An empty keptName means the case must no longer be kept; a second removal of the same case
    // fails.
    QTest::newRow("remove") << "remove" << QString() << 1 << QString();
    QTest::newRow("remove of a case already gone fails")
        << "remove-twice" << QString() << 0 << QString();
}

void TestUserTeachingCaseDataSource::operationsAndTheirFailures()
{
    QFETCH(QString, operation);
    QFETCH(QString, argument);
    QFETCH(int, result);
    QFETCH(QString, keptName);
    // Every row starts from one case inside this folder, so a move always has a folder to leave.
    const QUuid mine = newFolder(1001, 15, QStringLiteral("我的"));
    const QUuid guid = createCase(1001, QStringLiteral("原来的名字"), mine);
    QVERIFY(!guid.isNull());
    auto source = UserTeachingCaseDataSource::Instance(1001, 15);
    QCOMPARE(source->Load(), 1);

    if (operation.startsWith(QLatin1String("rename"))) {
        auto item = TeachingCaseRenameItemPtr::create();
        item->userId = operation == QLatin1String("rename-other") ? 1002 : 1001;
        item->caseGuid = guid;
        item->name = argument;
        QSignalSpy spy(source.data(), &UserTeachingCaseDataSource::RenameTeachingCase);
        // Tag 7 must come back as the first argument; false targets the cloud list, while
        // localRenameAndRemove passes true for the local one.
        source->Rename(7, item, false);
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.first().at(0).toInt(), 7);
        QCOMPARE(spy.first().at(1).toInt(), result);
    } else if (operation == QLatin1String("move")) {
        // "same" leaves the target as the current folder; "foreign" creates a folder belonging to
        // user 1002.
        QUuid target = mine;
        if (argument == QLatin1String("folder"))
            target = newFolder(1001, 15, QStringLiteral("别处"));
        else if (argument == QLatin1String("unknown"))
            target = QUuid::createUuid();
        else if (argument == QLatin1String("foreign"))
            target = newFolder(1002, 15, QStringLiteral("李老师的"));
        auto item = TeachingCaseOperateItemPtr::create();
        item->userId = 1001;
        item->caseGuids = {guid};
        item->folderGuid = target;
        QSignalSpy spy(source.data(), &UserTeachingCaseDataSource::MoveTeachingCase);
        source->Move(0, item);
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.first().at(1).toInt(), result);
        // On success, the kept record and the stored one both show the new folder; on failure,
        // both still show the old one.
        QCOMPARE(source->findKept(guid)->folderGuid, result > 0 ? target : mine);
        GuidanceData data(1001);
        TeachCaseLocalItemPtr stored;
        QCOMPARE(data.GetUserGuidancebyGuid(1001, guid, 15, stored), 1);
        QCOMPARE(stored->folderGuid, result > 0 ? target : mine);
    } else {
        auto item = TeachingCaseOperateItemPtr::create();
        item->userId = 1001;
        item->caseGuids = {guid};
        QSignalSpy spy(source.data(), &UserTeachingCaseDataSource::RemoveTeachingCase);
        // The first removal is awaited and its answer cleared, so only the second removal's result
        // is checked.
        if (operation == QLatin1String("remove-twice")) {
            source->Remove(0, item, false);
            QVERIFY(spy.wait(10000));
            spy.clear();
        }
        source->Remove(0, item, false);
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.first().at(1).toInt(), result);
    }
    const TeachCaseLocalItemPtr kept = source->findKept(guid);
    if (keptName.isEmpty()) {
        QVERIFY(!kept);
    } else {
        QVERIFY(kept);
        QCOMPARE(kept->name, keptName);
    }
    // What the list keeps is what the store holds.
    GuidanceData data(1001);
    TeachCaseLocalItemListPtr stored;
    // Compared after every row, failed operations included.
    data.GetUserGuidanceList(15, stored);
    QCOMPARE(names(stored), names(source->cloudList()));
}

void TestUserTeachingCaseDataSource::removingAFolderRemovesTheCasesBelowIt()
{
    const QUuid top = newFolder(1001, 15, QStringLiteral("上"));
    const QUuid below = newFolder(1001, 15, QStringLiteral("下"), top);
    const QUuid elsewhere = newFolder(1001, 15, QStringLiteral("旁边"));
    // One case per folder: top, its child and a sibling.
    createCase(1001, QStringLiteral("上面的"), top);
    createCase(1001, QStringLiteral("下面的"), below);
    createCase(1001, QStringLiteral("旁边的"), elsewhere);
    auto source = UserTeachingCaseDataSource::Instance(1001, 15);
    QCOMPARE(source->Load(), 3);
    auto item = TeachingCaseOperateItemPtr::create();
    item->userId = 1001;
    // Only a folder guid and no case guids: the folder and everything below it are removed.
    item->folderGuid = top;
    QSignalSpy spy(source.data(), &UserTeachingCaseDataSource::RemoveTeachingCase);
    source->Remove(0, item, false);
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.first().at(1).toInt(), 1);
    // The cases in top and in its child leave the kept list; only the sibling's case stays.
    QCOMPARE(names(source->cloudList()), QStringList{QStringLiteral("旁边的")});
    // Reads the folder list from CommonData afresh on each call.
    auto folderNames = [] {
        FolderInfosPtr folders;
        CommonData::Instance(1001)->GetFolderList(15, folders);
        QStringList list;
        for (const FolderInfo &folder : qAsConst(*folders))
            list.append(folder.name);
        return list;
    };
    QVERIFY(!folderNames().contains(QStringLiteral("上")));
    QVERIFY(!folderNames().contains(QStringLiteral("下")));
    QVERIFY(folderNames().contains(QStringLiteral("旁边")));

    // An empty folder goes too; one already gone is a failure.
    const QUuid empty = newFolder(1001, 15, QStringLiteral("空的"));
    // The empty folder is removed with result 1; top, already gone, gives 0.
    for (const auto &folderAndResult : {qMakePair(empty, 1), qMakePair(top, 0)}) {
        spy.clear();
        auto again = TeachingCaseOperateItemPtr::create();
        again->userId = 1001;
        again->folderGuid = folderAndResult.first;
        source->Remove(0, again, false);
        // The spy is reused, so after each clear the answer is awaited by count.
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 10000);
        QCOMPARE(spy.first().at(1).toInt(), folderAndResult.second);
    }
    QVERIFY(!folderNames().contains(QStringLiteral("空的")));
}

void TestUserTeachingCaseDataSource::localRenameAndRemove()
{
    GuidanceData data(1001);
    // A local-only record, written to the local store and found in localList, not cloudList, after
    // Load.
    auto local = TeachCaseLocalItemPtr::create();
    local->guid = local->caseGuid = QUuid::createUuid();
    local->name = QStringLiteral("本地的");
    local->editTime = QDateTime::currentDateTime();
    QCOMPARE(data.UpdateLocalGuidance(local), 1);
    auto source = UserTeachingCaseDataSource::Instance(1001, 15);
    source->Load();
    QCOMPARE(names(source->localList()), QStringList{QStringLiteral("本地的")});

    auto rename = TeachingCaseRenameItemPtr::create();
    rename->userId = 1001;
    rename->caseGuid = local->guid;
    rename->name = QString();
    QSignalSpy renamed(source.data(), &UserTeachingCaseDataSource::RenameTeachingCase);
    // true targets the local list; an empty name fails with 0 and leaves the record as it was.
    source->Rename(0, rename, true);
    QTRY_COMPARE(renamed.size(), 1);
    QCOMPARE(renamed.first().at(1).toInt(), 0);
    rename->name = QStringLiteral("改过的");
    source->Rename(0, rename, true);
    QTRY_COMPARE(renamed.size(), 2);
    QCOMPARE(renamed.last().at(1).toInt(), 1);
    QCOMPARE(names(source->localList()), QStringList{QStringLiteral("改过的")});

    auto remove = TeachingCaseOperateItemPtr::create();
    remove->userId = 1001;
    remove->caseGuids = {local->guid, QUuid::createUuid()};
    QSignalSpy removed(source.data(), &UserTeachingCaseDataSource::RemoveTeachingCase);
    source->Remove(0, remove, true);
    QTRY_COMPARE(removed.size(), 1);
    // One of the two was never there: a failure, but the one that went is gone from the list.
    QCOMPARE(removed.first().at(1).toInt(), 0);
    QVERIFY(source->localList()->isEmpty());
    TeachCaseLocalItemListPtr stored;
    // Nothing remains in the local store either: the list call returns 0.
    QCOMPARE(data.GetUserLocalGuidanceList(stored), 0);
}

void TestUserTeachingCaseDataSource::downloadStartsOnlyWithTheStartFlag()
{
    const QUuid guid = createCase(1001, QStringLiteral("要下载的"));
    auto source = UserTeachingCaseDataSource::Instance(1001, 15);
    source->Load();
    const TeachCaseLocalItemPtr item = source->findKept(guid);
    QVERIFY(item);
    QStringList files;
    for (const TeachCaseResourceEntry &resource : qAsConst(item->resources))
        files.append(resource.guid.toString());
    QVERIFY(!files.isEmpty());
    // The download list for kind 15 is looked up before any call, so its active count shows
    // whether a fetch began.
    FileDownLoadList *list = FileDownLoadListManager::getInstance(15, 2);
    // Without the start flag, the case only reports DownloadMissing and nothing is queued; asking
    // twice changes nothing.
    QCOMPARE(source->Download(guid, files, false), DownloadMissing);
    QCOMPARE(list->activeFileCount(), 0);
    QCOMPARE(source->Download(guid, files, false), DownloadMissing);

    // With the flag the fetch starts and its end is reported by the source. The demo case's
    // file guid is not in the store's files, so the fetch fails: the row turns to failed.
    QSignalSpy states(source.data(), &UserTeachingCaseDataSource::DownloaderState);
    source->Download(guid, files, true);
    // Waits for any state other than Downloading, which marks the end of the fetch.
    QTRY_VERIFY_WITH_TIMEOUT(
        !states.isEmpty() && states.last().at(1).value<DownloadState>() != Downloading, 10000);
    // The state is reported under the case guid as a string, not under a file guid.
    QCOMPARE(states.last().at(0).toString(), guid.toString());
    QCOMPARE(states.last().at(1).value<DownloadState>(), DownloadFailed);
    // Freed so the next test gets a new download list for kind 15.
    FileDownLoadListManager::FreeInstance(15);
}

void TestUserTeachingCaseDataSource::perCaseRefreshAnswersWithTheCase()
{
    const QUuid guid = createCase(1001, QStringLiteral("发出的"));
    GuidanceData wang(1001);
    QCOMPARE(publish(wang, 1001, guid, {DemoSchool::kClassOne}), 1);
    auto source = UserTeachingCaseDataSource::Instance(1001, 17);
    QCOMPARE(source->Load(), 1);
    // Marks the kept record with a local copy time, to see whether the refresh keeps it.
    source->cloudList()->first()->localTime = QDateTime::currentDateTime();
    QSignalSpy finished(source.data(), &UserTeachingCaseDataSource::UpdateFinished);
    QSignalSpy failed(source.data(), &UserTeachingCaseDataSource::UpdateError);
    // Tag 4, the case guid and the class come back in UpdateFinished, in that order.
    source->UpdateCaseData(4, guid, DemoSchool::kClassOne);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toInt(), 4);
    QCOMPARE(finished.first().at(1).toUuid(), guid);
    QCOMPARE(finished.first().at(2).toInt(), DemoSchool::kClassOne);
    // The refreshed record keeps the mark of the local copy.
    QVERIFY(source->cloudList()->first()->localTime.isValid());

    // An unknown guid ends in UpdateError carrying tag 5.
    source->UpdateCaseData(5, QUuid::createUuid(), 0);
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(0).toInt(), 5);
}

QTEST_MAIN(TestUserTeachingCaseDataSource)
#include "tst_userteachingcasedatasource.moc"
