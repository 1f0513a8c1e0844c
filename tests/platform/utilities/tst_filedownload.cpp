/*
 * Exercises the download side of the school file store: files are put into SchoolFileStore and
 * fetched back by guid, either as one batch through MultiDownloader or as tasks through
 * FileDownloadManager and the per-key FileDownLoadList singleton, whose progress arrives as
 * downloaderState signals. Teaching-case packages are unzipped on first lookup into a folder under
 * the download dir, and a malformed package must leave nothing behind. Temporaries left by killed
 * processes are removed at the next write or at start, while folders held by a live writer stay.
 * Each test runs in a fresh data location and school folder set up in init and dropped in cleanup.
 */
#include "downloadservice.h"
#include "filedownloadlist.h"
#include "filedownloadmanager.h"
#include "filezip.h"
#include "publicobjects.h"
#include "schoolfilestore.h"
#include "schoolsettings.h"
#include "staletemporaries.h"
#include "testdatalocation.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray patterned(qint64 size, int seed)
{
    // Bytes follow (i * 7 + seed) & 0xff, so content is known and differs by seed: with seed 1,
    // byte 2 is 15.
    QByteArray data(int(size), Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + seed) & 0xff);
    return data;
}

QString writeFile(const QString &path, const QByteArray &data)
{
    // Parent folders are created first; the answer is the path on success and an empty string when
    // opening or a full write fails.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A marker instead of empty bytes keeps an unreadable file from matching expected empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Puts a file into the school store and answers its guid in brace form.
QString store(const QString &path)
{
    QUuid guid;
    QString error;
    if (!SchoolFileStore::addFile(path, &guid, nullptr, {}, &error))
        return QString();
    // QUuid::toString gives the 38-character braced form; callers strip the braces with mid(1, 36)
    // where a bare guid is needed.
    return guid.toString();
}

QList<QVariant> waitForTaskEnd(QSignalSpy &spy, const QUuid &task, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    // Every pass rescans all recorded signals, so an end signal caught before the call also
    // counts; spy.wait runs the event loop for up to 50 ms between passes.
    while (timer.elapsed() < timeoutMs) {
        for (const QList<QVariant> &args : qAsConst(spy)) {
            const DownloadState state = args.at(1).value<DownloadState>();
            // Matches on the task's braced string form; only Finished or Failed end a task.
            if (args.at(0).toString() == task.toString()
                && (state == DownloadFinished || state == DownloadFailed))
                return args;
        }
        spy.wait(50);
    }
    return {};
}

} // namespace

class TestFileDownload : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void downloaderFetchesByGuid();
    void downloaderFailsOnUnknownGuid();
    void checkDownloadFileInfo_data();
    void checkDownloadFileInfo();
    void taskGoesFromMissingToDone();
    void sharedGuidFetchedOnce();
    void badFileFailsTask_data();
    void badFileFailsTask();
    void stopFromHandler();
    void caseFolderFromPackage();
    void caseFolderRefusesMaliciousPackage();
    void staleTemporariesRemoved_data();
    void staleTemporariesRemoved();

private:
    std::unique_ptr<TestDataLocation> m_location;
};

void TestFileDownload::init()
{
    // Each test gets its own data location with the school folder inside it, so stores and
    // downloads never see another test's files.
    m_location = std::make_unique<TestDataLocation>();
    QVERIFY(m_location->isValid());
    SchoolSettings::setSchoolDir(m_location->home() + "/school");
}

void TestFileDownload::cleanup()
{
    // Drops the list singleton kept under key 15 so the next test's getInstance builds a fresh
    // one, then clears the school folder before the location is deleted.
    FileDownLoadListManager::FreeInstance(15);
    SchoolSettings::setSchoolDir(QString());
    m_location.reset();
}

