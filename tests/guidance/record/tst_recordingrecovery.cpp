// What cases left in the working folders: empty folders of cancelled cases go, anything holding
// a file stays, and so do the slide pictures' folder and the case being made now.
#include "record/recordingrecovery.h"

#include <QtTest>

class TestRecordingRecovery : public QObject
{
    Q_OBJECT

private slots:
    void emptyFoldersGo_data();
    void emptyFoldersGo();
};

void TestRecordingRecovery::emptyFoldersGo_data()
{
    QTest::addColumn<QStringList>("layout"); // paths below the working root; "/" ends a folder
    QTest::addColumn<QString>("except");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("removed");
    QTest::newRow("an empty case folder, one holding a file, the slides' folder")
        << QStringList{"{empty}/", "{kept}/guidance_record.mp4", "ppt2jpg/"} << ""
        << QStringList{"{kept}", "ppt2jpg"} << 1;
    QTest::newRow("only an empty thumbnail folder: cancelled before anything was made")
        << QStringList{"{cancelled}/thumbnail/"} << "" << QStringList{} << 1;
    QTest::newRow("a page picture in the thumbnail folder")
        << QStringList{"{pictured}/thumbnail/0.jpg"} << "" << QStringList{"{pictured}"} << 0;
    QTest::newRow("a hidden file")
        << QStringList{"{hidden}/.journal"} << "" << QStringList{"{hidden}"} << 0;
    QTest::newRow("the slides' folder of a failed import")
        << QStringList{"ppt2jpg/{failed}/"} << "" << QStringList{"ppt2jpg", "ppt2jpg/{failed}"}
        << 0;
    QTest::newRow("the case being made now")
        << QStringList{"{now}/thumbnail/", "{old}/"} << "{now}" << QStringList{"{now}"} << 1;
}

void TestRecordingRecovery::emptyFoldersGo()
{
    QFETCH(QStringList, layout);
    QFETCH(QString, except);
    QFETCH(QStringList, kept);
    QFETCH(int, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath("guidancetmp");
    for (const QString &path : layout) {
        const QString full = root + "/" + path;
        if (path.endsWith('/')) {
            QVERIFY(QDir().mkpath(full));
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const QString exceptFolder = except.isEmpty() ? QString() : root + "/" + except + "/";
    QCOMPARE(RecordingRecovery::removeEmptyFolders(root, exceptFolder), removed);
    QStringList left;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(root).relativeFilePath(it.next());
        // Sub-folders of what stays are not counted: only what is directly below the root, and
        // the slides' own sub-folders.
        if (!path.contains('/') || path.startsWith("ppt2jpg/"))
            left << path;
    }
    left.sort();
    kept.sort();
    QCOMPARE(left, kept);
}

QTEST_MAIN(TestRecordingRecovery)
#include "tst_recordingrecovery.moc"
