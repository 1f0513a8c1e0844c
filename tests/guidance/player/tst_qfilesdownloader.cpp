/*
 * Tests QFilesDownloader and QDownloadItem against a real school file store kept under a test
 * home. makeAttachment puts each attachment into one of three states: only in the store, also
 * already copied under DownloadDir() in a folder named by its braceless guid, or absent from the
 * store. A row of tasks() can therefore mix these states. A test builds items, hands their
 * pointers to start(), then checks what was reported at once, how many fetches began, the later
 * completion or failure signals, and each item's final status and path. init empties the download
 * folder before each test, and cleanup runs the deferred deletes that clear() leaves behind.
 */
#include "downloadservice.h"
#include "player/qdownloaditem.h"
#include "player/qfilesdownloader.h"
#include "schoolfilestore.h"
#include "schoolsettings.h"
#include "testdatalocation.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Parent folders are made first; the path comes back only when the file opened and every byte was
// written, otherwise an empty string.
QString writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as a fixed marker, which fails the later
    // startsWith("attachment ") check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QUuid store(const QString &path)
{
    QUuid guid;
    QString error;
    // On failure the null QUuid comes back, and tasks() stops at its isNull check.
    return SchoolFileStore::addFile(path, &guid, nullptr, {}, &error) ? guid : QUuid();
}

QString bare(const QUuid &guid)
{
    // The braceless form names the per-file folder under DownloadDir(); tasks() also checks that
    // reported ids do not start with a brace.
    return guid.toString(QUuid::WithoutBraces);
}

} // namespace

class TestQFilesDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void statusWords_data();
    void statusWords();
    void itemSignalsOnlyOnChange();
    void tasks_data();
    void tasks();
    void progressPercent_data();
    void progressPercent();
    void clearDropsTheTask();

private:
    QUuid makeAttachment(const QString &kind, int index);

    TestDataLocation m_data;
    // Counts across all rows, so each source file gets its own src/<n>/ folder even when two rows
    // use the same leaf name.
    int m_fileCount = 0;
};

void TestQFilesDownloader::initTestCase()
{
    QVERIFY(m_data.isValid());
    SchoolSettings::setSchoolDir(m_data.home() + "/school");
    QFilesDownloader first;
    // The folder is compared after one downloader has been built; the tests assemble paths with
    // DownloadDir() and rely on the two agreeing.
    QCOMPARE(QFilesDownloader::downloadFolder(), DownloadDir());
}

void TestQFilesDownloader::init()
{
    // Each test starts with no downloaded copies, so only files placed as "here" are already on
    // disk.
    QDir(DownloadDir()).removeRecursively();
}

void TestQFilesDownloader::cleanup()
{
    // Downloaders let go by a cleared task are deleted later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "stored": in the school store only; "here": downloaded already; "missing": not in the store.
QUuid TestQFilesDownloader::makeAttachment(const QString &kind, int index)
{
    const QByteArray content = QByteArray("attachment ") + QByteArray::number(index);
    // A fresh guid that was never added to the store, so fetching it fails.
    if (kind == "missing")
        return QUuid::createUuid();
    const QString source = writeFile(
        m_data.home() + QStringLiteral("/src/%1/资料%2.txt").arg(++m_fileCount).arg(index), content);
    const QUuid guid = store(source);
    // The copy sits where the downloader is expected to find it, with the same content the store
    // holds.
    if (kind == "here")
        writeFile(DownloadDir() + bare(guid) + QStringLiteral("/资料%1.txt").arg(index), content);
    return guid;
}

void TestQFilesDownloader::statusWords_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("word");
    // States 0 to 4 map to these words exactly as spelled; tasks() and the player compare against
    // the same words.
    QTest::newRow("0") << 0 << "none";
    QTest::newRow("1") << 1 << "prepare";
    QTest::newRow("2") << 2 << "processing";
    QTest::newRow("3") << 3 << "complate";
    QTest::newRow("4") << 4 << "error";
    // Out-of-range states on either side fall back to "none".
    QTest::newRow("unknown") << 9 << "none";
    QTest::newRow("negative") << -1 << "none";
}

void TestQFilesDownloader::statusWords()
{
    QFETCH(int, state);
    QFETCH(QString, word);
    QCOMPARE(QDownloadItem::statusWord(state), word);
}

