/*
 * Drives the teaching-case list windows against a populated school. initTestCase builds the shared
 * data once, init resets each user's remembered grade and subject choice before every test, and
 * cleanup deletes the windows, frees the data sources and closes message boxes after it. Each test
 * opens windows through openWindow and works their DataBrowser by direct calls or simulated keys.
 * It then checks the rows, the pending count, the emitted signals or the text of a new message
 * box. The expected numbers all follow from the fixture's counts: thirty cases per chapter or
 * folder, and fifty rows per page.
 */
#include "cases/userteachingcasedatamanager.h"
#include "cases/userteachingcasewindow.h"
#include "commondata.h"
#include "databrowser.h"
#include "dataupdatemanager.h"
#include "downloadservice.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "notifydispatch.h"
#include "qquickmessagebox.h"
#include "schoolfilestore.h"
#include "schoolfixture.h"
#include "testpictures.h"

#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace SchoolOps;

// The case windows on a generated school under a real window manager: 120 cases of teacher 1001
// over the two demo textbooks (first chapters of each) and two own folders, 30 of them published
// to class 701 and 10 of those watched by student 2001.
class TestUserTeachingCaseWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void eachKindOpens_data();
    void eachKindOpens();
    void pagesOfFifty();
    void filtersAndSearch_data();
    void filtersAndSearch();
    void chapterTreeAndFolderChooser();
    void foldersAreMadeRenamedAndRemovedInTheTree();
    void publishedCaseReachesTheOpenStudentWindow();
    void removalDropsTheRowInEveryWindow();
    void twoWindowsRenameTheSameCase();
    void failureMessages_data();
    void failureMessages();
    void stateFilterOnTheSentList();
    void openRulesPerKind();
    void keyboardReachesTheRows();
    void renameInPlace_data();
    void renameInPlace();
    void fitsSmallAndLargeScreens_data();
    void fitsSmallAndLargeScreens();

private:
    UserTeachingCaseWindow *openWindow(int user, int kind);
    QString waitForMessage(int before);
    // Taken before an action, this count lets waitForMessage tell a newly shown box from the ones
    // already open.
    static int messageCount() { return QQuickMessageBox::visibleMessages().size(); }

    // Owns the generated school; cleanupTestCase resets it only after the data sources and
    // updaters are freed.
    std::unique_ptr<SchoolFixture> m_school;
    // Index i holds the case created in loop step i, named with number i + 1, so m_cases.at(100)
    // is the case "第101课".
    QVector<QUuid> m_cases; // newest last
    // First chapter of the textbook whose subject code is "SX"; every other textbook's first
    // chapter goes to m_chineseChapter.
    QUuid m_mathChapter;
    QUuid m_chineseChapter;
    // Own folders of list kind 15: folder A gets the cases with i % 4 == 2, folder B those with i
    // % 4 == 3, thirty each.
    QUuid m_folderA;
    QUuid m_folderB;
    // Held as QPointer so a window deleted during a test reads as null, and cleanup's delete of it
    // does nothing.
    QList<QPointer<UserTeachingCaseWindow>> m_windows;
};

void TestUserTeachingCaseWindow::initTestCase()
{
    SKIP_WITHOUT_SCHOOL_SERVER();
    registerHostModules();
    m_school = std::make_unique<SchoolFixture>();
    // Population must succeed before any case or folder is created on top of it.
    QVERIFY(m_school->populate());
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));

    CommonData *common = CommonData::Instance(1001);
    BookResourceInfosPtr books;
    // Grade "07" must offer at least two textbooks; if a subject has more than one, the later
    // book's first chapter overwrites the earlier one.
    QVERIFY(common->GetBookList(QStringLiteral("07"), QString(), books) >= 2);
    for (const BookResourceInfo &book : qAsConst(*books)) {
        ChapterInfosPtr chapters;
        QVERIFY(common->GetChapterList(book.gradeCode, book.subjectCode, book.guid, chapters) > 0);
        (book.subjectCode == QLatin1String("SX") ? m_mathChapter : m_chineseChapter) =
            chapters->first().guid;
    }
    // Creates a list-kind 15 folder for teacher 1001 and waits up to ten seconds for the creation
    // signal; the guid is made here, so the lambda returns it whether or not the signal arrived.
    auto folder = [&](const QString &name) {
        auto info = FolderSubmitInfoPtr::create();
        info->guid = QUuid::createUuid();
        info->name = name;
        info->listKind = 15;
        info->userId = 1001;
        QSignalSpy spy(common, &CommonData::OnFolderCreate);
        common->CreateFolder(0, info);
        spy.wait(10000);
        return info->guid;
    };
    m_folderA = folder(QStringLiteral("复习"));
    m_folderB = folder(QStringLiteral("拓展"));
    QVERIFY(!m_folderA.isNull() && !m_folderB.isNull());

    GuidanceData wang(1001);
    QSignalSpy created(&wang, &GuidanceData::OnGuidanceCreate);
    // Cases cycle over the places by i % 4: indices 0, 4, 8, … go to the math chapter, 1, 5, 9, …
    // to the chinese chapter, 2, 6, … to folder A and 3, 7, … to folder B.
    const QUuid places[] = {m_mathChapter, m_chineseChapter, m_folderA, m_folderB};
    for (int i = 0; i < 120; ++i) {
        // Numbers are zero-padded to three digits, so i = 0 gives "第001课" and i = 119 gives
        // "第120课", keeping text order equal to creation order.
        TeachingCaseItemPtr item = newCase(
            1001, QStringLiteral("第%1课").arg(i + 1, 3, 10, QLatin1Char('0')), places[i % 4]);
        // The first case carries a question set.
        if (i == 0)
            item->resources.append({TeachingCaseResourceKind::Questions, QUuid::createUuid(), 1});
        m_cases.append(item->guid);
        wang.CreateGuidance(i, item);
        // One after another, with distinct edit times, so the order is certain.
        QTRY_COMPARE_WITH_TIMEOUT(created.size(), i + 1, 10000);
        QTest::qWait(2);
    }
    // The second argument of every creation reply must be 1 before the cases are used.
    for (const QList<QVariant> &answer : qAsConst(created))
        QCOMPARE(answer.at(1).toInt(), 1);
    // Only the 30 oldest cases, indices 0 to 29, go to class one; these make up the teacher's sent
    // list.
    for (int i = 0; i < 30; ++i)
        QCOMPARE(publish(wang, 1001, m_cases.at(i), {DemoSchool::kClassOne}), 1);
    // Student 2001 submits the ten oldest published cases, leaving 20 unviewed and 10 viewed, the
    // counts eachKindOpens expects.
    GuidanceData student(2001);
    for (int i = 0; i < 10; ++i) {
        const TeachCaseLocalItemPtr delivery = received(2001, m_cases.at(i), 16);
        QVERIFY(delivery);
        QCOMPARE(submit(student, 2001, delivery->guid), 1);
    }
}

