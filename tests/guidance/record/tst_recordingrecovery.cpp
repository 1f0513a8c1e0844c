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
    void takesOffered_data();
    void takesOffered();
};

namespace {

// Makes the files of `layout` (paths below `root`; "/" ends a folder).
void makeLayout(const QString &root, const QStringList &layout)
{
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
}

} // namespace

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
    makeLayout(root, layout);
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

void TestRecordingRecovery::takesOffered_data()
{
    // What a case working folder holds, and which take of it (the media's name) is offered.
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<bool>("keep"); // the window was closed mid-recording, keeping the take
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("finished");
    const QStringList finishedTake{"{c}/guidance_record.mp4", "{c}/guidance_record.mp4.board"};
    QTest::newRow("cut off: voice working file and journal")
        << QStringList{"{c}/0.mp4.adts", "{c}/0.mp4.board"} << false << "0.mp4" << false;
    QTest::newRow("cut off in a continuation: the latest run")
        << QStringList{"{c}/0.mp4.adts", "{c}/0.mp4.board", "{c}/1.mp4.adts", "{c}/1.mp4.board"}
        << false << "1.mp4" << false;
    QTest::newRow("a voice without its journal is nothing to offer")
        << QStringList{"{c}/0.mp4.adts"} << false << "" << false;
    QTest::newRow("finished and left by closing the window")
        << finishedTake << true << "guidance_record.mp4" << true;
    QTest::newRow("finished and the save cancelled: not offered") << finishedTake << false << ""
                                                                  << false;
    QTest::newRow("kept, then continued and cut off: the cut-off run")
        << finishedTake + QStringList{"{c}/1.mp4.adts", "{c}/1.mp4.board"} << true << "1.mp4"
        << false;
}

void TestRecordingRecovery::takesOffered()
{
    QFETCH(QStringList, layout);
    QFETCH(bool, keep);
    QFETCH(QString, offered);
    QFETCH(bool, finished);
    QTemporaryDir dir;
    const QString root = dir.filePath("guidancetmp");
    makeLayout(root, layout);
    if (keep)
        QVERIFY(RecordingRecovery::keepForLater(root + "/{c}"));

    const auto takes = RecordingRecovery::findUnfinished(root);
    QCOMPARE(takes.size(), offered.isEmpty() ? 0 : 1);
    if (offered.isEmpty())
        return;
    QCOMPARE(QFileInfo(takes.first().mediaPath).fileName(), offered);
    QCOMPARE(takes.first().finished, finished);
    if (!finished)
        return;
    // Taken back as it is, and no longer offered.
    QString error;
    QVERIFY2(RecordingRecovery::recover(takes.first(), &error), qPrintable(error));
    QVERIFY(RecordingRecovery::findUnfinished(root).isEmpty());
}

QTEST_MAIN(TestRecordingRecovery)
#include "tst_recordingrecovery.moc"
