/*
 * Runs the case export and import against a populated school fixture with a signed-in teacher.
 * makeLocalCase writes a complete case folder and registers it through GuidanceData. The
 * round-trip test drives UserTeachingCaseWindow with stubbed file choosers and reads the results
 * from the message boxes it shows. The refusal test calls CaseImport::importPackage on prepared
 * packages and compares the store listing before and after.
 */
#include "cases/caseimport.h"
#include "cases/userteachingcasedatamanager.h"
#include "cases/userteachingcasewindow.h"
#include "databrowser.h"
#include "guidancedata.h"
#include "guidanceutils.h"
#include "hostmodules.h"
#include "hostusermodule.h"
#include "qquickmessagebox.h"
#include "casefiles.h"
#include "schoolfixture.h"
#include "testpictures.h"

#include <QDirIterator>
#include <QPushButton>
#include <QtTest>

// Export of a local case as one ".guidance" file and import of such a file into the local case
// store: a round trip keeps every file of the case, and a file that is not a sound case package is
// refused before anything is written.
class TestCaseImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void exportThenImportKeepsEveryFile();
    void refusedPackagesWriteNothing_data();
    void refusedPackagesWriteNothing();

private:
    QUuid makeLocalCase(const QString &name);
    QString waitForMessage(int before);
    static QMap<QString, QByteArray> filesBelow(const QString &dir);
    static QStringList storeEntries();

    std::unique_ptr<SchoolFixture> m_school;
    QTemporaryDir m_out;
};

void TestCaseImport::initTestCase()
{
    // The whole test case is skipped when no school server is available.
    SKIP_WITHOUT_SCHOOL_SERVER();
    registerHostModules();
    m_school = std::make_unique<SchoolFixture>();
    QVERIFY(m_school->populate());
    QVERIFY(HostUserModule::instance()->signIn(DemoSchool::kTeacherWang));
    QVERIFY(m_out.isValid());
}

void TestCaseImport::cleanupTestCase()
{
    // Data source instances are freed before the fixture, so none of them outlives the school it
    // was built on.
    UserTeachingCaseDataSource::FreeAllInstances();
    SchoolFixture::freeUpdaters();
    m_school.reset();
}

void TestCaseImport::init()
{
    // Freed before each test, so every test reads the local store fresh instead of through an
    // instance cached by an earlier test.
    UserTeachingCaseDataSource::FreeAllInstances();
}

// Maps each path relative to dir, hidden files included, to its bytes. Two case folders then
// compare equal whatever their root folder is named.
QMap<QString, QByteArray> TestCaseImport::filesBelow(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(dir).relativeFilePath(path), file.readAll());
    }
    return files;
}