void TestFileDownload::downloaderFetchesByGuid()
{
    // 3 MiB and 1000 bytes, the second under a non-ASCII name.
    const QByteArray a = patterned(3 * 1024 * 1024, 1);
    const QByteArray b = patterned(1000, 2);
    const QString guidA = store(writeFile(m_location->home() + "/src/a.mp4", a));
    const QString guidB = store(writeFile(m_location->home() + "/src/附件.docx", b));
    QVERIFY(!guidA.isEmpty() && !guidB.isEmpty());

    MultiDownloader *downloader = nullptr;
    QCOMPARE(CreateDownloader(&downloader), 0);
    std::unique_ptr<MultiDownloader> owner(downloader);
    for (const QString &guid : {guidA, guidB}) {
        FileInfoItem *info = nullptr;
        QCOMPARE(CreateFileInfo(&info), 0);
        info->set_file_id(guid.mid(1, 36)); // the module passes the guid without braces
        downloader->AddFileInfo(info);
    }
    QSignalSpy progress(downloader, &MultiDownloader::progress);
    QSignalSpy finished(downloader, &MultiDownloader::finished);
    downloader->Start();
    // finished carries a status string as its first argument, completed here.
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toString(), QStringLiteral("completed"));

    qint64 last = -1;
    // Progress never goes back, always reports the sum of both sizes as total, and ends at that
    // sum, 3145728 + 1000 = 3146728 bytes.
    for (const QList<QVariant> &args : qAsConst(progress)) {
        QVERIFY(args.at(0).toLongLong() >= last);
        QCOMPARE(args.at(1).toLongLong(), qint64(a.size() + b.size()));
        last = args.at(0).toLongLong();
    }
    QCOMPARE(last, qint64(a.size() + b.size()));

    const QList<FileInfoItem *> infos = downloader->FileInfos();
    // The name the file was stored under is kept in its info.
    QCOMPARE(infos.at(1)->file_name(), QStringLiteral("附件.docx"));
    // relative_path and CheckDownloadFileInfo both answer paths relative to DownloadDir, and the
    // latter also takes the braced guid.
    QCOMPARE(readFile(DownloadDir() + infos.at(0)->relative_path()), a);
    QCOMPARE(readFile(DownloadDir() + CheckDownloadFileInfo(guidB)), b);
}

void TestFileDownload::downloaderFailsOnUnknownGuid()
{
    MultiDownloader downloader;
    auto *info = new FileInfoItem;
    info->set_file_id(QUuid::createUuid().toString());
    downloader.AddFileInfo(info);
    QSignalSpy finished(&downloader, &MultiDownloader::finished);
    // Declared before Start so the warning is matched when it comes; an ignored message that never
    // arrives fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download failed.*school store"));
    downloader.Start();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toString(), QStringLiteral("failed"));
    // A failed fetch leaves no relative path.
    QCOMPARE(info->relative_path(), QString());
}

void TestFileDownload::checkDownloadFileInfo_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("found");
    QTest::newRow("complete file") << "file" << true;
    QTest::newRow("nothing downloaded") << "none" << false;
    QTest::newRow("only a partial copy") << "partial" << false;
    QTest::newRow("two files under one guid") << "two" << false;
}

void TestFileDownload::checkDownloadFileInfo()
{
    QFETCH(QString, layout);
    QFETCH(bool, found);
    const QUuid guid = QUuid::createUuid();
    const QString key = guid.toString(QUuid::WithoutBraces);
    // A finished file sits in a folder named by the bare lowercase guid; a partial copy sits under
    // .partial in a folder with a suffix.
    if (layout == "file" || layout == "two")
        writeFile(DownloadDir() + key + "/lesson.mp4", "x");
    // A second file under the same guid makes the answer ambiguous, so nothing is returned.
    if (layout == "two")
        writeFile(DownloadDir() + key + "/other.mp4", "y");
    if (layout == "partial")
        writeFile(DownloadDir() + ".partial/" + key + "-abc/lesson.mp4", "x");
    // Braced, bare and upper-case forms of the same guid all resolve to the same folder.
    for (const QString &text : {guid.toString(), key, key.toUpper()}) {
        QCOMPARE(CheckDownloadFileInfo(text),
                 found ? key + QStringLiteral("/lesson.mp4") : QString());
    }
    QCOMPARE(CheckDownloadFileInfo("not a guid"), QString());
}

