/*
 * Checks how CoverPageView reads a case folder and how its scene shows the result. The folder can
 * hold a description JSON, a custom cover and a teacher picture. coverPageOf turns it into a
 * seven-entry list and falls back to a built-in cover beside the program and to a head image in
 * the resources. The data-driven test writes one folder per row under a temporary directory, with
 * good, malformed or missing descriptions. The scene test shows a broken folder, then a good one,
 * waits for both pictures, saves a screenshot and closes the window with its button.
 */
#include "authoring/coverpageview.h"
#include "casefiles.h"
#include "testdatalocation.h"
#include "testpictures.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Gives the cover as a file URL string, the same form coverPageOf returns. For example, builtIn(2)
// gives the URL of <program dir>/LearnCaseHtml/image/cover2.jpg.
QString builtIn(int digit)
{
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath()
                               + QString("/LearnCaseHtml/image/cover%1.jpg").arg(digit))
        .toString();
}

// cover_img is the string "2", so rows using this description expect built-in cover 2. It is also
// the only description whose remark, grade, subject and teacher are compared.
const QByteArray kDescription =
    R"({"guidance_type":1,"folderguid":"","guidance_name":"有理数的加法",
"teacher_name":"王老师","cover_img":"2","remark":"先看微课，再做练习。","grade_name":"七年级",
"subject_name":"数学","appendix":[],"duration":95000})";

} // namespace

class TestCoverPageView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void coverPage_data();
    void coverPage();
    void sceneShowsTheCaseAndCloses();

private:
    QString caseFolder(const QString &name) const;

    TestDataLocation m_data;
    QTemporaryDir m_dir;
};

void TestCoverPageView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every fallback row compares against builtIn(0), and the scene test waits for that picture to
    // load, so a missing file would make both fail later and less clearly.
    if (!QFileInfo::exists(QUrl(builtIn(0)).toLocalFile()))
        QFAIL("the host's built-in covers are not beside the test (host_assets)");
}

QString TestCoverPageView::caseFolder(const QString &name) const
{
    // The trailing '/' lets callers append CaseFiles names directly. mkpath also succeeds when the
    // folder already exists.
    const QString folder = m_dir.filePath(name) + '/';
    QDir().mkpath(folder);
    return folder;
}