void TestUserTeachingCaseWindow::cleanupTestCase()
{
    // Data sources are freed before the updaters and the school they read from.
    UserTeachingCaseDataSource::FreeAllInstances();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

void TestUserTeachingCaseWindow::init()
{
    // Signs the teacher back in, since some tests sign in as a student or sign out.
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));
    // Every test starts where a first visit does: all grades, all subjects.
    for (int user : {1001, 2001, 2002}) {
        for (int kind = 15; kind <= 19; ++kind)
            CommonData::Instance(user)->UpdateUserViewHistory(
                kind, QString(), QStringLiteral("ALL"));
    }
}

void TestUserTeachingCaseWindow::cleanup()
{
    // data() is null for a window already deleted, and deleting a null pointer is a no-op.
    for (const QPointer<UserTeachingCaseWindow> &window : qAsConst(m_windows))
        delete window.data();
    m_windows.clear();
    // Freed after the windows, so the next test's windows do not share data-source instances with
    // this one's.
    UserTeachingCaseDataSource::FreeAllInstances();
    // Closing every remaining box brings messageCount back to its base for the next test.
    for (QQuickMessageBox *box : QQuickMessageBox::visibleMessages())
        box->close();
    // The short wait lets the event loop handle the closes and deletions before the next test
    // begins.
    QTest::qWait(20);
}

UserTeachingCaseWindow *TestUserTeachingCaseWindow::openWindow(int user, int kind)
{
    // No parent: the window is top-level, and cleanup deletes it through m_windows.
    auto *window = new UserTeachingCaseWindow(nullptr, user, kind);
    m_windows.append(window);
    window->show();
    window->activateWindow();
    // QVERIFY cannot be used here: its failure path returns without a value, which does not
    // compile in a non-void function. An unexposed window only logs a warning, and the caller's
    // own checks fail later.
    if (!QTest::qWaitForWindowExposed(window, 10000))
        qWarning("window not exposed");
    return window;
}

QString TestUserTeachingCaseWindow::waitForMessage(int before)
{
    // Polls for up to ten seconds until more boxes show than the caller counted, then takes the
    // newest box. On timeout the placeholder text is returned, so the caller's QCOMPARE fails and
    // prints it instead of reading an empty list.
    if (!QTest::qWaitFor([before] { return messageCount() > before; }, 10000))
        return QStringLiteral("(no message)");
    return QQuickMessageBox::visibleMessages().last()->text();
}

void TestUserTeachingCaseWindow::eachKindOpens_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("functions");
    const QString remove = QLatin1String(TeachingCaseFunction::kDelete);
    // The expected rows follow from initTestCase. Kind 15 shows the first page of 120 cases (50),
    // kind 17 the 30 published cases, and kind 16 the 20 that student 2001 has not submitted. Kind
    // 18 shows the 10 that student submitted, and kind 19 none, because only one student watched
    // any case.
    QTest::newRow("15 teacher's unpublished")
        << 1001 << 15 << "未发布导学案" << 50
        << QStringList{QLatin1String(TeachingCaseFunction::kNew),
                       QLatin1String(TeachingCaseFunction::kPublish),
                       remove};
    QTest::newRow("17 sent") << 1001 << 17 << "导学案" << 30 << QStringList{remove};
    QTest::newRow("19 published, none watched by the whole class")
        << 1001 << 19 << "已发布导学案" << 0 << QStringList{remove};
    QTest::newRow("16 student's unviewed")
        << 2001 << 16 << "未查看导学案" << 20 << QStringList{remove};
    QTest::newRow("18 student's viewed")
        << 2001 << 18 << "已查看导学案" << 10 << QStringList{remove};
}

