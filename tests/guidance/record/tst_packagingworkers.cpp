/*
 * Runs the Compresser and Copier fronts end to end on real files, then checks what they report and
 * what they leave on disk. start() runs each front's worker. The front then emits progress values,
 * then succeed or failed, and finally finished; follow records all of this into an Outcome, and
 * each test waits for finished with a 30-second limit. The stop tests connect to the worker's
 * byte-count signal with a direct connection, so stop() is called on the worker thread at an exact
 * byte count. init gives every test a fresh temporary folder and points GuidanceContext's tempDir
 * at it, because the Compresser reads its inputs from that folder and writes the package there.
 */
#include "filezip.h"
#include "casefiles.h"
#include "record/compresser.h"
#include "record/copier.h"
#include "record/guidancecontext.h"
#include "testdatalocation.h"

#include <sys/stat.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Bytes that differ at every offset and between files, so a piece copied twice, skipped or
// taken from the wrong file shows.
QByteArray patternBytes(qint64 size, char seed)
{
    // The size is cast to int, which holds the largest size used here, 64 MiB.
    QByteArray bytes(int(size), Qt::Uninitialized);
    // The seed changes only the low byte of a large fixed start, so the xorshift state is never
    // zero and never sticks.
    quint32 x = 2463534242u ^ quint32(uchar(seed));
    for (int i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Each byte is the low byte of the state after one 13/17/5 xorshift step.
        bytes[i] = char(x);
    }
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opens and every byte is written; an empty array writes 0 of 0 bytes,
    // which counts as success.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker text makes an unreadable file fail a comparison, where an empty array could match
    // an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Files and folders, hidden ones too: a temporary left behind shows.
QStringList filesIn(const QString &dir)
{
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorted, so each listing can be compared with an expected list that is also sorted.
    names.sort();
    return names;
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    // Returns 0 if stat fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// What a run reported, in order, on the GUI thread.
struct Outcome
{
    QVector<int> progress;
    int succeed = 0;
    int failed = 0;
    int finished = 0;
    // Holds "succeed", "failed" and "finished" in arrival order, so a test can check that finished
    // comes last and that only one outcome arrived.
    QStringList order;
};

template<class Front>
void follow(Front *front, Outcome *outcome)
{
    // Using the front as the context object runs each lambda in the front's thread, and the
    // connection is dropped when the front is deleted.
    QObject::connect(
        front, &Front::progress, front, [outcome](int percent) { outcome->progress << percent; });
    QObject::connect(front, &Front::succeed, front, [outcome] {
        ++outcome->succeed;
        outcome->order << "succeed";
    });
    QObject::connect(front, &Front::failed, front, [outcome] {
        ++outcome->failed;
        outcome->order << "failed";
    });
    QObject::connect(front, &Front::finished, front, [outcome] {
        ++outcome->finished;
        outcome->order << "finished";
    });
}

// Every report between 0 and 100, never going back, the last one 100 when the run succeeded.
void checkProgress(const Outcome &outcome)
{
    // A run has to report progress at least once, even when it has nothing to do.
    QVERIFY(!outcome.progress.isEmpty());
    int previous = 0;
    for (int percent : outcome.progress) {
        QVERIFY2(percent >= previous && percent <= 100,
                 qPrintable(QStringLiteral("progress %1 after %2").arg(percent).arg(previous)));
        previous = percent;
    }
    // Only a successful run has to end at 100; a failed one may stop lower.
    if (outcome.succeed)
        QCOMPARE(outcome.progress.last(), 100);
}

// 64 MiB makes a run last long enough to be stopped in the middle.
constexpr qint64 kLargeBytes = 64 * 1024 * 1024;

} // namespace

// Registered as a metatype so CopyCommit can be used as a QTest data column.
Q_DECLARE_METATYPE(CopyCommit)

class TestPackagingWorkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void packs_data();
    void packs();
    void packFailures_data();
    void packFailures();
    void stoppedPackLeavesNoArchive();
    void copies_data();
    void copies();
    void copyFailures_data();
    void copyFailures();
    void stoppedCopyKeepsTheOldDestination_data();
    void stoppedCopyKeepsTheOldDestination();
    void deletingTheFrontStopsTheRun();

private:
    TestDataLocation m_data;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_case; // the temporary folder, with its separator
};

void TestPackagingWorkers::initTestCase()
{
    QVERIFY(m_data.isValid());
}

