#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

class MultiDownloader;
class QDownloadItem;

// Fetches a played case's attachments through the download service, one downloader per file
// guid, and reports per file and over the whole task. Files already in the download folder are
// complete at once. A failed file keeps the task from completing; the next task clears it.
class QFilesDownloader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUuid taskId READ taskId WRITE setTaskId NOTIFY taskIdChanged)

public:
    explicit QFilesDownloader(QObject *parent = nullptr);
    ~QFilesDownloader() override;

    // Appends the items (not owned) and processes the whole list.
    void start(const QList<QDownloadItem *> &items);
    // Forgets the task: stops and releases every active download, empties the item list.
    void clear();

    QUuid taskId() const { return m_taskId; }
    QList<QDownloadItem *> items() const { return m_items; }
    int activeDownloads() const { return m_active.size(); }

    // Where the file of this guid is when its download is complete, else "".
    static QString cachedPath(const QUuid &fileGuid);
    // The process's download folder, fixed by the first downloader made.
    static QString downloadFolder();

public slots:
    void downloaderProgress(qint64 current_bytes, qint64 total_bytes);
    void downloaderFinished(QString code);
    void setTaskId(QUuid taskId);

signals:
    void taskComplated();
    void taskFailed();
    void taskProgress(QString file_guid_String, QString status, int progress);
    void tasksProgress(QString status, int progress);
    void taskIdChanged(QUuid taskId);

private:
    void startDownload(const QUuid &fileGuid);
    void update(const QString &fileId, int state, int percent);

    QList<QDownloadItem *> m_items;
    QHash<QUuid, QPointer<MultiDownloader>> m_active;
    QUuid m_taskId;
};