void TestUserTeachingCaseWindow::eachKindOpens()
{
    QFETCH(int, user);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(int, rows);
    QFETCH(QStringList, functions);
    QVERIFY(HostUserModule::instance()->signIn(user));
    UserTeachingCaseWindow *window = openWindow(user, kind);
    DataBrowser *browser = window->browser();
    QCOMPARE(browser->homeTitle(), title);
    QCOMPARE(browser->resourceCount(), rows);
    for (const QString &id : functions)
        QVERIFY2(browser->functionButton(QUuid(id)), qPrintable(id));
    // The loop above checks presence; this also checks that New is absent on every kind but 15.
    QCOMPARE(browser->functionButton(QUuid(TeachingCaseFunction::kNew)) != nullptr, kind == 15);
    // Export is absent until AddExportFunction adds it, and it is added only when that call gets
    // true.
    QVERIFY(!browser->functionButton(QUuid(TeachingCaseFunction::kExport)));
    window->AddExportFunction(kind == 15);
    QCOMPARE(browser->functionButton(QUuid(TeachingCaseFunction::kExport)) != nullptr, kind == 15);

    // Rows carry the list date of the kind, newest first, and the grade and subject texts.
    for (int i = 0; i < browser->resourceCount(); ++i) {
        const ResourceDataItem row = browser->resourceAt(i);
        const TeachCaseLocalItemPtr item = window->caseOfRow(row.id);
        QVERIFY(item);
        // The date column comes from the edit time on the unpublished list, the view time on the
        // student's viewed list, and the send time on every other kind.
        const QDateTime expected = kind == 15   ? item->editTime
                                   : kind == 18 ? item->viewTime
                                                : item->sendTime;
        QVERIFY(expected.isValid());
        QCOMPARE(row.date, expected);
        QCOMPARE(row.text1, item->gradeText);
        QCOMPARE(row.icon, QStringLiteral("qrc:/view/qml/img/teachingcase1.png"));
        // Non-increasing dates prove newest-first order; equal dates are allowed.
        if (i > 0)
            QVERIFY(browser->resourceAt(i - 1).date >= row.date);
    }
    // Both filter groups arrive after the window opens, so they are polled rather than read once.
    QTRY_VERIFY(!window->browser()->filterCode(QUuid(TeachingCaseFilter::kTimeGroup)).isEmpty());
    QTRY_VERIFY(!window->browser()->filterCode(QUuid(TeachingCaseFilter::kStateGroup)).isEmpty());
    // Let the layout take in the filter groups that just arrived.
    QTest::qWait(200);
    // The kind is part of the file name, so each data row keeps its own picture.
    saveScreen(QStringLiteral("lists-kind-%1.png").arg(kind));
}

void TestUserTeachingCaseWindow::pagesOfFifty()
{
    UserTeachingCaseWindow *window = openWindow(1001, 15);
    DataBrowser *browser = window->browser();
    // 120 cases split into a shown page of 50 and 70 pending.
    QCOMPARE(browser->resourceCount(), 50);
    QCOMPARE(window->pendingCount(), 70);
    // Reaching the end of the list asks for the next page.
    browser->resourceView()->scrollToBottom();
    // Scrolling to the bottom loads the second page (50 + 50). The next request loads the last 20,
    // giving 120 rows on page 3.
    QTRY_COMPARE(browser->resourceCount(), 100);
    browser->requestMoreData();
    QCOMPARE(browser->resourceCount(), 120);
    QCOMPARE(window->pageNo(), 3);
    // Nothing is left: a further request changes nothing.
    window->OnBrowserNeedMoreData();
    QCOMPARE(browser->resourceCount(), 120);
    QCOMPARE(window->pageNo(), 3);
    QStringList names;
    for (int i = 0; i < browser->resourceCount(); ++i)
        names.append(browser->resourceAt(i).name);
    // Newest first means "第120课" (i = 119) leads and "第001课" ends. removeDuplicates returning 0
    // shows that no row was loaded on two pages.
    QCOMPARE(names.first(), QStringLiteral("第120课"));
    QCOMPARE(names.last(), QStringLiteral("第001课"));
    QCOMPARE(names.removeDuplicates(), 0);
}

void TestUserTeachingCaseWindow::filtersAndSearch_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("folder"); // "math", "chinese", "A", or empty
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pending");
    QTest::newRow("all subjects") << "ALL"
                                  << ""
                                  << "" << 50 << 70;
    // "第11" matches "第110课" to "第119课", ten rows that fit one page, so nothing is pending.
    QTest::newRow("search narrows the list") << "ALL"
                                             << ""
                                             << "第11" << 10 << 0;
    // Quotes and comment markers must be matched as plain text; no case name contains them, so the
    // list is empty.
    QTest::newRow("search with SQL text finds nothing") << "ALL"
                                                        << ""
                                                        << "' OR 1=1 --" << 0 << 0;
    QTest::newRow("math textbook, first chapter") << "SX"
                                                  << "math"
                                                  << "" << 30 << 0;
    // The chinese chapter holds names 002, 006, 010 … 118, and only "第002课" and "第006课" contain
    // "第00", giving 2.
    QTest::newRow("chinese textbook, first chapter, searched") << "YW"
                                                               << "chinese"
                                                               << "第00" << 2 << 0;
    // Folder A holds the thirty cases with i % 4 == 2, all on one page.
    QTest::newRow("own folder") << "USER"
                                << "A"
                                << "" << 30 << 0;
    QTest::newRow("local cases: none") << "LOCAL"
                                       << ""
                                       << "" << 0 << 0;
}

