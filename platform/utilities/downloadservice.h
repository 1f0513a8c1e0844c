#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// The download service: fetches files by guid from the school server's file store into the
// download folder, <data location>/download/. A downloaded file lives alone in a folder named by
// its guid (no braces, lower case) under its original name, <download>/<guid>/<name>; it is
// fetched into <download>/.partial/ and renamed into place whole, so what is there is complete.
// The folders a fetch or an unpacking works in are held locked while in use (see
// staletemporaries.h), so what a killed process left behind is known to be stale.

// <data location>/download/ (with the trailing separator).
QString DownloadDir();

// One file of a downloader: which file to fetch (`file_id`, a guid text with or without braces)
// and, once fetched, where it landed.
class FileInfoItem
{
public:
    QString file_id() const { return m_fileId; }
    void set_file_id(const QString &fileId) { m_fileId = fileId; }
    // Filled when the file is complete: its name and its path relative to the download folder.
    QString file_name() const { return m_fileName; }
    QString relative_path() const { return m_relativePath; }
    qint64 file_size() const { return m_fileSize; }

private:
    friend class MultiDownloader;
    QString m_fileId;
    QString m_fileName;
    QString m_relativePath;
    qint64 m_fileSize = -1;
};

// Fetches its files one after another on a worker thread. Reports `progress` by bytes over all
// its files and ends with exactly one `finished`: "completed" when every file is in the download
// folder, "failed" otherwise (a file missing from the store, a full disk, or Stop()). Files
// already downloaded are not fetched again.
class MultiDownloader : public QObject
{
    Q_OBJECT
public:
    explicit MultiDownloader(QObject *parent = nullptr);
    ~MultiDownloader() override;

    // Takes ownership.
    void AddFileInfo(FileInfoItem *info);
    QList<FileInfoItem *> FileInfos() const;
    void Start();
    // Ends the fetch between chunks; the downloader then finishes with "failed".
    void Stop();
    bool IsRunning() const { return m_job != nullptr; }

signals:
    void progress(qint64 current_bytes, qint64 total_bytes);
    void finished(QString code);

private:
    struct Job;
    void onJobDone(bool ok, const QString &message);

    QList<FileInfoItem *> m_infos;
    std::shared_ptr<Job> m_job;
};

// Both return 0 and fill the pointer; the caller owns what it gets.
int CreateDownloader(MultiDownloader **downloader);
int CreateFileInfo(FileInfoItem **info);

// Removes what fetches and case unpackings that were killed or crashed left in the download
// folder (.partial/, teachingcase/.unpack-*); a fetch does it first for .partial/, and the module
// calls it when it starts. Answers how many were removed.
int RemoveStaleDownloads();

// The file name relative to the download folder when the file with this guid is complete there
// ("<guid>/<name>"), else "".
QString CheckDownloadFileInfo(const QString &guidText);