void TestPackagingWorkers::init()
{
    // Assigning a new QTemporaryDir deletes the previous test's folder along with its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_case = m_dir->filePath("case") + QDir::separator();
    QVERIFY(QDir().mkpath(m_case));
    // The Compresser reads its inputs from this folder, and packFailures clears the path to test
    // the no-folder case.
    GuidanceContext::instance().tempDir = m_case;
}

void TestPackagingWorkers::packs_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("videoCase");
    QTest::addColumn<qint64>("mediaBytes");
    QTest::addColumn<QStringList>("expectedEntries");

    const QString media = CaseFiles::kMedia;
    const QString board = CaseFiles::kBoard;
    // The expected entries may be listed in any order, because packs() sorts them before
    // comparing.
    QTest::newRow("recorded lesson, nothing else")
        << QStringList{media, board} << false << qint64(300000) << QStringList{board, media};
    QTest::newRow("every optional file") << QStringList{media,
                                                        board,
                                                        CaseFiles::kCheckpoints,
                                                        CaseFiles::kCover,
                                                        CaseFiles::kTeacherPicture,
                                                        CaseFiles::kDescription}
                                         << false << qint64(300000)
                                         << QStringList{CaseFiles::kCover,
                                                        board,
                                                        CaseFiles::kCheckpoints,
                                                        media,
                                                        CaseFiles::kDescription,
                                                        CaseFiles::kTeacherPicture};
    // An imported video goes in under the lesson's media name, whatever it was called.
    QTest::newRow("imported video")
        << QStringList{CaseFiles::kCheckpoints, CaseFiles::kDescription} << true << qint64(500000)
        << QStringList{CaseFiles::kCheckpoints, media, CaseFiles::kDescription};
    // A zero-byte media file is still packed as an entry.
    QTest::newRow("empty lesson") << QStringList{media} << false << qint64(0) << QStringList{media};
}

void TestPackagingWorkers::packs()
{
    QFETCH(QStringList, present);
    QFETCH(bool, videoCase);
    QFETCH(qint64, mediaBytes);
    QFETCH(QStringList, expectedEntries);
    expectedEntries.sort();

    QHash<QString, QByteArray> expected;
    // The seed goes up for each file, so no two inputs share bytes; files other than the media are
    // 2000 + seed bytes long.
    char seed = 1;
    for (const QString &name : present) {
        ++seed;
        const QByteArray bytes = name == CaseFiles::kMedia ? patternBytes(mediaBytes, seed)
                                                           : patternBytes(2000 + seed, seed);
        QVERIFY(writeFile(m_case + name, bytes));
        expected.insert(name, bytes);
    }
    QString video;
    if (videoCase) {
        // The space in the name checks that such paths reach the packer intact.
        video = m_dir->filePath("lesson video.mp4");
        const QByteArray bytes = patternBytes(mediaBytes, 'v');
        QVERIFY(writeFile(video, bytes));
        expected.insert(CaseFiles::kMedia, bytes);
    }

    // An empty path means no imported video, so the media file is taken from the case folder.
    Compresser compresser(video);
    Outcome outcome;
    follow(&compresser, &outcome);
    compresser.start();
    QTRY_COMPARE_WITH_TIMEOUT(outcome.finished, 1, 30000);
    QCOMPARE(outcome.order, (QStringList{"succeed", "finished"}));
    QVERIFY(compresser.errorString().isEmpty());
    checkProgress(outcome);

    const QString unpacked = m_dir->filePath("unpacked");
    FileZip zip;
    QVERIFY2(zip.Unzip(m_case + CaseFiles::kPackage, unpacked), qPrintable(zip.errorString()));
    QCOMPARE(filesIn(unpacked), expectedEntries);
    // Each entry has to match its input byte for byte; for an imported video, that is the video
    // file.
    for (const QString &name : expectedEntries)
        QVERIFY2(readFile(unpacked + '/' + name) == expected.value(name), qPrintable(name));
    // Nothing but the package is left beside the inputs.
    QStringList left = present;
    left << CaseFiles::kPackage;
    left.sort();
    // An imported video is not copied into the case folder, so the folder keeps only its inputs
    // and the package.
    QCOMPARE(filesIn(m_case), left);
}

void TestPackagingWorkers::packFailures_data()
{
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QStringList>("present");
    // With the folder present but no media file, and with tempDir cleared, the pack has to fail.
    QTest::newRow("no media") << true << QStringList{CaseFiles::kBoard, CaseFiles::kDescription};
    QTest::newRow("no temporary folder") << false << QStringList{};
}

