/*
 * Schedules fetches for download tasks. AddDownFile turns a task's guids into keys, counts files
 * already on disk as done and queues the rest, each key once across all tasks. startWaiting moves
 * keys from the queue into m_fetches, one MultiDownloader each, up to m_maxParallel. Their signals
 * come back through onFetchProgress and onFetchFinished. A finished fetch either completes the
 * tasks whose files are all present or fails every task that needed that file, after which fetches
 * no remaining task needs are stopped.
 */
#include "filedownloadmanager.h"

#include "downloadservice.h"
#include "downloadtaskindex.h"
#include "schoolfilestore.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcDownloadManager, "utilities.download")

FileDownloadManager::FileDownloadManager(short type, QObject *parent, int maxParallel)
    : QObject(parent)
    , m_type(type)
    , m_maxParallel(qMax(1, maxParallel))
{
    // Registration lets the enum travel through queued connections of downloaderState.
    qRegisterMetaType<DownloadState>("DownloadState");
}

FileDownloadManager::~FileDownloadManager()
{
    // Each downloader stops its copy and waits for its thread as it is deleted.
    qDeleteAll(m_fetches);
}

void FileDownloadManager::AddDownFile(const QUuid &taskId, const QStringList &fileGuids)
{
    // A new attempt clears an earlier failure, so GetResourceDownState stops answering
    // DownloadFailed for this task unless it fails again.
    m_failedTasks.remove(taskId);
    int index = -1;
    for (int i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks.at(i).id == taskId)
            index = i;
    }
    if (index < 0) {
        Task task;
        task.id = taskId;
        m_tasks.append(task);
        index = m_tasks.size() - 1;
    }
    Task &task = m_tasks[index];
    QString error;
    QStringList newKeys;
    for (const QString &text : fileGuids) {
        const QUuid guid = SchoolFileStore::parseGuid(text);
        // The first bad entry ends the loop; keys accepted before it are still written to the task
        // index below, but the task itself is removed.
        if (guid.isNull()) {
            error = QStringLiteral("not a file guid: \"%1\"").arg(text);
            break;
        }
        const QString key = SchoolFileStore::guidKey(guid);
        // A guid listed twice, or added by an earlier call for the same task, is counted once.
        if (task.keys.contains(key))
            continue;
        const QString have = CheckDownloadFileInfo(key);
        qint64 size = 0;
        if (!have.isEmpty()) {
            // Already present: counted as fully done at its disk size and not queued, so a task
            // made only of such files completes on the next event loop turn.
            size = QFileInfo(DownloadDir() + have).size();
            task.doneBytes.insert(key, size);
        } else {
            const QString source = SchoolFileStore::filePath(guid);
            if (source.isEmpty()) {
                error = QStringLiteral("no file %1 in the school store").arg(key);
                break;
            }
            // The store's size serves as the expected total until the fetch's own progress
            // replaces it.
            size = QFileInfo(source).size();
            task.doneBytes.insert(key, 0);
            // A file that another task already fetches or waits for is not queued again;
            // onFetchProgress updates every task holding the key.
            if (!m_fetches.contains(key) && !m_waiting.contains(key))
                m_waiting.enqueue(key);
        }
        task.keys.append(key);
        task.totalBytes.insert(key, size);
        newKeys.append(key);
    }
    if (m_keepTaskIndex && !DownloadTaskIndex::remember(taskId, newKeys))
        qCWarning(lcDownloadManager) << "cannot keep the file list of task" << taskId;

    // Results go out from the event loop, never from inside the caller's own call.
    if (!error.isEmpty()) {
        qCWarning(lcDownloadManager) << "download of task" << taskId << "failed:" << error;
        const QUuid id = taskId;
        // Removing the task before dropUnneededFetches lets that call stop the fetches and queued
        // keys only this task wanted.
        m_tasks.removeAt(index);
        m_failedTasks.insert(id);
        dropUnneededFetches();
        QTimer::singleShot(0, this, [this, id] {
            emitReports({{id.toString(), DownloadFailed, -1}});
        });
        return;
    }
    startWaiting();
    // finishCompleteTasks looks at every task, so any other task that is now complete is reported
    // here as well.
    QTimer::singleShot(0, this, [this] {
        QList<Report> reports;
        finishCompleteTasks(&reports);
        emitReports(reports);
    });
}

DownloadState FileDownloadManager::GetResourceDownState(const QUuid &taskId,
                                                        const QStringList &fileGuids) const
{
    bool all = true;
    bool busy = false;
    for (const QString &text : fileGuids) {
        const QUuid guid = SchoolFileStore::parseGuid(text);
        const QString key = SchoolFileStore::guidKey(guid);
        // An entry that is not a guid counts as a missing file.
        if (!guid.isNull() && !CheckDownloadFileInfo(key).isEmpty())
            continue;
        all = false;
        if (m_fetches.contains(key) || m_waiting.contains(key))
            busy = true;
    }
    if (all)
        return DownloadFinished;
    if (busy)
        return Downloading;
    // Example: one file present and the other neither fetching nor waiting after a failed attempt
    // gives all false and busy false, so DownloadFailed.
    return m_failedTasks.contains(taskId) ? DownloadFailed : DownloadMissing;
}

void FileDownloadManager::StopDownload()
{
    // Clearing m_tasks first makes every fetch unneeded, so dropUnneededFetches stops and deletes
    // them all.
    const QList<Task> tasks = m_tasks;
    m_tasks.clear();
    m_waiting.clear();
    dropUnneededFetches();
    QList<Report> reports;
    for (const Task &task : tasks) {
        m_failedTasks.insert(task.id);
        // The report carries the last percent reached, -1 if the task never reported progress.
        reports.append({task.id.toString(), DownloadFailed, task.percent});
    }
    if (!reports.isEmpty())
        qCInfo(lcDownloadManager) << "download stopped," << reports.size() << "tasks cancelled";
    emitReports(reports);
}

