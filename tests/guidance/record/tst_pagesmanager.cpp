/*
 * Exercises PagesManager, which keeps an ordered list of board pages, a current index, ids that
 * only ever grow, and a pagesChanged(current index, page count) signal. It also imports converted
 * slide pictures from a folder and builds the thumbnail list for the page overview. Each test
 * builds its own manager and calls reset() first, which gives one blank page with id 0. The slide
 * tests get their picture files from makeSlides, which writes into a fresh folder under the shared
 * temporary directory.
 */
#include "record/pagesmanager.h"

#include <QtTest>

class TestPagesManager : public QObject
{
    Q_OBJECT

private slots:
    void resetStartsWithOneBlankPage();
    void appendInsertsAfterCurrent();
    void idsAreNeverReused();
    void navigation();
    void removeCurrentPage_data();
    void removeCurrentPage();
    void slideNumbers_data();
    void slideNumbers();
    void slidesInNumberOrder();
    void slidesReplaceBlankPageOnEmptyBoard_data();
    void slidesReplaceBlankPageOnEmptyBoard();
    void slideFolderErrors();
    void thumbnails_data();
    void thumbnails();
    void thumbnailSlotsLeaveCurrentAlone();

private:
    QString makeSlides(const QStringList &names);
    // Shared by every test function for its whole run; makeSlides only ever adds folders to it.
    QTemporaryDir m_dir;
};

QString TestPagesManager::makeSlides(const QStringList &names)
{
    // A new UUID-named subfolder per call keeps files written by earlier tests or data rows out of
    // later folder scans.
    const QString folder = m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(folder);
    for (const QString &name : names) {
        QFile file(folder + '/' + name);
        file.open(QIODevice::WriteOnly);
        // The bytes are placeholders: the import tests only depend on the file names and their
        // suffixes.
        file.write("jpeg");
    }
    return folder;
}

// Page ids in list order, so one comparison checks both the order of the pages and how their ids
// were assigned.
static QList<int> ids(const PagesManager &pages)
{
    QList<int> result;
    for (const BoardPagePtr &page : pages.pages())
        result << page->id;
    return result;
}

void TestPagesManager::resetStartsWithOneBlankPage()
{
    PagesManager pages;
    QSignalSpy changed(&pages, &PagesManager::pagesChanged);
    pages.reset();
    QCOMPARE(pages.count(), 1);
    QCOMPARE(pages.currentIndex(), 0);
    QCOMPARE(pages.nextId(), 1);
    QCOMPARE(pages.currentPage()->id, 0);
    QCOMPARE(pages.currentPage()->backImage, QString());
    // Spy arguments are (current index, page count): reset emits once, for a single page at index
    // 0.
    QCOMPARE(changed.takeFirst(), (QVariantList{0, 1}));

    // clear() empties the pages and sets the current index to -1 and the id counter back to 0. It
    // keeps the resume page id set just before.
    pages.setResumeBoardPageId(4);
    pages.clear();
    QCOMPARE(pages.count(), 0);
    QCOMPARE(pages.currentIndex(), -1);
    QCOMPARE(pages.nextId(), 0);
    QCOMPARE(pages.resumeBoardPageId(), 4);
    QVERIFY(pages.currentPage().isNull());
}

void TestPagesManager::appendInsertsAfterCurrent()
{
    PagesManager pages;
    pages.reset();
    // While the last page is current, each append lands at the end, so the ids stay in list order.
    pages.appendOnePage();
    pages.appendOnePage();
    QCOMPARE(ids(pages), (QList<int>{0, 1, 2}));
    QVERIFY(pages.select(0));
    QSignalSpy changed(&pages, &PagesManager::pagesChanged);
    // With page 0 current, the new page goes right after it and becomes current. Its id, 3, comes
    // from the counter, not from its position.
    QVERIFY(pages.appendOnePage());
    QCOMPARE(ids(pages), (QList<int>{0, 3, 1, 2}));
    QCOMPARE(pages.currentIndex(), 1);
    QCOMPARE(changed.takeFirst(), (QVariantList{1, 4}));
}

void TestPagesManager::idsAreNeverReused()
{
    PagesManager pages;
    pages.reset();
    for (int i = 0; i < 3; ++i)
        pages.appendOnePage();
    // gotoPageId looks a page up by id, not by index; id 3 is the last of four pages here.
    QVERIFY(pages.gotoPageId(3));
    QVERIFY(pages.removeCurrentPage());
    // The counter already stands at 4, so the freed id 3 is skipped.
    pages.appendOnePage();
    QCOMPARE(pages.currentPage()->id, 4);
    QVERIFY(!pages.gotoPageId(3));
}