void TestPackagingWorkers::packFailures()
{
    QFETCH(bool, withFolder);
    QFETCH(QStringList, present);
    for (const QString &name : present)
        QVERIFY(writeFile(m_case + name, "x"));
    if (!withFolder)
        GuidanceContext::instance().tempDir.clear();

    // Braces are needed here: with parentheses, the line would declare a function rather than an
    // object.
    Compresser compresser{QString()};
    Outcome outcome;
    follow(&compresser, &outcome);
    // The failure has to log a warning containing "pack failed".
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pack failed"));
    compresser.start();
    QTRY_COMPARE_WITH_TIMEOUT(outcome.finished, 1, 30000);
    QCOMPARE(outcome.order, (QStringList{"failed", "finished"}));
    QVERIFY(!compresser.errorString().isEmpty());
    present.sort();
    // A failed pack leaves no package and no temporary files beside the inputs.
    QCOMPARE(filesIn(m_case), present);
}

void TestPackagingWorkers::stoppedPackLeavesNoArchive()
{
    QVERIFY(writeFile(m_case + CaseFiles::kMedia, patternBytes(kLargeBytes, 3)));
    QVERIFY(writeFile(m_case + CaseFiles::kBoard, patternBytes(5000, 4)));
    // A package of an earlier save stays as it was.
    const QByteArray earlier = "an earlier package";
    QVERIFY(writeFile(m_case + CaseFiles::kPackage, earlier));
    const QStringList before = filesIn(m_case);

    Compresser compresser{QString()};
    Outcome outcome;
    follow(&compresser, &outcome);
    qint64 stoppedAt = -1;
    // On the worker thread, at an exact point: once some bytes but not all are in.
    connect(
        compresser.worker(),
        &CompresserWorker::bytesPacked,
        compresser.worker(),
        [&](qint64 done, qint64 total) {
            // Stops on the first report that lies strictly between zero and the total; the guard
            // keeps stop() from being called twice.
            if (stoppedAt < 0 && done > 0 && done < total) {
                stoppedAt = done;
                compresser.stop();
            }
        },
        Qt::DirectConnection);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pack failed"));
    compresser.start();
    QTRY_COMPARE_WITH_TIMEOUT(outcome.finished, 1, 30000);
    // Confirms the stop really happened mid-run, not before any bytes were packed.
    QVERIFY(stoppedAt > 0);
    QCOMPARE(outcome.order, (QStringList{"failed", "finished"}));
    checkProgress(outcome);
    QVERIFY(outcome.progress.last() < 100);
    // The folder listing must be exactly as before: no new package and no temporary file.
    QCOMPARE(filesIn(m_case), before);
    QCOMPARE(readFile(m_case + CaseFiles::kPackage), earlier);
}

void TestPackagingWorkers::copies_data()
{
    // Files of the source folder "s" and the destination folder "d" before the run, the pairs
    // (names in those folders), and the destination files expected with the source whose bytes
    // they must hold. Every case runs with both ways of putting the copies in place.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<CopyCommit>("commit");

    // Each case adds two rows, one for each CopyCommit mode. Pairs are written as
    // "source>destination" relative to the temporary folder, and expected entries as "destination
    // name=source name".
    const auto row = [](const char *name,
                        const QStringList &sources,
                        const QStringList &existing,
                        const QStringList &pairs,
                        const QStringList &expected) {
        QTest::addRow("%s, each file", name)
            << sources << existing << pairs << expected << CopyCommit::EachFile;
        QTest::addRow("%s, all at end", name)
            << sources << existing << pairs << expected << CopyCommit::AllAtEnd;
    };
    row("two new files",
        {"a.mp4", "a.mp4.board"},
        {},
        {"s/a.mp4>d/a.mp4", "s/a.mp4.board>d/a.mp4.board"},
        {"a.mp4=a.mp4", "a.mp4.board=a.mp4.board"});
    row("existing destination replaced",
        {"a.mp4"},
        {"a.mp4"},
        {"s/a.mp4>d/a.mp4"},
        {"a.mp4=a.mp4"});
    row("renamed on the way",
        {"lesson.mp4"},
        {},
        {"s/lesson.mp4>d/guidance_record.mp4"},
        {"guidance_record.mp4=lesson.mp4"});
    row("empty file", {"empty"}, {}, {"s/empty>d/empty"}, {"empty=empty"});
    // With no pairs, the run still has to succeed and report progress, which checkProgress
    // requires.
    row("empty run", {}, {}, {}, {});
}

