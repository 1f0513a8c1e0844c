#pragma once

#include <QHash>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QStringList>
#include <QUuid>

class MultiDownloader;

// States of a download task, as `downloaderState` reports them (and as GetResourceDownState
// answers).
enum DownloadState {
    DownloadNone = 0,
    DownloadMissing = 1,  // not all files are here and none is being fetched
    Downloading = 2,      // progress 0..100 by bytes over the task's files
    DownloadFinished = 3, // every file of the task is in the download folder
    DownloadFailed = 4,
};
Q_DECLARE_METATYPE(DownloadState)

// Downloads tasks: a task is an id (a case, a set of questions) and the guids of its files in the
// school store. Each file is fetched once however many tasks ask for it, at most `maxParallel`
// at a time, into the download folder (see downloadservice.h). A task reports Downloading while
// its files arrive and ends with one DownloadFinished (progress 100) or DownloadFailed. The
// first string of `downloaderState` is the task id in brace form.
class FileDownloadManager : public QObject
{
    Q_OBJECT
public:
    // `type` names the caller's kind of files (2: questions, 15: cases); it is kept, not
    // interpreted.
    explicit FileDownloadManager(short type, QObject *parent = nullptr, int maxParallel = 2);
    ~FileDownloadManager() override;

    short type() const { return m_type; }

    // Starts fetching the task's files that are not downloaded yet. Adding a task id again adds
    // its files to the task. A file guid the store does not hold fails the task.
    void AddDownFile(const QUuid &taskId, const QStringList &fileGuids);
    // DownloadFinished when every file is downloaded (also for an empty list), Downloading while
    // one of them is being fetched here, DownloadFailed when this task's last attempt failed,
    // DownloadMissing otherwise.
    DownloadState GetResourceDownState(const QUuid &taskId, const QStringList &fileGuids) const;
    // Files being fetched or waiting for a free slot.
    int activeFileCount() const { return m_fetches.size() + m_waiting.size(); }

public slots:
    // Stops every fetch; every unfinished task reports DownloadFailed.
    void StopDownload();

signals:
    void downloaderState(QString taskId, DownloadState state, qint16 progress);

protected:
    // The download list keeps, per task, which files it asked for (see PublicObjects).
    bool m_keepTaskIndex = false;

private:
    struct Task
    {
        QUuid id;
        QStringList keys;
        QHash<QString, qint64> doneBytes;
        QHash<QString, qint64> totalBytes;
        qint16 percent = -1;
    };
    struct Report
    {
        QString taskId;
        DownloadState state;
        qint16 progress;
    };

    void startWaiting();
    void onFetchProgress(const QString &key, qint64 current, qint64 total);
    void onFetchFinished(const QString &key, const QString &code);
    void failTasksOf(const QString &key, QList<Report> *reports);
    void dropUnneededFetches();
    void finishCompleteTasks(QList<Report> *reports);
    void emitReports(const QList<Report> &reports);

    short m_type;
    int m_maxParallel;
    QList<Task> m_tasks;
    QHash<QString, MultiDownloader *> m_fetches;
    QQueue<QString> m_waiting;
    QSet<QUuid> m_failedTasks;
};