void TestUserTeachingCaseWindow::filtersAndSearch()
{
    QFETCH(QString, subject);
    QFETCH(QString, folder);
    QFETCH(QString, search);
    QFETCH(int, rows);
    QFETCH(int, pending);
    UserTeachingCaseWindow *window = openWindow(1001, 15);
    DataBrowser *browser = window->browser();
    browser->chooseSubject(subject);
    // The folder column selects which fixture guid is opened; an empty value keeps the subject's
    // whole list.
    if (folder == QLatin1String("math"))
        browser->openFolder(m_mathChapter);
    else if (folder == QLatin1String("chinese"))
        browser->openFolder(m_chineseChapter);
    else if (folder == QLatin1String("A"))
        browser->openFolder(m_folderA);
    if (!search.isEmpty()) {
        browser->searchBox()->setFocus();
        // Typed as an input method would commit it (key clicks carry Latin-1 only).
        browser->searchBox()->setText(search);
        // Return commits the search as a user pressing Enter would.
        QTest::keyClick(browser->searchBox(), Qt::Key_Return);
    }
    QCOMPARE(browser->resourceCount(), rows);
    QCOMPARE(window->pendingCount(), pending);
    // contains("") is true, so this loop only constrains the rows when a search was typed.
    for (int i = 0; i < browser->resourceCount(); ++i)
        QVERIFY(browser->resourceAt(i).name.contains(search));
    if (folder == QLatin1String("math"))
        saveScreen(QStringLiteral("lists-chapter-tree.png"));
}

void TestUserTeachingCaseWindow::chapterTreeAndFolderChooser()
{
    UserTeachingCaseWindow *window = openWindow(1001, 15);
    DataBrowser *browser = window->browser();
    browser->chooseSubject(QStringLiteral("USER"));
    browser->openFolder(m_folderA);
    QCOMPARE(browser->resourceCount(), 30);
    // Selects the two newest cases in folder A; the first one's name is used later to find it in
    // folder B.
    browser->selectResources({browser->resourceAt(0).id, browser->resourceAt(1).id});
    const QString moved = browser->resourceAt(0).name;
    browser->openMoveChooser();
    QTRY_VERIFY(browser->folderChooser()->isVisible());
    // The chooser shows the grade 07 math chapter tree, then the own-folder tree, which must list
    // at least folders A and B.
    browser->chooseMoveTree(QStringLiteral("CHAPTER"), QStringLiteral("07"), QStringLiteral("SX"));
    QTreeWidget *tree =
        browser->folderChooser()->findChild<QTreeWidget *>(QStringLiteral("folderChooserTree"));
    QVERIFY(tree->topLevelItemCount() >= 1);
    QTest::qWait(200);
    saveScreen(QStringLiteral("lists-folder-chooser.png"));
    browser->chooseMoveTree(QStringLiteral("USER"), QString(), QString());
    QVERIFY(tree->topLevelItemCount() >= 2);

    // Moving into the folder shown refuses at once; moving elsewhere drops the rows here.
    const int before = messageCount();
    // Folder A is the one shown, so the window refuses at once. Moving to B then takes both rows:
    // A drops from 30 to 28 and B rises from 30 to 32.
    browser->confirmMove(m_folderA);
    QCOMPARE(waitForMessage(before), QStringLiteral("导学案已在此文件夹中"));
    browser->confirmMove(m_folderB);
    QTRY_COMPARE_WITH_TIMEOUT(browser->resourceCount(), 28, 10000);
    // A successful move closes the chooser.
    QVERIFY(!browser->folderChooser()->isVisible());
    browser->openFolder(m_folderB);
    QCOMPARE(browser->resourceCount(), 32);
    // resourceIndex maps row 0's id back to a position whose row still carries a name.
    QCOMPARE(browser->resourceAt(browser->resourceIndex(browser->resourceAt(0).id)).name.isEmpty(),
             false);
    bool found = false;
    for (int i = 0; i < browser->resourceCount(); ++i)
        found = found || browser->resourceAt(i).name == moved;
    QVERIFY(found);
}