void FileDownloadManager::startWaiting()
{
    // Starts keys in queue order; with m_maxParallel 2 and three keys waiting, two start now and
    // the third when a fetch finishes.
    while (m_fetches.size() < m_maxParallel && !m_waiting.isEmpty()) {
        const QString key = m_waiting.dequeue();
        MultiDownloader *downloader = nullptr;
        FileInfoItem *info = nullptr;
        CreateDownloader(&downloader);
        CreateFileInfo(&info);
        // With the manager as parent, downloaders whose deleteLater has not run yet are still
        // freed when the manager is destroyed.
        downloader->setParent(this);
        info->set_file_id(key);
        downloader->AddFileInfo(info);
        connect(
            downloader,
            &MultiDownloader::progress,
            this,
            [this, key](qint64 current, qint64 total) { onFetchProgress(key, current, total); });
        connect(downloader, &MultiDownloader::finished, this, [this, key](const QString &code) {
            onFetchFinished(key, code);
        });
        m_fetches.insert(key, downloader);
        downloader->Start();
    }
}

void FileDownloadManager::onFetchProgress(const QString &key, qint64 current, qint64 total)
{
    QList<Report> reports;
    for (Task &task : m_tasks) {
        if (!task.keys.contains(key))
            continue;
        // Example: files of 300 and 100 bytes, the first at 150 and the second complete, give (150
        // + 100) * 100 / 400 = 62.
        task.doneBytes.insert(key, current);
        task.totalBytes.insert(key, total);
        qint64 done = 0;
        qint64 all = 0;
        for (const QString &k : qAsConst(task.keys)) {
            done += task.doneBytes.value(k);
            all += task.totalBytes.value(k);
        }
        const qint16 percent = qint16(all > 0 ? done * 100 / all : 0);
        // Only increases are reported, so a drop caused by a total growing never shows as progress
        // going backwards.
        if (percent > task.percent) {
            task.percent = percent;
            reports.append({task.id.toString(), Downloading, percent});
        }
    }
    emitReports(reports);
}

void FileDownloadManager::onFetchFinished(const QString &key, const QString &code)
{
    // take removes the key first so finishCompleteTasks no longer counts it as in flight;
    // deleteLater because the downloader is still emitting the signal that called here.
    MultiDownloader *downloader = m_fetches.take(key);
    if (downloader)
        downloader->deleteLater();
    QList<Report> reports;
    if (code == QLatin1String("completed")) {
        finishCompleteTasks(&reports);
    } else {
        qCWarning(lcDownloadManager) << "download of file" << key << "failed";
        // One failed file fails every task that includes it; dropUnneededFetches then stops the
        // other files that only those tasks wanted.
        failTasksOf(key, &reports);
        dropUnneededFetches();
    }
    startWaiting();
    emitReports(reports);
}

void FileDownloadManager::failTasksOf(const QString &key, QList<Report> *reports)
{
    // Walking backwards keeps takeAt from shifting unchecked tasks, and prepend puts the reports
    // back in task order.
    for (int i = m_tasks.size() - 1; i >= 0; --i) {
        if (!m_tasks.at(i).keys.contains(key))
            continue;
        const Task task = m_tasks.takeAt(i);
        m_failedTasks.insert(task.id);
        reports->prepend({task.id.toString(), DownloadFailed, task.percent});
    }
}

void FileDownloadManager::dropUnneededFetches()
{
    QSet<QString> needed;
    for (const Task &task : qAsConst(m_tasks)) {
        for (const QString &key : task.keys)
            needed.insert(key);
    }
    // Disconnecting before Stop keeps the downloader's closing "failed" from reaching
    // onFetchFinished and failing tasks again.
    for (auto it = m_fetches.begin(); it != m_fetches.end();) {
        if (needed.contains(it.key())) {
            ++it;
            continue;
        }
        MultiDownloader *downloader = it.value();
        disconnect(downloader, nullptr, this, nullptr);
        downloader->Stop();
        downloader->deleteLater();
        it = m_fetches.erase(it);
    }
    QQueue<QString> waiting;
    for (const QString &key : qAsConst(m_waiting)) {
        if (needed.contains(key))
            waiting.enqueue(key);
    }
    m_waiting = waiting;
}

void FileDownloadManager::finishCompleteTasks(QList<Report> *reports)
{
    // A key still fetching or waiting holds the task open; a key neither in flight nor on disk
    // marks it lost, which fails the task even while other keys are still in flight.
    for (int i = 0; i < m_tasks.size();) {
        const Task &task = m_tasks.at(i);
        bool complete = true;
        bool lost = false;
        for (const QString &key : task.keys) {
            if (m_fetches.contains(key) || m_waiting.contains(key)) {
                complete = false;
            } else if (CheckDownloadFileInfo(key).isEmpty()) {
                // Fetched earlier and gone since (removed by hand): nothing will bring it back.
                complete = false;
                lost = true;
            }
        }
        if (complete || lost) {
            if (lost) {
                qCWarning(lcDownloadManager)
                    << "a downloaded file of task" << task.id << "disappeared";
                m_failedTasks.insert(task.id);
            }
            reports->append({task.id.toString(),
                             lost ? DownloadFailed : DownloadFinished,
                             qint16(lost ? task.percent : 100)});
            // No ++i: removeAt moves the next task into index i.
            m_tasks.removeAt(i);
            continue;
        }
        ++i;
    }
}

void FileDownloadManager::emitReports(const QList<Report> &reports)
{
    for (const Report &report : reports)
        emit downloaderState(report.taskId, report.state, report.progress);
}