void TestQFilesDownloader::itemSignalsOnlyOnChange()
{
    QDownloadItem item(QUuid::createUuid(), "a.pdf");
    QCOMPARE(item.status(), QStringLiteral("none"));
    QSignalSpy status(&item, &QDownloadItem::statusChanged);
    QSignalSpy progress(&item, &QDownloadItem::progressChanged);
    QSignalSpy path(&item, &QDownloadItem::pathChanged);
    QSignalSpy name(&item, &QDownloadItem::nameChanged);
    // A new item already holds "none", 0, an empty path and its own name, so these equal writes
    // must emit nothing.
    item.setStatus("none");
    item.setProgress(0);
    item.setPath("");
    item.setName("a.pdf");
    QCOMPARE(status.count() + progress.count() + path.count() + name.count(), 0);
    // Each setter given a different value emits exactly once, and the progress signal carries 42.5
    // unrounded.
    item.setStatus("prepare");
    item.setProgress(42.5);
    item.setPath("/x/a.pdf");
    item.setName("b.pdf");
    QCOMPARE(status.count(), 1);
    QCOMPARE(progress.takeFirst().first().toDouble(), 42.5);
    QCOMPARE(path.count(), 1);
    QCOMPARE(name.count(), 1);
}

void TestQFilesDownloader::tasks_data()
{
    QTest::addColumn<QStringList>("attachments"); // kind per item; "same" repeats the one before
    QTest::addColumn<QStringList>("finalStatus");
    QTest::addColumn<int>("downloadsStarted");
    QTest::addColumn<bool>("completesDuringStart");
    QTest::addColumn<bool>("completes");
    QTest::addColumn<bool>("fails");

    // An empty list completes during start() without any fetch.
    QTest::newRow("empty list")
        << QStringList{} << QStringList{} << 0 << true << true << false;
    QTest::newRow("all on disk")
        << QStringList{"here", "here"} << QStringList{"complate", "complate"} << 0 << true << true
        << false;
    QTest::newRow("fetched from the school")
        << QStringList{"stored", "here", "stored"}
        << QStringList{"complate", "complate", "complate"} << 2 << false << true << false;
    // "same" reuses the previous guid: two items, one fetch, and both end complete.
    QTest::newRow("same guid twice is fetched once")
        << QStringList{"stored", "same"} << QStringList{"complate", "complate"} << 1 << false << true
        << false;
    // The missing guid fails, so the task never completes and keeps its items, while the stored
    // one still finishes.
    QTest::newRow("a failed download keeps the task open")
        << QStringList{"missing", "stored"} << QStringList{"error", "complate"} << 2 << false
        << false << true;
}

void TestQFilesDownloader::tasks()
{
    QFETCH(QStringList, attachments);
    QFETCH(QStringList, finalStatus);
    QFETCH(int, downloadsStarted);
    QFETCH(bool, completesDuringStart);
    QFETCH(bool, completes);
    QFETCH(bool, fails);

    // Declared before the downloader, so the items are destroyed after it and outlive every
    // pointer it was given.
    std::vector<std::unique_ptr<QDownloadItem>> owned;
    QList<QDownloadItem *> items;
    for (int i = 0; i < attachments.size(); ++i) {
        const QUuid guid = attachments.at(i) == "same" ? items.last()->fileGuid()
                                                       : makeAttachment(attachments.at(i), i);
        QVERIFY(!guid.isNull());
        owned.push_back(std::make_unique<QDownloadItem>(guid, QStringLiteral("资料%1.txt").arg(i)));
        items.append(owned.back().get());
    }

    QFilesDownloader downloader;
    QSignalSpy complete(&downloader, &QFilesDownloader::taskComplated);
    QSignalSpy failed(&downloader, &QFilesDownloader::taskFailed);
    QSignalSpy perFile(&downloader, &QFilesDownloader::taskProgress);
    // The failing row requires one "download failed" warning; the test fails if it never appears,
    // and when it does appear it is not reported as unexpected.
    if (fails)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("download failed"));
    downloader.start(items);
    // Both are settled synchronously inside start(): the fetches begun and, when nothing needs
    // fetching, the completion.
    QCOMPARE(downloader.activeDownloads(), downloadsStarted);
    QCOMPARE(complete.count(), completesDuringStart ? 1 : 0);
    // Every item is reported at once: complete when on disk, prepared otherwise.
    for (const QList<QVariant> &args : qAsConst(perFile)) {
        QVERIFY(!args.at(0).toString().startsWith('{'));
        // Arguments are id, status word and percent: 100 with "complate", else 0.
        QVERIFY(args.at(1) == "complate" ? args.at(2) == 100 : args.at(2) == 0);
    }

    if (completes)
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 30000);
    if (fails) {
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() > 0, 30000);
        // The failed fetch must also leave the active count.
        QTRY_COMPARE_WITH_TIMEOUT(downloader.activeDownloads(), 0, 30000);
        QCOMPARE(complete.count(), 0);
        QCOMPARE(downloader.items().size(), items.size());
    } else {
        QCOMPARE(failed.count(), 0);
        // A finished task lets its items go.
        QVERIFY(downloader.items().isEmpty());
    }

    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items.at(i)->status(), finalStatus.at(i));
        if (finalStatus.at(i) == "complate") {
            QCOMPARE(items.at(i)->progress(), 100.0);
            // A completed item points at cachedPath() of its guid, and the file there holds the
            // stored content.
            QCOMPARE(items.at(i)->path(), QFilesDownloader::cachedPath(items.at(i)->fileGuid()));
            QVERIFY(readFile(items.at(i)->path()).startsWith("attachment "));
        } else {
            QCOMPARE(items.at(i)->path(), QString());
        }
    }
}