void TestFileDownload::taskGoesFromMissingToDone()
{
    const QString guid =
        store(writeFile(m_location->home() + "/q.html", patterned(8 * 1024 * 1024, 3)));
    const QString present = store(writeFile(m_location->home() + "/p.jpg", patterned(100, 4)));
    FileDownloadManager manager(2);
    const QUuid task = QUuid::createUuid();
    // A task with no files counts as finished already.
    QCOMPARE(manager.GetResourceDownState(task, {}), DownloadFinished);

    // One file is here already; it counts as done bytes from the start.
    QSignalSpy warm(&manager, &FileDownloadManager::downloaderState);
    const QUuid warmTask = QUuid::createUuid();
    // Fetches the small file first so it is already present when the real task starts.
    manager.AddDownFile(warmTask, {present});
    QCOMPARE(waitForTaskEnd(warm, warmTask).value(1).value<DownloadState>(), DownloadFinished);

    // Missing before the task is added, Downloading as soon as AddDownFile returns.
    QCOMPARE(manager.GetResourceDownState(task, {guid, present}), DownloadMissing);
    QSignalSpy states(&manager, &FileDownloadManager::downloaderState);
    manager.AddDownFile(task, {guid, present});
    QCOMPARE(manager.GetResourceDownState(task, {guid, present}), Downloading);
    const QList<QVariant> last = waitForTaskEnd(states, task);
    QCOMPARE(last.value(1).value<DownloadState>(), DownloadFinished);
    // The last signal reports 100 percent, and progress never decreases over all signals the spy
    // caught.
    QCOMPARE(last.value(2).value<qint16>(), qint16(100));
    qint16 previous = -1;
    for (const QList<QVariant> &args : qAsConst(states)) {
        QVERIFY(args.at(2).value<qint16>() >= previous);
        previous = args.at(2).value<qint16>();
    }
    QCOMPARE(manager.GetResourceDownState(task, {guid, present}), DownloadFinished);
    // No file stays active once the task has ended.
    QCOMPARE(manager.activeFileCount(), 0);
}

