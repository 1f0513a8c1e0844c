/*
 * Runs FileUploadManager end to end inside a fresh data location per test. Each test writes its
 * source files, queues them with AddUploadFile, and follows the uploaderState reports until that
 * path's report says finished or failed. As the checks read them, a report carries the path,
 * state, progress, stored guid and error text at positions 0 to 4. roundTrip looks up the stored
 * copy through SchoolFileStore and fetches it back with FileDownloadManager. failures and
 * stopMidway check that the store is left empty.
 */
#include "downloadservice.h"
#include "filedownloadmanager.h"
#include "fileuploadmanager.h"
#include "schoolfilestore.h"
#include "schoolsettings.h"
#include "testdatalocation.h"

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

// Each byte depends on its position and, through the i / 4096 term, on its 4096-byte block. For
// example, byte 0 is 0 while byte 4096 is 1, so a block written at the wrong offset compares
// unequal.
QByteArray patterned(qint64 size)
{
    QByteArray data(int(size), Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((quint32(i) * 131u + quint32(i) / 4096u) & 0xffu);
    return data;
}

// Returns the empty string if the open fails or the write is short, so callers check the result
// with isEmpty.
QString writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

// Resizing extends the file without writing any data, which on file systems with sparse files
// takes no data blocks. No parent folder is created, so the folder must already exist.
QString writeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return QString();
    return path;
}

// Every entry of the store except the empty staging folder.
QStringList storeEntries()
{
    QStringList entries;
    // The Hidden flag and Subdirectories make hidden leftovers and nested files count too.
    QDirIterator it(SchoolSettings::filesDir(),
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Only the entry named .incoming is skipped, at any depth; files inside it are still
        // listed.
        if (it.fileName() != QLatin1String(".incoming"))
            entries << it.filePath();
    }
    return entries;
}

// Waits for the upload of `path` to end and returns its last report.
QList<QVariant> waitForEnd(QSignalSpy &spy, const QString &path, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass rescans every report so far, so an end report that arrived before this call is
    // still found. An empty list means a timeout.
    while (timer.elapsed() < timeoutMs) {
        for (const QList<QVariant> &args : qAsConst(spy)) {
            const int state = args.at(1).value<UploadState>();
            // Reports for other paths are ignored, so several queued files can share one spy.
            if (args.at(0).toString() == path && (state == UploadFinished || state == UploadFailed))
                return args;
        }
        spy.wait(100);
    }
    return {};
}

} // namespace

class TestFileUpload : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip();
    void failures_data();
    void failures();
    void stopMidway();

private:
    // Replaced in every init and reset in cleanup, so each test gets its own home folder.
    std::unique_ptr<TestDataLocation> m_location;
};

void TestFileUpload::init()
{
    m_location = std::make_unique<TestDataLocation>();
    QVERIFY(m_location->isValid());
    // The store lives under this school folder, so each test starts with an empty store.
    SchoolSettings::setSchoolDir(m_location->home() + "/school");
}

void TestFileUpload::cleanup()
{
    // Cleared before the location is destroyed, so the setting never names a folder that is gone.
    SchoolSettings::setSchoolDir(QString());
    m_location.reset();
}

void TestFileUpload::roundTrip()
{
    // The trailing 3 bytes keep the size off any power-of-two boundary, so the last piece is a
    // partial one.
    const QByteArray data = patterned(40 * 1024 * 1024 + 3);
    const QString path = writeFile(m_location->home() + "/case/第一课 lesson.guidance", data);
    QVERIFY(!path.isEmpty());

    FileUploadManager uploader(15);
    QSignalSpy states(&uploader, &FileUploadManager::uploaderState);
    uploader.AddUploadFile(path);
    const QList<QVariant> last = waitForEnd(states, path);
    QVERIFY(!last.isEmpty());
    QCOMPARE(last.at(1).value<UploadState>(), UploadFinished);
    QCOMPARE(last.at(2).value<short>(), short(100));

    // Starting at -1 lets a first report of 0 pass the strictly-greater check; the loop must end
    // on 100.
    short previous = -1;
    for (const QList<QVariant> &args : qAsConst(states)) {
        if (args.at(1).value<UploadState>() != UploadProgressing)
            continue;
        QCOMPARE(args.at(0).toString(), path);
        QVERIFY2(args.at(2).value<short>() > previous, "progress goes up");
        previous = args.at(2).value<short>();
    }
    QCOMPARE(previous, short(100));

    // Position 3 of the end report holds the stored copy's guid as a string.
    const QUuid guid(last.at(3).toString());
    QVERIFY(!guid.isNull());
    const QString stored = SchoolFileStore::filePath(guid);
    QCOMPARE(QFileInfo(stored).fileName(), QStringLiteral("第一课 lesson.guidance"));
    QCOMPARE(QFileInfo(stored).size(), qint64(data.size()));

    // Fetched back by guid alone.
    FileDownloadManager downloader(15);
    QSignalSpy downloads(&downloader, &FileDownloadManager::downloaderState);
    const QUuid task = QUuid::createUuid();
    downloader.AddDownFile(task, {last.at(3).toString()});
    QTRY_VERIFY_WITH_TIMEOUT(
        !downloads.isEmpty() && downloads.last().at(1).value<DownloadState>() == DownloadFinished,
        30000);
    // The relative path returned here is joined to DownloadDir to reach the fetched file.
    const QString relative = CheckDownloadFileInfo(guid.toString());
    QFile fetched(DownloadDir() + relative);
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    QVERIFY(fetched.readAll() == data);
}