void TestPagesManager::navigation()
{
    PagesManager pages;
    // Before reset() there are no pages, so no id can be found.
    QVERIFY(!pages.gotoPageId(0));
    pages.reset();
    pages.appendOnePage();
    QSignalSpy changed(&pages, &PagesManager::pagesChanged);
    // After the append the last page is current, so next() fails. prior() then moves to 0, and a
    // second prior() fails; only the successful move signals.
    QVERIFY(!pages.next());
    QVERIFY(pages.prior());
    QVERIFY(!pages.prior());
    QCOMPARE(changed.count(), 1);
    // select() returns false when the index is already current or out of range.
    QVERIFY(!pages.select(0)); // already current
    QVERIFY(!pages.select(2));
    QVERIFY(!pages.select(-1));
    QVERIFY(pages.select(1));
    QCOMPARE(changed.count(), 1); // select never signals
    // Unlike select(), gotoPageId emits pagesChanged, here for index 0 of two pages.
    QVERIFY(pages.gotoPageId(0));
    QCOMPARE(changed.last(), (QVariantList{0, 2}));
    // go2 takes an index and signals as well.
    pages.go2(1);
    QCOMPARE(pages.currentIndex(), 1);
    QCOMPARE(changed.last(), (QVariantList{1, 2}));
}

void TestPagesManager::removeCurrentPage_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<int>("currentId");
    // Page ids equal their starting indexes, so currentId names the page left current. For
    // example, removing index 1 of four leaves ids 0, 2 and 3 with id 2 current, while removing
    // index 1 of three leaves id 0 current.
    QTest::newRow("first of three: the second moves in") << 3 << 0 << true << 1;
    QTest::newRow("second of three: step back to the first") << 3 << 1 << true << 0;
    QTest::newRow("second of four: the third moves in") << 4 << 1 << true << 2;
    QTest::newRow("last of three: step back") << 3 << 2 << true << 1;
    // A lone page is never removed, and removeCurrentPage() then returns false.
    QTest::newRow("the only page stays") << 1 << 0 << false << 0;
}

void TestPagesManager::removeCurrentPage()
{
    QFETCH(int, pageCount);
    QFETCH(int, current);
    QFETCH(bool, removed);
    QFETCH(int, currentId);
    PagesManager pages;
    pages.reset();
    // Starts at 1 because reset() already made the first page.
    for (int i = 1; i < pageCount; ++i)
        pages.appendOnePage();
    // For current 0 this select() returns false, because page 0 is already current; the test
    // ignores that result.
    pages.select(current);
    QCOMPARE(pages.removeCurrentPage(), removed);
    QCOMPARE(pages.count(), removed ? pageCount - 1 : pageCount);
    QCOMPARE(pages.currentPage()->id, currentId);
}

void TestPagesManager::slideNumbers_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<int>("number");
    // The number after the slide prefix is parsed, and a bare number is accepted too. Anything
    // else, including a non-digit tail or another prefix, gives 0.
    QTest::newRow("slide 10") << QStringLiteral("幻灯片10") << 10;
    QTest::newRow("bare number") << "7" << 7;
    QTest::newRow("unreadable") << QStringLiteral("幻灯片A") << 0;
    QTest::newRow("other word") << "slide3" << 0;
}

void TestPagesManager::slideNumbers()
{
    QFETCH(QString, baseName);
    QFETCH(int, number);
    QCOMPARE(PagesManager::slideNumber(baseName), number);
}