void TestFileDownload::sharedGuidFetchedOnce()
{
    const QString shared =
        store(writeFile(m_location->home() + "/shared.mp4", patterned(4 * 1024 * 1024, 5)));
    const QString own = store(writeFile(m_location->home() + "/own.png", patterned(5000, 6)));
    FileDownloadManager manager(15);
    QSignalSpy states(&manager, &FileDownloadManager::downloaderState);
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    // The first task names the shared guid twice, braced and lower-case; the second names it bare.
    manager.AddDownFile(first, {shared, shared.toLower()});
    manager.AddDownFile(second, {shared.mid(1, 36), own});
    // Two active files, not four: duplicates within and across tasks collapse to one fetch of
    // shared and one of own.
    QCOMPARE(manager.activeFileCount(), 2);
    QCOMPARE(waitForTaskEnd(states, first).value(1).value<DownloadState>(), DownloadFinished);
    QCOMPARE(waitForTaskEnd(states, second).value(1).value<DownloadState>(), DownloadFinished);
    // One folder per distinct guid, so two.
    QCOMPARE(QDir(DownloadDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

void TestFileDownload::badFileFailsTask_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("guid the store does not hold") << QUuid::createUuid().toString();
    QTest::newRow("not a guid") << "attachment.docx";
}

void TestFileDownload::badFileFailsTask()
{
    QFETCH(QString, file);
    const QString good = store(writeFile(m_location->home() + "/good.mp4", patterned(1000, 7)));
    FileDownloadManager manager(2);
    QSignalSpy states(&manager, &FileDownloadManager::downloaderState);
    const QUuid task = QUuid::createUuid();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed"));
    // One good and one bad file: the bad one fails the whole task.
    manager.AddDownFile(task, {good, file});
    QCOMPARE(states.size(), 0); // never from inside the caller's call
    QCOMPARE(waitForTaskEnd(states, task).value(1).value<DownloadState>(), DownloadFailed);
    // Up to the failure only one signal was emitted, so no progress report came before it.
    QCOMPARE(states.size(), 1);
    QCOMPARE(manager.GetResourceDownState(task, {good, file}), DownloadFailed);
    QCOMPARE(manager.activeFileCount(), 0);
}

void TestFileDownload::stopFromHandler()
{
    const QString big = m_location->home() + "/big.mp4";
    {
        QFile file(big);
        // resize makes a 2 GiB file without writing its bytes, large enough that the fetch is
        // still running when the handler reacts.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(2LL * 1024 * 1024 * 1024));
    }
    const QString guid = store(big);
    QVERIFY(!guid.isEmpty());
    FileDownloadManager manager(2);
    QSignalSpy states(&manager, &FileDownloadManager::downloaderState);
    // As the footer does: a handler that stops the manager when told of a failure, re-entered.
    connect(&manager,
            &FileDownloadManager::downloaderState,
            &manager,
            [&](QString, DownloadState state, qint16 progress) {
                // Stops on any in-progress report or on failure, so the failure that a stop
                // produces calls StopDownload once more from inside the signal.
                if ((state == Downloading && progress < 100) || state == DownloadFailed)
                    manager.StopDownload();
            });
    const QUuid task = QUuid::createUuid();
    manager.AddDownFile(task, {guid});
    QCOMPARE(waitForTaskEnd(states, task).value(1).value<DownloadState>(), DownloadFailed);
    // The pause lets any late signal arrive; the last one must still be the failure.
    QTest::qWait(300);
    QCOMPARE(states.last().at(1).value<DownloadState>(), DownloadFailed);
    QCOMPARE(CheckDownloadFileInfo(guid), QString());
    QCOMPARE(manager.GetResourceDownState(task, {guid}), DownloadFailed);
    // Removal of the partial copy may finish after the signal, so the check retries until .partial
    // is empty.
    QTRY_COMPARE(
        QDir(DownloadDir() + ".partial").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
}

void TestFileDownload::caseFolderFromPackage()
{
    const QString work = m_location->home() + "/tmpcase/";
    const QByteArray media = patterned(2 * 1024 * 1024, 8);
    // Builds a package of a media file and a .other description, zipped into a .guidance file.
    writeFile(work + "guidance_record.mp4", media);
    writeFile(work + "guidance_record.other", "{\"guidance_type\":1}");
    FileZip zip;
    bool stop = false;
    QVERIFY(zip.ZipFiles2({work + "guidance_record.mp4", work + "guidance_record.other"},
                          work + "guidance_record.guidance",
                          QString(),
                          &stop));
    const QString package = store(work + "guidance_record.guidance");
    const QString question = store(writeFile(work + "question.html", "<p>1+1</p>"));
    const QUuid caseGuid = QUuid::createUuid();

    // No case folder exists before the case is fetched.
    QCOMPARE(PublicObjects::GetTeachingCaseFilePath(caseGuid), QString());
    FileDownLoadList *list = FileDownLoadListManager::getInstance(15, 2);
    // getInstance answers the same list for the same key.
    QCOMPARE(FileDownLoadListManager::getInstance(15, 2), list);
    QSignalSpy states(list, &FileDownLoadList::downloaderState);
    list->AddDownFile(caseGuid, {package, question});
    QCOMPARE(waitForTaskEnd(states, caseGuid).value(1).value<DownloadState>(), DownloadFinished);

    const QString folder = PublicObjects::GetTeachingCaseFilePath(caseGuid);
    // The folder sits under teachingcase, named by the braced case guid, with a trailing slash.
    QCOMPARE(folder, DownloadDir() + "teachingcase/" + caseGuid.toString() + "/");
    QCOMPARE(readFile(folder + "guidance_record.mp4"), media);
    // A file added beside the unpacked content survives a second lookup, so an existing folder is
    // reused rather than unpacked again.
    writeFile(folder + "guidance_record-7-" + caseGuid.toString() + ".usage", "{}");
    QCOMPARE(PublicObjects::GetTeachingCaseFilePath(caseGuid), folder);
    QVERIFY(QFile::exists(folder + "guidance_record-7-" + caseGuid.toString() + ".usage"));

    // A later session finds the package from the case guid alone.
    FileDownLoadListManager::FreeInstance(15);
    QVERIFY(QDir(folder).removeRecursively());
    // With the list freed and the folder removed, the lookup unpacks the package again from what
    // was downloaded.
    QCOMPARE(PublicObjects::GetTeachingCaseFilePath(caseGuid), folder);
    QCOMPARE(readFile(folder + "guidance_record.other"), QByteArray("{\"guidance_type\":1}"));
}

void TestFileDownload::caseFolderRefusesMaliciousPackage()
{
    const QString evil = m_location->home() + "/evil.guidance";
    // dotdot.zip comes from the test data folder; stored as a .guidance package it is fetched like
    // any other.
    QVERIFY(QFile::copy(QStringLiteral(TEST_DATA_DIR "/dotdot.zip"), evil));
    const QString package = store(evil);
    const QUuid caseGuid = QUuid::createUuid();
    FileDownLoadList *list = FileDownLoadListManager::getInstance(15, 2);
    QSignalSpy states(list, &FileDownLoadList::downloaderState);
    list->AddDownFile(caseGuid, {package});
    // The fetch itself succeeds; the refusal only comes when the case is unpacked.
    QCOMPARE(waitForTaskEnd(states, caseGuid).value(1).value<DownloadState>(), DownloadFinished);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot unpack the case"));
    QCOMPARE(PublicObjects::GetTeachingCaseFilePath(caseGuid), QString());
    // Searches the whole test home, hidden files included, for evil.txt: it must not have been
    // written anywhere.
    QDirIterator it(
        m_location->home(), {"evil.txt"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY(!it.hasNext());
    // Nothing, not even a hidden unpack folder, is left in teachingcase.
    QCOMPARE(QDir(DownloadDir() + "teachingcase")
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestFileDownload::staleTemporariesRemoved_data()
{
    // Where a killed process leaves a temporary, and what removes it.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("when");
    QTest::newRow("store's incoming, at the next upload") << "incoming"
                                                          << "upload";
    QTest::newRow("store's incoming, at start") << "incoming"
                                                << "start";
    QTest::newRow("downloads' partial, at the next fetch") << "partial"
                                                           << "fetch";
    QTest::newRow("downloads' partial, at start") << "partial"
                                                  << "start";
    QTest::newRow("case unpacking, at the next unpack") << "unpack"
                                                        << "unpack";
    QTest::newRow("case unpacking, at start") << "unpack"
                                              << "start";
}

void TestFileDownload::staleTemporariesRemoved()
{
    QFETCH(QString, where);
    QFETCH(QString, when);
    // teachingcase is the folder for the unpack rows; the others use the store's .incoming or the
    // downloads' .partial.
    QString folder = DownloadDir() + "teachingcase/";
    if (where == "incoming")
        folder = SchoolSettings::filesDir() + "/.incoming/";
    else if (where == "partial")
        folder = DownloadDir() + ".partial/";
    // Unpack temporaries start with .unpack-, the others with a bare guid and a dash.
    const QString prefix = where == "unpack"
                               ? QStringLiteral(".unpack-")
                               : QUuid::createUuid().toString(QUuid::WithoutBraces) + "-";
    // What a killed writer leaves: a folder with a half file, locked by nobody.
    QVERIFY(!writeFile(folder + prefix + "kill01/lesson.mp4", "half").isEmpty());
    // What a writer in another process is working on right now.
    StaleTemporaries::Held live;
    QString error;
    // makeDir gives a second folder under the same prefix, held through live for the rest of the
    // test.
    QVERIFY2(StaleTemporaries::makeDir(folder + prefix, &live, &error), qPrintable(error));
    QVERIFY(writeFile(live.filePath() + "/lesson.mp4", "arriving").size() > 0);

    // Each trigger is an ordinary next use of that folder: a store upload, a fetch, or unpacking a
    // case.
    if (when == "upload") {
        QVERIFY(!store(writeFile(m_location->home() + "/a.txt", "a")).isEmpty());
    } else if (when == "fetch") {
        const QString guid = store(writeFile(m_location->home() + "/a.txt", "a"));
        MultiDownloader downloader;
        auto *info = new FileInfoItem;
        info->set_file_id(guid);
        downloader.AddFileInfo(info);
        QSignalSpy finished(&downloader, &MultiDownloader::finished);
        downloader.Start();
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toString(), QStringLiteral("completed"));
    } else if (when == "unpack") {
        const QString work = m_location->home() + "/tmpcase/";
        writeFile(work + "guidance_record.other", "{}");
        FileZip zip;
        bool stop = false;
        QVERIFY(zip.ZipFiles2(
            {work + "guidance_record.other"}, work + "guidance_record.guidance", QString(), &stop));
        const QUuid caseGuid = QUuid::createUuid();
        FileDownLoadList *list = FileDownLoadListManager::getInstance(15, 2);
        QSignalSpy states(list, &FileDownLoadList::downloaderState);
        list->AddDownFile(caseGuid, {store(work + "guidance_record.guidance")});
        QCOMPARE(waitForTaskEnd(states, caseGuid).value(1).value<DownloadState>(),
                 DownloadFinished);
        QVERIFY(!PublicObjects::GetTeachingCaseFilePath(caseGuid).isEmpty());
    } else {
        // At start, with one stale folder and one held folder present, both removal passes must
        // answer 1.
        QCOMPARE(where == "incoming" ? SchoolFileStore::removeStaleIncoming()
                                     : RemoveStaleDownloads(),
                 1);
    }
    // The stale folder is gone while the held one keeps its file.
    QVERIFY(!QFileInfo::exists(folder + prefix + "kill01"));
    QCOMPARE(readFile(live.filePath() + "/lesson.mp4"), QByteArray("arriving"));
}

// Runs the tests on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFileDownload)
#include "tst_filedownload.moc"