void TestFileUpload::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing source") << "missing";
    QTest::newRow("a folder, not a file") << "folder";
    QTest::newRow("disk refuses the write") << "full";
}

void TestFileUpload::failures()
{
    QFETCH(QString, kind);
    // This path is never created, so the "missing" row fails on it as it stands.
    QString path = m_location->home() + "/absent.mp4";
    if (kind == "folder") {
        path = m_location->home() + "/folder";
        QDir().mkpath(path);
    }
    struct rlimit saved;
    // The limit is saved here and restored straight after the wait, before any check can end the
    // test, so later tests never run with it lowered.
    getrlimit(RLIMIT_FSIZE, &saved);
    if (kind == "full") {
        path = writeFile(m_location->home() + "/big.mp4", patterned(4 * 1024 * 1024));
        // The process may write no file past 1 MB: the copy meets what a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved;
        limit.rlim_cur = 1024 * 1024;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }

    FileUploadManager uploader(15);
    QSignalSpy states(&uploader, &FileUploadManager::uploaderState);
    // QTest also fails the test if this warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("upload failed"));
    uploader.AddUploadFile(path);
    const QList<QVariant> last = waitForEnd(states, path);
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(!last.isEmpty());
    QCOMPARE(last.at(1).value<UploadState>(), UploadFailed);
    // A failed upload reports no guid but a non-empty error text.
    QVERIFY(last.at(3).toString().isEmpty());
    QVERIFY(!last.at(4).toString().isEmpty());
    QCOMPARE(storeEntries(), QStringList());
}

void TestFileUpload::stopMidway()
{
    // The 2 GB sparse source keeps the copy running long enough to be stopped between progress
    // reports.
    const QString first = writeSparse(m_location->home() + "/first.mp4", 2LL * 1024 * 1024 * 1024);
    const QString second = writeFile(m_location->home() + "/second.other", "{}");
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    FileUploadManager uploader(15);
    QSignalSpy states(&uploader, &FileUploadManager::uploaderState);
    // The lambda captures stopper by reference, and it is assigned before any upload starts.
    // Disconnecting after the first stop keeps the later upload of second from being stopped too.
    QMetaObject::Connection stopper =
        connect(&uploader,
                &FileUploadManager::uploaderState,
                &uploader,
                [&](QString, UploadState state, short progress) {
                    if (state == UploadProgressing && progress < 100) {
                        uploader.StopUpload();
                        disconnect(stopper);
                    }
                });
    uploader.AddUploadFile(first);
    uploader.AddUploadFile(second);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("upload failed.*cancelled"));
    const QList<QVariant> last = waitForEnd(states, first);
    QVERIFY(!last.isEmpty());
    QCOMPARE(last.at(1).value<UploadState>(), UploadFailed);

    // The waiting file was dropped, never started.
    QTest::qWait(200);
    // Every report names first, so second was never started.
    for (const QList<QVariant> &args : qAsConst(states))
        QCOMPARE(args.at(0).toString(), first);
    QCOMPARE(storeEntries(), QStringList());

    // The manager takes new work after a stop.
    uploader.AddUploadFile(second);
    // On a timeout, value(1) yields an empty QVariant instead of indexing an empty list, and the
    // comparison then fails.
    QCOMPARE(waitForEnd(states, second).value(1).value<UploadState>(), UploadFinished);
}

QTEST_GUILESS_MAIN(TestFileUpload)
#include "tst_fileupload.moc"