void TestQFilesDownloader::progressPercent_data()
{
    // Percent is current*100/total, truncated: 50 of 200 gives 25, 2 of 3 gives 66, a total of 0
    // gives 0, and 5000000000 of 5000000000 must give 100 beyond the 32-bit range.
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("total 0") << qint64(0) << qint64(0) << 0;
    QTest::newRow("a quarter") << qint64(50) << qint64(200) << 25;
    QTest::newRow("truncated") << qint64(2) << qint64(3) << 66;
    QTest::newRow("all bytes") << qint64(5000000000) << qint64(5000000000) << 100;
}

void TestQFilesDownloader::progressPercent()
{
    QFETCH(qint64, current);
    QFETCH(qint64, total);
    QFETCH(int, percent);

    QDownloadItem item(makeAttachment("stored", 0), "资料0.txt");
    QFilesDownloader downloader;
    QSignalSpy perFile(&downloader, &QFilesDownloader::taskProgress);
    QSignalSpy overall(&downloader, &QFilesDownloader::tasksProgress);
    downloader.start({&item});
    // The fetch service is a QObject child of the downloader, so its progress signal can be
    // emitted from here.
    auto *service = downloader.findChild<MultiDownloader *>();
    QVERIFY(service);
    // The service's own reports arrive queued, after this one.
    emit service->progress(current, total);
    // Read synchronously: the file becomes "processing" at the computed percent, and with one file
    // the overall figure matches it.
    QCOMPARE(perFile.last().at(1).toString(), QStringLiteral("processing"));
    QCOMPARE(perFile.last().at(2).toInt(), percent);
    QCOMPARE(item.progress(), double(percent));
    QCOMPARE(overall.last().at(1).toInt(), percent);
    // The real fetch then finishes and lifts the item to "complate".
    QTRY_COMPARE_WITH_TIMEOUT(item.status(), QStringLiteral("complate"), 30000);
}

void TestQFilesDownloader::clearDropsTheTask()
{
    QDownloadItem item(makeAttachment("stored", 0), "资料0.txt");
    QFilesDownloader downloader;
    // Set before the spy, so only the change made by clear() is counted.
    downloader.setTaskId(QUuid::createUuid());
    QSignalSpy taskId(&downloader, &QFilesDownloader::taskIdChanged);
    QSignalSpy perFile(&downloader, &QFilesDownloader::taskProgress);
    QSignalSpy complete(&downloader, &QFilesDownloader::taskComplated);
    downloader.start({&item});
    QCOMPARE(downloader.activeDownloads(), 1);
    downloader.clear();
    QCOMPARE(downloader.taskId(), QUuid());
    QCOMPARE(taskId.count(), 1);
    QCOMPARE(downloader.activeDownloads(), 0);
    QVERIFY(downloader.items().isEmpty());

    // Whatever the stopped fetch still reports belongs to no task.
    const int reported = perFile.count();
    // Events run for 300 ms; no further report or completion may arrive, and the item keeps the
    // "prepare" status start() gave it.
    QTest::qWait(300);
    QCOMPARE(perFile.count(), reported);
    QCOMPARE(complete.count(), 0);
    QCOMPARE(item.status(), QStringLiteral("prepare"));
}

// Runs the tests with a QCoreApplication only.
QTEST_GUILESS_MAIN(TestQFilesDownloader)
#include "tst_qfilesdownloader.moc"