void TestUserTeachingCaseWindow::foldersAreMadeRenamedAndRemovedInTheTree()
{
    UserTeachingCaseWindow *window = openWindow(1001, 15);
    // Another window of the same user must not add the folder to its textbook tree.
    UserTeachingCaseWindow *other = openWindow(1001, 17);
    DataBrowser *browser = window->browser();
    browser->chooseSubject(QStringLiteral("USER"));
    QTreeWidget *tree = browser->folderTree();
    // Exact, recursive lookup over the whole tree; returns the first match or null.
    auto find = [tree](const QString &name) {
        const QList<QTreeWidgetItem *> found =
            tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };
    browser->openFolder(m_folderA);
    // The name is given with spaces around it and quotes and a slash inside. The tree must show it
    // trimmed with the inner characters kept, under folder A, which is open.
    browser->createFolder(QStringLiteral("  期中 \"复习\" / 2  "));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("期中 \"复习\" / 2")), 10000);
    QVERIFY(find(QStringLiteral("期中 \"复习\" / 2"))->parent() == find(QStringLiteral("复习")));
    // The same user's kind 17 window must not get the new folder.
    QVERIFY(
        other->browser()
            ->folderTree()
            ->findItems(QStringLiteral("期中 \"复习\" / 2"), Qt::MatchExactly | Qt::MatchRecursive)
            .isEmpty());
    QTreeWidgetItem *made = find(QStringLiteral("期中 \"复习\" / 2"));
    // The folder guid is kept under Qt::UserRole + 1 in column 0.
    const QUuid guid = made->data(0, Qt::UserRole + 1).toUuid();
    // Rename and delete go through the window's handlers and finish later, so each result is
    // polled.
    window->OnFolderRename(guid, QStringLiteral("期末"));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("期末")), 10000);
    window->OnBroswerDelFolder(guid);
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("期末")), 10000);
    // The store's kind 15 folder list must no longer hold the deleted guid.
    FolderInfosPtr folders;
    CommonData::Instance(1001)->GetFolderList(15, folders);
    for (const FolderInfo &folder : qAsConst(*folders))
        QVERIFY(folder.guid != guid);
}

void TestUserTeachingCaseWindow::publishedCaseReachesTheOpenStudentWindow()
{
    QVERIFY(HostUserModule::instance()->signIn(2002));
    UserTeachingCaseWindow *window = openWindow(2002, 16);
    DataBrowser *browser = window->browser();
    // Student 2002 received the 30 published cases but submitted none, so the unviewed list starts
    // at 30.
    QCOMPARE(browser->resourceCount(), 30);
    // The student's updaters run on the update manager's schedule, as after a sign-in.
    DataUpdateManager *updates = DataUpdateManager::Instance(2002);
    // A 200 ms interval lets the receive updater pick up the new case well within the 15-second
    // wait.
    updates->setIntervalMs(200);
    NotifyDispatch::signIn(HostUserModule::instance(), 2002);

    GuidanceData wang(1001);
    // Index 100 is the still-unpublished "第101课". Its send is the newest, so it must arrive as row
    // 0.
    QCOMPARE(publish(wang, 1001, m_cases.at(100), {DemoSchool::kClassOne}), 1);
    QTRY_COMPARE_WITH_TIMEOUT(browser->resourceCount(), 31, 15000);
    QCOMPARE(browser->resourceAt(0).name, QStringLiteral("第101课"));
    QTest::qWait(200);
    saveScreen(QStringLiteral("lists-student-new-case.png"));
    // Removing the student's receive updater keeps it from running into later tests.
    updates->RemoveDataUpdateItem(UserReceiveGuidanceUpdater::UpdaterInstance(2002));
}