void TestPackagingWorkers::copies()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, pairs);
    QFETCH(QStringList, expected);
    QFETCH(CopyCommit, commit);

    const QString s = m_dir->filePath("s");
    const QString d = m_dir->filePath("d");
    QVERIFY(QDir().mkpath(s) && QDir().mkpath(d));
    char seed = 10;
    for (const QString &name : sources) {
        ++seed;
        // Sources are 700000 + seed bytes long, except the "empty" file, which is written with no
        // bytes.
        QVERIFY(writeFile(s + '/' + name,
                          name == "empty" ? QByteArray() : patternBytes(700000 + seed, seed)));
    }
    for (const QString &name : existing)
        QVERIFY(writeFile(d + '/' + name, "the old bytes"));
    QVector<CopyPair> list;
    for (const QString &pair : pairs) {
        const QStringList ends = pair.split('>');
        // Both ends are resolved against the temporary folder.
        list.append({m_dir->filePath(ends.at(0)), m_dir->filePath(ends.at(1))});
    }

    Copier copier(list, nullptr, commit);
    Outcome outcome;
    follow(&copier, &outcome);
    copier.start();
    QTRY_COMPARE_WITH_TIMEOUT(outcome.finished, 1, 30000);
    QCOMPARE(outcome.order, (QStringList{"succeed", "finished"}));
    checkProgress(outcome);

    QStringList names;
    for (const QString &entry : expected) {
        const QStringList parts = entry.split('=');
        names << parts.at(0);
        // Each destination must hold exactly the bytes of the source it names.
        QVERIFY2(readFile(d + '/' + parts.at(0)) == readFile(s + '/' + parts.at(1)),
                 qPrintable(entry));
    }
    names.sort();
    // No temporary is left in the destination.
    QCOMPARE(filesIn(d), names);
}

void TestPackagingWorkers::copyFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing source") << "missing source";
    QTest::newRow("destination is a folder") << "destination is a folder";
    QTest::newRow("no destination folder") << "no destination folder";
}

void TestPackagingWorkers::copyFailures()
{
    QFETCH(QString, fault);
    const QString s = m_dir->filePath("s");
    const QString d = m_dir->filePath("d");
    QVERIFY(QDir().mkpath(s) && QDir().mkpath(d));
    QVERIFY(writeFile(s + "/first", patternBytes(1000, 1)));
    QVERIFY(writeFile(s + "/second", patternBytes(1000, 2)));
    // The first pair is always valid, and each row adds a second pair that fails in its own way.
    QVector<CopyPair> list{{s + "/first", d + "/first"}};
    QStringList left{"first"};
    if (fault == "missing source") {
        list.append({s + "/none", d + "/second"});
    } else if (fault == "destination is a folder") {
        // The destination is a folder that is not empty, and it must still be there after the
        // failure.
        QVERIFY(QDir().mkpath(d + "/second/inside"));
        left << "second";
        list.append({s + "/second", d + "/second"});
    } else {
        list.append({s + "/second", d + "/nowhere/second"});
    }

    Copier copier(list);
    Outcome outcome;
    follow(&copier, &outcome);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("copy stopped"));
    copier.start();
    QTRY_COMPARE_WITH_TIMEOUT(outcome.finished, 1, 30000);
    QCOMPARE(outcome.order, (QStringList{"failed", "finished"}));
    QVERIFY(!copier.errorString().isEmpty());
    // What was copied before the failure stays; nothing half-made is left.
    QCOMPARE(filesIn(d), left);
    QCOMPARE(readFile(d + "/first"), readFile(s + "/first"));
    // The folder that blocked the copy is left in place with its contents.
    if (fault == "destination is a folder")
        QVERIFY(QFileInfo(d + "/second/inside").isDir());
}

void TestPackagingWorkers::stoppedCopyKeepsTheOldDestination_data()
{
    QTest::addColumn<CopyCommit>("commit");
    QTest::addColumn<bool>("stopAfterLastPiece");
    QTest::addColumn<bool>("finishedFileReplaced");
    // With EachFile, the small file is already in place when the large one is stopped; with
    // AllAtEnd, nothing is replaced, even after the last piece has been copied.
    QTest::newRow("each file: stopped mid-file") << CopyCommit::EachFile << false << true;
    QTest::newRow("all at end: stopped mid-file") << CopyCommit::AllAtEnd << false << false;
    QTest::newRow("all at end: stopped after the last piece")
        << CopyCommit::AllAtEnd << true << false;
}