void TestCoverPageView::coverPage_data()
{
    QTest::addColumn<QByteArray>("description"); // "-" for none
    QTest::addColumn<bool>("ownCover");
    QTest::addColumn<bool>("teacherPicture");
    QTest::addColumn<QString>("expectedCover"); // "own" or a built-in digit
    QTest::addColumn<QString>("expectedTitle");

    QTest::newRow("own cover and teacher picture")
        << kDescription << true << true << "own" << QStringLiteral("有理数的加法");
    QTest::newRow("built-in cover named by cover_img")
        << kDescription << false << false << "2" << QStringLiteral("有理数的加法");
    // A JSON number names a built-in cover just as a digit string does.
    QTest::newRow("cover_img as a number")
        << QByteArray(R"({"cover_img":3,"guidance_name":"x"})") << false << false << "3"
        << "x";
    // The value comes with the case: it never becomes part of a path.
    QTest::newRow("cover_img not a digit")
        << QByteArray(R"({"cover_img":"/../../../etc/passwd#","guidance_name":"x"})") << false
        << false << "0"
        << "x";
    // A URL in cover_img also falls back to cover 0 rather than being loaded.
    QTest::newRow("cover_img of a cloud custom cover")
        << QByteArray(R"({"cover_img":"file:///tmp/elsewhere/cover","guidance_name":"x"})") << false
        << false << "0"
        << "x";
    // Without a description, the own cover and teacher picture are still used and the title is
    // empty.
    QTest::newRow("no description") << QByteArray("-") << true << true << "own"
                                    << "";
    // Truncated JSON still warns and falls back, while the teacher picture from the folder is
    // kept.
    QTest::newRow("description not JSON")
        << QByteArray("{\"guidance_name\": \"half") << false << true << "0"
        << "";
    // A top-level array is not an object, so it is treated like a bad description.
    QTest::newRow("description an array")
        << QByteArray("[\"guidance_name\"]") << false << false << "0"
        << "";
}

void TestCoverPageView::coverPage()
{
    QFETCH(QByteArray, description);
    QFETCH(bool, ownCover);
    QFETCH(bool, teacherPicture);
    QFETCH(QString, expectedCover);
    QFETCH(QString, expectedTitle);

    // The data tag names the folder, so no two rows share files.
    const QString folder = caseFolder(QTest::currentDataTag());
    if (description != "-") {
        QFile file(folder + CaseFiles::kDescription);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(description);
    }
    // A custom cover is kept under a name without extension.
    if (ownCover)
        QVERIFY(QFile::rename(writePicture(folder + "picked.jpg", {640, 360}, Qt::darkCyan),
                              folder + CaseFiles::kCover));
    if (teacherPicture)
        writePicture(folder + CaseFiles::kTeacherPicture, {96, 96}, Qt::darkRed);

    // These are exactly the rows with no file, a non-object or truncated JSON. An expected warning
    // that never arrives fails the row, and the valid-object rows must not warn.
    if (description == "-" || !description.startsWith('{') || description.contains("half"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cover page: the description"));
    // Given without its separator, as a caller may.
    const QVariantList page = CoverPageView::coverPageOf(folder.chopped(1));
    // Entry order: 0 cover URL, 1 title, 2 to 5 remark, grade, subject and teacher, 6 teacher
    // picture URL.
    QCOMPARE(page.size(), 7);
    QCOMPARE(page.at(0).toString(),
             expectedCover == "own" ? QUrl::fromLocalFile(folder + CaseFiles::kCover).toString()
                                    : builtIn(expectedCover.toInt()));
    QCOMPARE(page.at(1).toString(), expectedTitle);
    QCOMPARE(page.at(6).toString(),
             teacherPicture ? QUrl::fromLocalFile(folder + CaseFiles::kTeacherPicture).toString()
                            : QStringLiteral("qrc:/Image/default_head.png"));
    if (description == kDescription) {
        QCOMPARE(page.mid(2, 4),
                 (QVariantList{QStringLiteral("先看微课，再做练习。"),
                               QStringLiteral("七年级"),
                               QStringLiteral("数学"),
                               QStringLiteral("王老师")}));
    }
}

void TestCoverPageView::sceneShowsTheCaseAndCloses()
{
    CoverPageView view;
    // The view's root object is itself the window, and it stays hidden until showCover is called.
    auto *window = qobject_cast<QQuickWindow *>(view.rootObject());
    QVERIFY(window);
    QVERIFY(!window->isVisible());

    // A broken folder first: the scene shows what there is.
    const QString broken = caseFolder("broken");
    QFile junk(broken + CaseFiles::kDescription);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The explicit length of 4 is needed because the literal starts with a NUL byte, which would
    // otherwise end the write at once.
    junk.write("\x00\xff{{", 4);
    junk.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cover page: the description"));
    // Even an unreadable description shows the window, with an empty title and built-in cover 0.
    view.showCover(broken);
    QVERIFY(window->isVisible());
    QCOMPARE(window->property("title").toString(), QString());
    QCOMPARE(window->property("coverImgUrl").toString(), builtIn(0));

    const QString folder = caseFolder("case");
    QFile file(folder + CaseFiles::kDescription);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kDescription);
    file.close();
    writePicture(folder + CaseFiles::kTeacherPicture, {96, 96}, QColor("#1565c0"));
    // The same window is reused and its properties are replaced by the second folder's values.
    view.showCover(folder);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->property("title").toString(), QStringLiteral("有理数的加法"));
    QCOMPARE(window->property("teacher").toString(), QStringLiteral("王老师"));
    auto *cover = window->findChild<QQuickItem *>("coverImage");
    auto *head = window->findChild<QQuickItem *>("teacherHead");
    QVERIFY(cover && head);
    // The pictures really load: the built-in cover from beside the program, the teacher's from
    // the case.
    QTRY_COMPARE(cover->property("status").toInt(), 1 /* Image.Ready */);
    QTRY_COMPARE(head->property("status").toInt(), 1);
    QTest::qWait(100);
    QVERIFY(window->grabWindow().save(screenshotPath("cover-page.png")));

    QSignalSpy closed(&view, &CoverPageView::closed);
    auto *close = window->findChild<QQuickItem *>("closeButton");
    QVERIFY(close);
    // Clicks the centre of closeButton mapped into scene coordinates. One closed signal and a
    // hidden window are expected.
    QTest::mouseClick(window,
                      Qt::LeftButton,
                      {},
                      close->mapToScene({close->width() / 2, close->height() / 2}).toPoint());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(TestCoverPageView)
#include "tst_coverpageview.moc"