// Sorted by name, so two listings of the same store compare equal.
QStringList TestCaseImport::storeEntries()
{
    return QDir(teachingCaseRootDir())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QUuid TestCaseImport::makeLocalCase(const QString &name)
{
    const QUuid guid = QUuid::createUuid();
    const QString folder = teachingCaseRootDir() + guid.toString();
    QDir().mkpath(folder + QStringLiteral("/attachments"));
    auto write = [&folder](const QString &file, const QByteArray &bytes) {
        QFile out(folder + QLatin1Char('/') + file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    };
    // The media bytes vary instead of repeating one value. The export test uses this to require a
    // package larger than half the media.
    QByteArray media(300 * 1024, '\0');
    for (int i = 0; i < media.size(); ++i)
        media[i] = char((i * 131) % 251);
    write(CaseFiles::kMedia, media);
    write(CaseFiles::kBoard, QByteArray("board journal\n").repeated(200));
    write(CaseFiles::kCheckpoints, R"([{"time":1200,"type":"question"}])");
    write(CaseFiles::kDescription,
          QStringLiteral(
              R"({"guidance_type":1,"guidance_name":"%1","cover_img":"cover",)"
              R"("remark":"复习","grade_name":"七年级","subject_name":"数学","duration":95000})")
              .arg(name)
              .toUtf8());
    // The cover has no extension in a case folder.
    QFile::rename(
        writePicture(folder + QStringLiteral("/cover.png"), QSize(320, 180), Qt::darkCyan),
        folder + QLatin1Char('/') + CaseFiles::kCover);
    write(QStringLiteral("attachments/学习资料.pdf"), QByteArray(2048, 'p'));

    auto item = TeachCaseLocalItemPtr::create();
    item->guid = item->caseGuid = guid;
    item->name = name;
    item->editTime = item->localTime = QDateTime::currentDateTime();
    // This file brings the folder to six files, the count that exportThenImportKeepsEveryFile
    // expects.
    item->resources.append({guid, TeachingCaseResourceKind::Lesson, 0, QString(), QUuid()});
    GuidanceData data(1001);
    // Returns a null id unless the store reports exactly one updated case.
    return data.UpdateLocalGuidance(item) == 1 ? guid : QUuid();
}

QString TestCaseImport::waitForMessage(int before)
{
    // Waits up to 10 seconds for the number of visible messages to grow. A fixed text on timeout
    // makes the following QCOMPARE fail with a readable value.
    if (!QTest::qWaitFor([before] { return QQuickMessageBox::visibleMessages().size() > before; },
                         10000))
        return QStringLiteral("(no message)");
    return QQuickMessageBox::visibleMessages().last()->text();
}

void TestCaseImport::exportThenImportKeepsEveryFile()
{
    const QUuid original = makeLocalCase(QStringLiteral("有理数复习"));
    QVERIFY(!original.isNull());
    UserTeachingCaseWindow window(nullptr, 1001, 15);
    window.AddExportFunction(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DataBrowser *browser = window.browser();
    browser->chooseSubject(QStringLiteral("LOCAL"));
    QCOMPARE(browser->resourceCount(), 1);
    const QUuid row = browser->resourceAt(0).id;

    QString proposed;
    const QString target = m_out.filePath(QStringLiteral("导出.guidance"));
    // The stub records the proposed file name and answers with a path inside the temporary folder.
    window.setSaveFileChooser([&](QWidget *, const QString &name) {
        proposed = name;
        return target;
    });
    int before = QQuickMessageBox::visibleMessages().size();
    window.OnUserDefineFunc(QUuid(TeachingCaseFunction::kExport), {row});
    QCOMPARE(waitForMessage(before), QStringLiteral("导学案导出完成"));
    QCOMPARE(proposed, QStringLiteral("有理数复习.guidance"));
    // The media alone is 300 KiB, so the package must be larger than 150 KiB.
    QVERIFY(QFileInfo(target).size() > 300 * 1024 / 2);

    // A place that cannot be written says so; a cancelled choice says nothing.
    const QString unwritable = m_out.filePath(QStringLiteral("no-such-folder/导出.guidance"));
    window.setSaveFileChooser([&](QWidget *, const QString &) { return unwritable; });
    before = QQuickMessageBox::visibleMessages().size();
    window.OnUserDefineFunc(QUuid(TeachingCaseFunction::kExport), {row});
    QCOMPARE(waitForMessage(before), QStringLiteral("导学案导出失败"));
    QVERIFY(!QFileInfo::exists(unwritable));
    // An empty path stands for a cancelled choice. It must add no message.
    window.setSaveFileChooser([&](QWidget *, const QString &) { return QString(); });
    before = QQuickMessageBox::visibleMessages().size();
    window.OnUserDefineFunc(QUuid(TeachingCaseFunction::kExport), {row});
    QTest::qWait(100);
    QVERIFY(QQuickMessageBox::visibleMessages().size() <= before);

    window.setOpenFileChooser([&](QWidget *) { return target; });
    before = QQuickMessageBox::visibleMessages().size();
    browser->commandButton(QUuid(TeachingCaseFunction::kImport))->click();
    QCOMPARE(waitForMessage(before), QStringLiteral("导学案导入完成"));
    QCOMPARE(browser->resourceCount(), 2);
    // The imported case is expected as the first row and must get a new case id.
    const TeachCaseLocalItemPtr imported = window.caseOfRow(browser->resourceAt(0).id);
    QVERIFY(imported->caseGuid != original);
    QCOMPARE(imported->name, QStringLiteral("有理数复习"));
    QCOMPARE(imported->gradeText, QStringLiteral("七年级"));
    // The description gives 95000 as duration, and the imported case reports 95.
    QCOMPARE(imported->duration, 95);
    const QString root = teachingCaseRootDir();
    const auto want = filesBelow(root + original.toString());
    QCOMPARE(want.size(), 6);
    // The imported folder must match the original byte for byte, file for file.
    QCOMPARE(filesBelow(root + imported->caseGuid.toString()), want);

    // The imported case is in the store, not only on screen.
    GuidanceData data(1001);
    TeachCaseLocalItemListPtr local;
    QCOMPARE(data.GetUserLocalGuidanceList(local), 2);
    // No store entry with ".import" in its name may remain after the import.
    QVERIFY(!storeEntries().join(QLatin1Char(' ')).contains(QLatin1String(".import")));
}

void TestCaseImport::refusedPackagesWriteNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("an entry escaping the folder") << "escaping.guidance"
                                                  << "所选文件不是导学案";
    QTest::newRow("no description") << "nodescription.guidance"
                                    << "导学案说明无法读取";
    QTest::newRow("a description that is not JSON") << "baddescription.guidance"
                                                    << "导学案说明无法读取";
    QTest::newRow("no lesson media") << "nomedia.guidance"
                                     << "所选文件不是导学案";
    QTest::newRow("not an archive") << "notazip.guidance"
                                    << "所选文件不是导学案";
    QTest::newRow("a file that is not there") << "missing.guidance"
                                              << "导学案文件无法读取";
}

void TestCaseImport::refusedPackagesWriteNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    const QString path = QStringLiteral(CASES_DATA "/") + file;
    // The store folder is created first, so the before and after listings compare real contents.
    QDir().mkpath(teachingCaseRootDir());
    const QStringList before = storeEntries();
    GuidanceData data(1001);
    TeachCaseLocalItemListPtr local;
    const int count = data.GetUserLocalGuidanceList(local);
    QString error;
    QVERIFY(!CaseImport::importPackage(1001, path, &error));
    QCOMPARE(error, message);
    // A refused package must leave the listing and the count of local cases unchanged.
    QCOMPARE(storeEntries(), before);
    QCOMPARE(data.GetUserLocalGuidanceList(local), count);
    // escaped.txt must not appear in the parent of the store or in the store itself.
    QVERIFY(!QFileInfo::exists(QFileInfo(teachingCaseRootDir()).dir().filePath("escaped.txt")));
    QVERIFY(!QFileInfo::exists(teachingCaseRootDir() + QStringLiteral("escaped.txt")));
}

QTEST_MAIN(TestCaseImport)
#include "tst_caseimport.moc"