void TestPackagingWorkers::stoppedCopyKeepsTheOldDestination()
{
    QFETCH(CopyCommit, commit);
    QFETCH(bool, stopAfterLastPiece);
    QFETCH(bool, finishedFileReplaced);
    const QString s = m_dir->filePath("s");
    const QString d = m_dir->filePath("d");
    QVERIFY(QDir().mkpath(s) && QDir().mkpath(d));
    QVERIFY(writeFile(s + "/small", patternBytes(4096, 5)));
    QVERIFY(writeFile(s + "/large", patternBytes(kLargeBytes, 6)));
    QVERIFY(writeFile(d + "/large", "the old bytes"));
    QVERIFY(writeFile(d + "/small", "the old small bytes"));
    // Once the same-file pair is skipped, the byte count runs over small first and then large, so
    // the total is 4096 + 67108864 = 67112960.
    const qint64 smallBytes = 4096;
    // What a killed copy left: nobody holds it any more, so this run clears it away.
    QVERIFY(QDir().mkpath(d + "/.copying-Kx81Qa"));
    QVERIFY(writeFile(d + "/.copying-Kx81Qa/large", "half of it"));

    // The same file twice is skipped; it neither counts nor gets touched.
    const ino_t sameInode = inodeOf(s + "/small");
    // s + "/./small" is the source file itself, so this pair is skipped: it does not add to the
    // total, and the inode check at the end shows the file was not rewritten.
    Copier copier({{s + "/small", s + "/./small"},
                   {s + "/small", d + "/small"},
                   {s + "/large", d + "/large"}},
                  nullptr,
                  commit);
    Outcome outcome;
    follow(&copier, &outcome);
    qint64 stoppedAt = -1;
    connect(
        copier.worker(),
        &CopierWorker::bytesCopied,
        copier.worker(),
        [&](qint64 done, qint64 total) {
            // Stops either at exactly the total, or somewhere inside the large file, that is,
            // between 4096 and 67112960 bytes.
            const bool now = stopAfterLastPiece ? done == total : done > smallBytes && done < total;
            if (stoppedAt < 0 && now) {
                stoppedAt = done;
                copier.stop();
            }
        },
        Qt::DirectConnection);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("copy stopped"));
    copier.start();
    QTRY_COMPARE_WITH_TIMEOUT(outcome.finished, 1, 30000);
    // The stop came only after all of the small file had been counted.
    QVERIFY(stoppedAt > smallBytes);
    QCOMPARE(outcome.order, (QStringList{"failed", "finished"}));
    QVERIFY(!copier.errorString().isEmpty());
    checkProgress(outcome);
    // A stop at the last piece may already have reported 100, so the check applies only to a
    // mid-file stop.
    if (!stopAfterLastPiece)
        QVERIFY(outcome.progress.last() < 100);
    QCOMPARE(filesIn(d), (QStringList{"large", "small"}));
    // The large file always keeps its old bytes, whichever mode and stop point.
    QCOMPARE(readFile(d + "/large"), QByteArray("the old bytes"));
    QCOMPARE(readFile(d + "/small"),
             finishedFileReplaced ? readFile(s + "/small") : QByteArray("the old small bytes"));
    QCOMPARE(inodeOf(s + "/small"), sameInode);
}

void TestPackagingWorkers::deletingTheFrontStopsTheRun()
{
    const QString s = m_dir->filePath("s");
    QVERIFY(QDir().mkpath(s));
    QVERIFY(writeFile(s + "/large", patternBytes(kLargeBytes, 7)));
    QVERIFY(writeFile(m_case + CaseFiles::kMedia, patternBytes(kLargeBytes, 8)));

    // Both fronts are created on the heap so they can be deleted during the run, and the QPointers
    // show when each worker is destroyed.
    auto *copier = new Copier({{s + "/large", m_case + "copy"}});
    auto *compresser = new Compresser(QString());
    QPointer<CopierWorker> copyWorker = copier->worker();
    QPointer<CompresserWorker> packWorker = compresser->worker();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("copy stopped"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pack failed"));
    copier->start();
    compresser->start();
    // The owner goes away mid-run: the workers must stop, report to nobody and go.
    delete copier;
    delete compresser;
    // The workers go away some time after their fronts are deleted, so the test waits for both.
    QTRY_VERIFY(copyWorker.isNull() && packWorker.isNull());
    // Neither the copy nor the package, nor any temporary file, may be left beside the media.
    QCOMPARE(filesIn(m_case), QStringList{CaseFiles::kMedia});

    // A front that never started leaves no thread behind either.
    auto *idle = new Copier({{s + "/large", m_case + "copy"}});
    QPointer<CopierWorker> idleWorker = idle->worker();
    delete idle;
    // A worker that never started is gone as soon as its front is deleted, so no wait is needed.
    QVERIFY(idleWorker.isNull());
}

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestPackagingWorkers)
#include "tst_packagingworkers.moc"
