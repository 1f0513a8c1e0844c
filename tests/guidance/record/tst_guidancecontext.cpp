/*
 * Checks the start values of the GuidanceContext singleton, how createGuidanceTempDir makes a new
 * folder under the data location on every call, what it does when that folder cannot be created,
 * and the file names built by CaseFiles. There is no init slot, and Qt Test runs slots in the
 * order they are declared. So initialValues sees the singleton before the other tests change it.
 * Each row of caseFileNames_data builds a name at data time, and the test function only compares
 * it with the expected string.
 */
#include "casefiles.h"
#include "record/guidancecontext.h"
#include "qvantorrecorder.h"
#include "testdatalocation.h"

#include <QtTest>

class TestGuidanceContext : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void tempDirsAreFreshFolders();
    void unwritableDataLocationStillSetsTempDir();
    void caseFileNames_data();
    void caseFileNames();

private:
    TestDataLocation m_data;
};

void TestGuidanceContext::initialValues()
{
    GuidanceContext &context = GuidanceContext::instance();
    // Two calls return the same address, so there is only one instance.
    QCOMPARE(&context, &GuidanceContext::instance());
    QCOMPARE(context.tempDir, QString());
    QCOMPARE(context.userId, -1);
    QCOMPARE(context.duration, 0);
    // guidanceId starts as the null QUuid.
    QCOMPARE(context.guidanceId.toString(),
             QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    QCOMPARE(context.activeView, 0);
}

void TestGuidanceContext::tempDirsAreFreshFolders()
{
    GuidanceContext &context = GuidanceContext::instance();
    context.createGuidanceTempDir();
    const QString first = context.tempDir;
    // Each call overwrites tempDir, so the two values read here are both kept locally for
    // checking.
    context.createGuidanceTempDir();
    const QString second = context.tempDir;

    QVERIFY(first != second);
    const QString root = TestDataLocation::dataLocation() + "/guidancetmp/";
    // Matches a braced 36-character lowercase UUID followed by a trailing slash.
    const QRegularExpression shape("^\\{[0-9a-f-]{36}\\}/$");
    for (const QString &dir : {first, second}) {
        QVERIFY2(dir.startsWith(root), qPrintable(dir));
        QVERIFY2(shape.match(dir.mid(root.size())).hasMatch(), qPrintable(dir));
        // File names are appended directly.
        QVERIFY(dir.endsWith(QDir::separator()));
        const QDir thumbnails(dir + "thumbnail");
        QVERIFY(thumbnails.exists());
        // The new thumbnail folder must be empty, hidden entries included.
        QVERIFY(thumbnails.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
    // Earlier folders stay.
    QVERIFY(QDir(first).exists());
}

void TestGuidanceContext::unwritableDataLocationStillSetsTempDir()
{
    // A file where the temporary root should be makes every mkpath below it fail, even for root.
    const QString root = TestDataLocation::dataLocation() + "/guidancetmp";
    // Any earlier temporary root is removed first, so that the file can take its place.
    QDir(root).removeRecursively();
    QFile blocker(root);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Two warnings are expected, one for the UUID folder and one for its thumbnail folder; a
    // missing warning makes Qt Test fail the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^mkpath failed:.*\\}/$"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^mkpath failed:.*thumbnail/$"));
    GuidanceContext::instance().createGuidanceTempDir();
    // The path is still assigned even though the folder was never created.
    QVERIFY(GuidanceContext::instance().tempDir.startsWith(root + "/{"));
    QVERIFY(!QDir(GuidanceContext::instance().tempDir).exists());
    // Removing the blocking file lets later runs create the root again.
    QVERIFY(blocker.remove());
}

void TestGuidanceContext::caseFileNames_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("expected");
    // A fixed ID lets the expected names be written out in full.
    const QUuid caseId("{6f1c2a3b-0d4e-4f5a-8b6c-7d8e9f0a1b2c}");
    QTest::newRow("board beside the case's media")
        << CaseFiles::boardOf(CaseFiles::kMedia) << QString(CaseFiles::kBoard);
    QTest::newRow("board beside a run's media")
        << CaseFiles::boardOf("/t/" + CaseFiles::runMedia(2)) << "/t/2.mp4.board";
    // The recorder writes it there: both must name the same file.
    QTest::newRow("board where the recorder keeps it")
        << CaseFiles::boardOf("/t/0.mp4") << QVantorRecorder::boardPath("/t/0.mp4");
    QTest::newRow("first run") << CaseFiles::runMedia(0) << "0.mp4";
    QTest::newRow("usage of a student and a case")
        << CaseFiles::usageFile("/cases/x/guidance_record.mp4", 2001, caseId)
        << "/cases/x/guidance_record-2001-{6f1c2a3b-0d4e-4f5a-8b6c-7d8e9f0a1b2c}.usage";
    // The complete base name drops only the last suffix, so "a.b.mp4" becomes "a.b".
    QTest::newRow("usage takes the media's complete base name")
        << CaseFiles::usageFile("/d/a.b.mp4", 7, caseId)
        << "/d/a.b-7-{6f1c2a3b-0d4e-4f5a-8b6c-7d8e9f0a1b2c}.usage";
}

void TestGuidanceContext::caseFileNames()
{
    QFETCH(QString, made);
    QFETCH(QString, expected);
    QCOMPARE(made, expected);
}

QTEST_GUILESS_MAIN(TestGuidanceContext)
#include "tst_guidancecontext.moc"
