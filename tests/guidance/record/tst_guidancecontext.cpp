#include "record/guidancecontext.h"
#include "testdatalocation.h"

#include <QtTest>

class TestGuidanceContext : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void tempDirsAreFreshFolders();
    void unwritableDataLocationStillSetsTempDir();

private:
    TestDataLocation m_data;
};

void TestGuidanceContext::initialValues()
{
    GuidanceContext &context = GuidanceContext::instance();
    QCOMPARE(&context, &GuidanceContext::instance());
    QCOMPARE(context.tempDir, QString());
    QCOMPARE(context.userId, -1);
    QCOMPARE(context.duration, 0);
    QCOMPARE(context.guidanceId.toString(),
             QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    QCOMPARE(context.activeView, 0);
}

void TestGuidanceContext::tempDirsAreFreshFolders()
{
    GuidanceContext &context = GuidanceContext::instance();
    context.createGuidanceTempDir();
    const QString first = context.tempDir;
    context.createGuidanceTempDir();
    const QString second = context.tempDir;

    QVERIFY(first != second);
    const QString root = TestDataLocation::dataLocation() + "/guidancetmp/";
    const QRegularExpression shape("^\\{[0-9a-f-]{36}\\}/$");
    for (const QString &dir : {first, second}) {
        QVERIFY2(dir.startsWith(root), qPrintable(dir));
        QVERIFY2(shape.match(dir.mid(root.size())).hasMatch(), qPrintable(dir));
        // File names are appended directly.
        QVERIFY(dir.endsWith(QDir::separator()));
        const QDir thumbnails(dir + "thumbnail");
        QVERIFY(thumbnails.exists());
        QVERIFY(thumbnails.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
    // Earlier folders stay.
    QVERIFY(QDir(first).exists());
}

void TestGuidanceContext::unwritableDataLocationStillSetsTempDir()
{
    // A file where the temporary root should be makes every mkpath below it fail, even for root.
    const QString root = TestDataLocation::dataLocation() + "/guidancetmp";
    QDir(root).removeRecursively();
    QFile blocker(root);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^mkpath failed:.*\\}/$"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^mkpath failed:.*thumbnail/$"));
    GuidanceContext::instance().createGuidanceTempDir();
    QVERIFY(GuidanceContext::instance().tempDir.startsWith(root + "/{"));
    QVERIFY(!QDir(GuidanceContext::instance().tempDir).exists());
    QVERIFY(blocker.remove());
}

QTEST_GUILESS_MAIN(TestGuidanceContext)
#include "tst_guidancecontext.moc"