void TestPagesManager::slidesInNumberOrder()
{
    const QString folder = makeSlides({QStringLiteral("幻灯片10.JPG"),
                                       QStringLiteral("幻灯片2.JPG"),
                                       QStringLiteral("幻灯片1.JPG"),
                                       QStringLiteral("幻灯片3.jpg")});
    PagesManager pages;
    pages.reset();
    // A non-empty boardData marks the blank page as drawn, so the import keeps it.
    pages.currentPage()->boardData << "{\"x\":1}";
    QSignalSpy changed(&pages, &PagesManager::pagesChanged);
    // The second argument tells the import whether the board is empty; false keeps the blank page
    // here.
    QVERIFY(pages.appendPagesFromPpt(folder, false));
    QStringList backImages;
    for (const BoardPagePtr &page : pages.pages())
        backImages << page->backImage;
    // Lower-case ".jpg" is not a converted slide; the drawn blank page stays in front.
    QCOMPARE(backImages,
             (QStringList{"",
                          '"' + folder + QStringLiteral("/幻灯片1.JPG") + '"',
                          '"' + folder + QStringLiteral("/幻灯片2.JPG") + '"',
                          '"' + folder + QStringLiteral("/幻灯片10.JPG") + '"'}));
    // The slides are sorted by number (1, 2, 10), not as strings, and get ids 1 to 3 after the
    // kept blank page. Each back image is stored wrapped in double quotes.
    QCOMPARE(ids(pages), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(pages.currentIndex(), 1);
    // The first imported slide becomes current: index 1 of four pages.
    QCOMPARE(changed.takeFirst(), (QVariantList{1, 4}));
}

void TestPagesManager::slidesReplaceBlankPageOnEmptyBoard_data()
{
    QTest::addColumn<bool>("boardEmpty");
    QTest::addColumn<bool>("blankIsSlide");
    QTest::addColumn<int>("count");
    // The blank page is replaced only when the board is reported empty and the current page has no
    // back image.
    QTest::newRow("blank page, empty board: replaced") << true << false << 2;
    QTest::newRow("blank page, drawn board: kept") << false << false << 3;
    QTest::newRow("slide page, empty board: kept") << true << true << 3;
}

void TestPagesManager::slidesReplaceBlankPageOnEmptyBoard()
{
    QFETCH(bool, boardEmpty);
    QFETCH(bool, blankIsSlide);
    QFETCH(int, count);
    const QString folder =
        makeSlides({QStringLiteral("幻灯片1.JPG"), QStringLiteral("幻灯片2.JPG")});
    PagesManager pages;
    pages.reset();
    // A back image makes the current page count as a slide, so it is kept even on an empty board.
    if (blankIsSlide)
        pages.currentPage()->backImage = "\"/somewhere/1.JPG\"";
    QVERIFY(pages.appendPagesFromPpt(folder, boardEmpty));
    QCOMPARE(pages.count(), count);
    // The first imported slide is current: index 0 when the blank page was replaced (count 2),
    // otherwise index 1.
    QCOMPARE(pages.currentIndex(), count - 2);
    QVERIFY(pages.currentPage()->backImage.endsWith(QStringLiteral("幻灯片1.JPG\"")));
    // The id is 1 in every row: even a replaced blank page keeps its id 0 out of reuse.
    QCOMPARE(pages.currentPage()->id, 1);
}

void TestPagesManager::slideFolderErrors()
{
    PagesManager pages;
    pages.reset();
    QSignalSpy changed(&pages, &PagesManager::pagesChanged);
    // ignoreMessage also makes the warning required: if it is not printed, the test fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("doesnot exist\\.$"));
    QVERIFY(!pages.appendPagesFromPpt(m_dir.filePath("missing"), true));
    // A conversion that produced nothing must not take the blank page away.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("holds no slide pictures\\.$"));
    QVERIFY(!pages.appendPagesFromPpt(makeSlides({"notes.txt"}), true));
    // Neither failed import changed the pages or emitted pagesChanged.
    QCOMPARE(pages.count(), 1);
    QCOMPARE(pages.currentIndex(), 0);
    QVERIFY(changed.isEmpty());
}

void TestPagesManager::thumbnails_data()
{
    QTest::addColumn<QString>("thumbnailPath");
    QTest::addColumn<QString>("backImage");
    QTest::addColumn<QString>("expectedUrl");
    // thumbnailPath wins over backImage. A backImage is used with its quotes stripped, and a page
    // with neither gives an empty URL.
    QTest::newRow("captured thumbnail wins") << "/t/3.jpg"
                                             << "\"/s/1.JPG\""
                                             << "file:///t/3.jpg";
    QTest::newRow("slide picture without quotes") << ""
                                                  << "\"/s/1.JPG\""
                                                  << "file:///s/1.JPG";
    QTest::newRow("blank page") << ""
                                << ""
                                << "";
}

void TestPagesManager::thumbnails()
{
    QFETCH(QString, thumbnailPath);
    QFETCH(QString, backImage);
    QFETCH(QString, expectedUrl);
    PagesManager pages;
    pages.reset();
    pages.currentPage()->thumbnailPath = thumbnailPath;
    pages.currentPage()->backImage = backImage;
    const QVariantList list = pages.thumbnails();
    QCOMPARE(list.size(), 1);
    // Each entry is a map with the single key thumbnail_url_.
    QCOMPARE(list.first().toMap(), (QVariantMap{{"thumbnail_url_", expectedUrl}}));
}

void TestPagesManager::thumbnailSlotsLeaveCurrentAlone()
{
    PagesManager pages;
    pages.reset();
    pages.appendOnePage();
    pages.appendOnePage();
    QSignalSpy changed(&pages, &PagesManager::pagesChanged);
    // Calling by name shows that move and remove are reachable through the meta-object. Moving
    // index 0 to 2 turns ids 0,1,2 into 1,2,0.
    QVERIFY(QMetaObject::invokeMethod(&pages, "move", Q_ARG(int, 0), Q_ARG(int, 2)));
    QCOMPARE(ids(pages), (QList<int>{1, 2, 0}));
    QVERIFY(QMetaObject::invokeMethod(&pages, "remove", Q_ARG(int, 1)));
    // An out-of-range index is ignored.
    pages.remove(5);
    QCOMPARE(ids(pages), (QList<int>{1, 0}));
    // move and remove never adjust the current index or signal. After shrinking to two pages, the
    // current index 2 names no page and currentPage() is null.
    QCOMPARE(pages.currentIndex(), 2);
    QVERIFY(changed.isEmpty());
    QVERIFY(pages.currentPage().isNull());
}

QTEST_GUILESS_MAIN(TestPagesManager)
#include "tst_pagesmanager.moc"