void TestUserTeachingCaseWindow::removalDropsTheRowInEveryWindow()
{
    // Window one narrows to folder B, while window two keeps the first page of all subjects.
    UserTeachingCaseWindow *one = openWindow(1001, 15);
    UserTeachingCaseWindow *two = openWindow(1001, 15);
    one->browser()->chooseSubject(QStringLiteral("USER"));
    one->browser()->openFolder(m_folderB);
    const QUuid row = one->browser()->resourceAt(0).id;
    const TeachCaseLocalItemPtr item = one->caseOfRow(row);
    // Folder B's newest case is i = 119, "第120课", which is also the newest overall, so it is on
    // window two's first page as well.
    QVERIFY(!two->rowOfCase(item->guid).isNull());
    const int twoBefore = two->browser()->resourceCount();
    one->browser()->selectResources({row});
    // Deletion takes both the question and the confirmation.
    one->browser()->askDelete();
    one->browser()->confirmDelete();
    QTRY_VERIFY_WITH_TIMEOUT(one->rowOfCase(item->guid).isNull(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(two->rowOfCase(item->guid).isNull(), 10000);
    // The other window refilled its page from what was pending.
    QCOMPARE(two->browser()->resourceCount(), twoBefore);
    GuidanceData data(1001);
    TeachCaseLocalItemPtr stored;
    // A result of 0 means the case is no longer stored for kind 15.
    QCOMPARE(data.GetUserGuidancebyGuid(1001, item->guid, 15, stored), 0);
}

void TestUserTeachingCaseWindow::twoWindowsRenameTheSameCase()
{
    UserTeachingCaseWindow *one = openWindow(1001, 15);
    UserTeachingCaseWindow *two = openWindow(1001, 15);
    // Row 3 is the fourth newest case; both windows show the same first page in the same order.
    const QUuid rowOne = one->browser()->resourceAt(3).id;
    const TeachCaseLocalItemPtr item = one->caseOfRow(rowOne);
    const QUuid rowTwo = two->rowOfCase(item->guid);
    const int before = messageCount();
    // Both renames are sent without waiting in between. The later one must win in both windows,
    // and neither rename may raise a message box.
    one->OnResourceRename(rowOne, QStringLiteral("甲改的"), QUuid());
    two->OnResourceRename(rowTwo, QStringLiteral("乙改的"), QUuid());
    QTRY_VERIFY_WITH_TIMEOUT(one->browser()->resourceAt(3).name == QStringLiteral("乙改的"), 10000);
    QCOMPARE(two->browser()->resourceAt(two->browser()->resourceIndex(rowTwo)).name,
             QStringLiteral("乙改的"));
    QTest::qWait(100);
    QVERIFY(messageCount() <= before);
}

void TestUserTeachingCaseWindow::failureMessages_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rename to an empty name") << "rename-empty"
                                             << "导学案重命名失败";
    QTest::newRow("move into a folder that is gone") << "move-gone"
                                                     << "导学案移动失败";
    QTest::newRow("delete a case removed elsewhere") << "delete-gone"
                                                     << "导学案删除失败";
    QTest::newRow("folder with a blank name") << "folder-blank"
                                              << "文件夹创建失败";
    QTest::newRow("rename a folder to blanks") << "folder-rename-blank"
                                               << "文件夹重命名失败";
    QTest::newRow("export outside the local list") << "export"
                                                   << "本地导学案才提供此功能";
    QTest::newRow("signed out") << "signed-out"
                                << "无法连接学校服务器，操作未执行";
    QTest::newRow("school store gone") << "store-gone"
                                       << "无法连接学校服务器，操作未执行";
}

void TestUserTeachingCaseWindow::failureMessages()
{
    QFETCH(QString, action);
    QFETCH(QString, expected);
    UserTeachingCaseWindow *window = openWindow(1001, 15);
    DataBrowser *browser = window->browser();
    // Row 5 is the target, and its name and the row count are kept to check the list after the
    // failure.
    const ResourceDataItem row = browser->resourceAt(5);
    const TeachCaseLocalItemPtr item = window->caseOfRow(row.id);
    const int rows = browser->resourceCount();
    const int before = messageCount();
    if (action == QLatin1String("rename-empty")) {
        window->OnResourceRename(row.id, QStringLiteral("  "), QUuid());
    } else if (action == QLatin1String("move-gone")) {
        // A fresh random guid names no folder.
        window->OnBroswerDataMove({row.id}, QUuid::createUuid(), QUuid());
    } else if (action == QLatin1String("delete-gone")) {
        // A separate data object removes the case from the store, so the window still shows a row
        // whose case is gone.
        GuidanceData elsewhere(1001);
        auto remove = TeachingCaseOperateItemPtr::create();
        remove->userId = 1001;
        remove->caseGuids = {item->guid};
        // answer waits for the removal reply, which must be 1.
        QCOMPARE(answer<TeachingCaseOperateItem>(elsewhere,
                                                 &GuidanceData::OnGuidanceReMove,
                                                 [&] { elsewhere.ReMoveGuidance(0, remove); }),
                 1);
        window->OnBroswerDataDelete({row.id}, QUuid());
    } else if (action == QLatin1String("folder-blank")) {
        browser->chooseSubject(QStringLiteral("USER"));
        window->OnFolderCreate(QStringLiteral(" "), QUuid());
    } else if (action == QLatin1String("folder-rename-blank")) {
        window->OnFolderRename(m_folderA, QStringLiteral(" "));
    } else if (action == QLatin1String("export")) {
        bool asked = false;
        // The replaced chooser records whether export asked for a file. Kind 15 is refused before
        // any file is asked for.
        window->setSaveFileChooser([&asked](QWidget *, const QString &) {
            asked = true;
            return QStringLiteral("/tmp/x.guidance");
        });
        window->OnUserDefineFunc(QUuid(TeachingCaseFunction::kExport), {row.id});
        QVERIFY(!asked);
    } else if (action == QLatin1String("signed-out")) {
        // After sign-out the rename must fail with the server message, not change the name.
        HostUserModule::instance()->signOut();
        window->OnResourceRename(row.id, QStringLiteral("不会改"), QUuid());
    } else if (action == QLatin1String("store-gone")) {
        // A school folder that cannot exist: below a plain file.
        QTemporaryFile blocker;
        QVERIFY(blocker.open());
        // The school folder is set below a plain temporary file, so no folder can be made there.
        SchoolSettings::setSchoolDir(blocker.fileName() + QStringLiteral("/school"));
        window->OnBroswerDataMove({row.id}, m_folderB, QUuid());
        const QString text = waitForMessage(before);
        // The fixture's folder is restored before comparing, because a failing QCOMPARE returns at
        // once and would leave later tests on the unusable folder.
        m_school->use();
        QCOMPARE(text, expected);
    }
    // For store-gone this finds the same box again, since none was closed in between.
    QCOMPARE(waitForMessage(before), expected);
    QCOMPARE(QQuickMessageBox::visibleMessages().last()->title(), QStringLiteral("提示"));
    if (action == QLatin1String("delete-gone")) {
        saveScreen(QStringLiteral("lists-failure-message.png"));
        // The case went elsewhere: the failure makes the window look again, and the row goes.
        QTRY_VERIFY_WITH_TIMEOUT(window->rowOfCase(item->guid).isNull(), 10000);
        // The window had pending cases, so dropping the row leaves the count unchanged.
        QCOMPARE(browser->resourceCount(), rows);
    }
    // A failure leaves the list as it was; nothing that is not there is shown.
    if (action != QLatin1String("folder-blank") && action != QLatin1String("delete-gone")) {
        QCOMPARE(browser->resourceCount(), rows);
        QCOMPARE(browser->resourceAt(5).name, row.name);
    }
}

namespace {

// Puts a case's files into the download folder, as a finished download leaves them.
void placeFiles(const TeachCaseLocalItem &item)
{
    // Makes one directory per resource under DownloadDir, named by guidKey of the resource guid,
    // each holding a one-byte file. A failed QVERIFY here returns only from this helper.
    for (const TeachCaseResourceEntry &resource : item.resources) {
        const QString dir = DownloadDir() + SchoolFileStore::guidKey(resource.guid);
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/file.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
}

} // namespace

void TestUserTeachingCaseWindow::stateFilterOnTheSentList()
{
    UserTeachingCaseWindow *window = openWindow(1001, 17);
    DataBrowser *browser = window->browser();
    // The sent list holds the 30 published cases.
    const int all = browser->resourceCount();
    const ResourceDataItem row = browser->resourceAt(2);
    const TeachCaseLocalItemPtr item = window->caseOfRow(row.id);
    // The files are present, but localTime is still unset, which this filter treats as not
    // downloaded.
    placeFiles(*item);
    QVERIFY(!item->localTime.isValid());
    const QUuid states(TeachingCaseFilter::kStateGroup);
    QTRY_VERIFY(!browser->filterCode(states).isEmpty());
    // Files here but never opened: not "downloaded" on a sent list.
    browser->chooseFilter(states, QStringLiteral("2"));
    QCOMPARE(browser->resourceCount(), 0);
    browser->chooseFilter(states, QStringLiteral("1"));
    QCOMPARE(browser->resourceCount(), all);
    // The item is the pointer the window holds, so the new localTime is seen by the next filter
    // pass without a reload.
    item->localTime = QDateTime::currentDateTime();
    browser->chooseFilter(states, QStringLiteral("2"));
    // With localTime set, code "2" shows just this case, "1" the other all − 1, and "0" all rows
    // again.
    QCOMPARE(browser->resourceCount(), 1);
    QCOMPARE(window->caseOfRow(browser->resourceAt(0).id)->guid, item->guid);
    browser->chooseFilter(states, QStringLiteral("1"));
    QCOMPARE(browser->resourceCount(), all - 1);
    browser->chooseFilter(states, QStringLiteral("0"));
    QCOMPARE(browser->resourceCount(), all);
}

void TestUserTeachingCaseWindow::openRulesPerKind()
{
    // The sent list refreshes the case's data and opens its statistics, never the player.
    UserTeachingCaseWindow *sent = openWindow(1001, 17);
    QSignalSpy statistics(sent, &UserTeachingCaseWindow::statisticsRequested);
    QSignalSpy plays(sent, &UserTeachingCaseWindow::playRequested);
    const ResourceDataItem row = sent->browser()->resourceAt(0);
    // Placed files let the open proceed without a download.
    placeFiles(*sent->caseOfRow(row.id));
    sent->OnFileOpen(row.id, row.name);
    QTRY_COMPARE_WITH_TIMEOUT(statistics.size(), 1, 10000);
    // The first signal argument is the case's caseGuid; the third is false on the sent list.
    QCOMPARE(statistics.first().at(0).toUuid(), sent->caseOfRow(row.id)->caseGuid);
    QCOMPARE(statistics.first().at(2).toBool(), false);
    QVERIFY(plays.isEmpty());
    // After opening, both state columns of the row are expected to read 3.
    QCOMPARE(sent->browser()->resourceAt(0).inkState, 3);
    QCOMPARE(sent->browser()->resourceAt(0).downloadState, 3);

    // A missing download on the sent list: the fetch starts, the row shows it, nothing opens.
    const ResourceDataItem other = sent->browser()->resourceAt(1);
    QSignalSpy states(sent->manager(), &UserTeachingCaseDataManager::DownloaderState);
    sent->OnFileOpen(other.id, other.name);
    QTRY_VERIFY_WITH_TIMEOUT(
        !states.isEmpty() && states.last().at(1).value<DownloadState>() == DownloadFailed, 10000);
    QTRY_COMPARE(sent->browser()->resourceAt(1).downloadState, int(DownloadFailed));
    QTest::qWait(100);
    // The failed fetch opens nothing, so the statistics count stays at 1.
    QCOMPARE(statistics.size(), 1);

    // The student's viewed case with a question set opens the question statistics.
    QVERIFY(HostUserModule::instance()->signIn(2001));
    UserTeachingCaseWindow *viewed = openWindow(2001, 18);
    QSignalSpy viewedStatistics(viewed, &UserTeachingCaseWindow::statisticsRequested);
    QSignalSpy viewedPlays(viewed, &UserTeachingCaseWindow::playRequested);
    // Case 0 carries the question set, and student 2001 viewed it, so it is on the kind 18 list.
    const QUuid withQuestions = viewed->rowOfCase(m_cases.at(0));
    QVERIFY(!withQuestions.isNull());
    placeFiles(*viewed->caseOfRow(withQuestions));
    viewed->OnFileOpen(withQuestions, QString());
    QTRY_COMPARE_WITH_TIMEOUT(viewedStatistics.size(), 1, 10000);
    // The third argument is true for the question statistics.
    QCOMPARE(viewedStatistics.first().at(2).toBool(), true);
    QVERIFY(viewedPlays.isEmpty());
}

void TestUserTeachingCaseWindow::keyboardReachesTheRows()
{
    UserTeachingCaseWindow *window = openWindow(1001, 15);
    QTableView *view = window->browser()->resourceView();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // Two Down presses move the current row and leave exactly one row selected.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(window->browser()->selectedResources().size(), 1);
    QSignalSpy opened(window->browser(), &DataBrowser::broswerItemOpen);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    // Ctrl+End reaches the last row and with it the next page.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE(window->browser()->resourceCount(), 100);
    // Delete asks first; nothing goes without the confirmation.
    QSignalSpy deleted(window->browser(), &DataBrowser::broswerDataDelete);
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(deleted.isEmpty());
}

void TestUserTeachingCaseWindow::renameInPlace_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // empty: the old name stays
    QTest::addColumn<QString>("message"); // empty: none
    QTest::newRow("a new name") << "Lesson one"
                                << "Lesson one"
                                << "";
    QTest::newRow("blanks around are dropped") << "  Lesson two  "
                                               << "Lesson two"
                                               << "";
    // A blank name raises this message and keeps the old name.
    QTest::newRow("an empty name is refused") << "   "
                                              << ""
                                              << "名称不能为空";
}

void TestUserTeachingCaseWindow::renameInPlace()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    UserTeachingCaseWindow *window = openWindow(1001, 15);
    DataBrowser *browser = window->browser();
    QTableView *view = browser->resourceView();
    // Row 7 is selected so that F2 opens the editor on it.
    const ResourceDataItem row = browser->resourceAt(7);
    browser->selectResources({row.id});
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    const int before = messageCount();
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    // The editor is polled for, because it appears only after the view handles F2.
    QTRY_VERIFY((editor = view->findChild<QLineEdit *>()) && editor->isVisible());
    QCOMPARE(editor->text(), row.name);
    // Selecting all first makes the typed text replace the old name.
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    if (shown.isEmpty()) {
        QCOMPARE(waitForMessage(before), message);
        QCOMPARE(browser->resourceAt(7).name, row.name);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(browser->resourceAt(7).name, shown, 10000);
    GuidanceData data(1001);
    TeachCaseLocalItemPtr stored;
    // A result of 1 means the case was found, and its stored name must match what the row shows.
    QCOMPARE(data.GetUserGuidancebyGuid(1001, window->caseOfRow(row.id)->guid, 15, stored), 1);
    QCOMPARE(stored->name, shown);
}

void TestUserTeachingCaseWindow::fitsSmallAndLargeScreens_data()
{
    QTest::addColumn<QSize>("size");
    // Covers a small laptop screen and a 4K screen.
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("4K") << QSize(3840, 2160);
}

void TestUserTeachingCaseWindow::fitsSmallAndLargeScreens()
{
    QFETCH(QSize, size);
    UserTeachingCaseWindow *window = openWindow(1001, 15);
    // The browser is expected to grow to fill the fixed size.
    window->setFixedSize(size);
    DataBrowser *browser = window->browser();
    QTRY_COMPARE(browser->size(), size);
    // Every control is on the window, none squeezed to nothing.
    const QStringList names{"homeButton",
                            "searchBox",
                            "closeButton",
                            "gradeList",
                            "subjectList",
                            "moveButton",
                            "renameButton",
                            "resourceList",
                            "moreButton"};
    for (const QString &name : names) {
        QWidget *widget = browser->findChild<QWidget *>(name);
        QVERIFY2(widget && widget->isVisible(), qPrintable(name));
        // Maps the widget's origin into browser coordinates; its whole rect must lie inside the
        // window, with at least 24 × 16 pixels.
        const QRect area(widget->mapTo(browser, QPoint(0, 0)), widget->size());
        QVERIFY2(QRect(QPoint(0, 0), size).contains(area), qPrintable(name));
        QVERIFY2(widget->width() >= 24 && widget->height() >= 16, qPrintable(name));
    }
    // Rows grow with the screen so that text stays readable from the back of a classroom.
    const int rowHeight = browser->resourceView()->verticalHeader()->defaultSectionSize();
    // At 768 pixels rows must be at least 768 / 40 = 19 pixels tall, and at 2160 at least 54. The
    // viewport must fit at least six rows: 114 and 324 pixels.
    QVERIFY(rowHeight >= size.height() / 40);
    QVERIFY(browser->resourceView()->viewport()->height() >= 6 * rowHeight);
    QTest::qWait(100);
    saveScreen(QStringLiteral("lists-size-%1x%2.png").arg(size.width()).arg(size.height()));
}

QTEST_MAIN(TestUserTeachingCaseWindow)
#include "tst_userteachingcasewindow.moc"
