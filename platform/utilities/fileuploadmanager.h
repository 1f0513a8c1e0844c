#pragma once

#include <QObject>
#include <QQueue>
#include <QString>

#include <memory>

// States of one uploaded file, as `uploaderState` reports them.
enum UploadState {
    UploadNone = 0,
    UploadWaiting = 1,
    UploadProgressing = 2, // progress 0..100 by bytes
    UploadFinished = 3,    // the fourth string carries the file's guid in the school store
    UploadFailed = 4,      // the fifth string says why
};
Q_DECLARE_METATYPE(UploadState)

// Uploads files into the school server's file store (SchoolFileStore), one after another, off
// the GUI thread. Every added path ends in exactly one UploadFinished or UploadFailed report,
// unless StopUpload drops it before it started.
class FileUploadManager : public QObject
{
    Q_OBJECT
public:
    // `type` names the caller's kind of files (15: guidance cases); it is kept, not interpreted.
    explicit FileUploadManager(short type, QObject *parent = nullptr);
    ~FileUploadManager() override;

    short type() const { return m_type; }
    void AddUploadFile(const QString &path);
    // A file is being copied or waits its turn: a report is still coming.
    bool isUploading() const { return m_current || !m_waiting.isEmpty(); }

public slots:
    // Cancels the file being copied (it reports UploadFailed) and drops the files still waiting.
    void StopUpload();

signals:
    void uploaderState(
        QString path, UploadState state, short progress, QString fileGuid, QString message);

private:
    struct Job;
    void startNext();
    void onJobDone(const std::shared_ptr<Job> &job,
                   bool ok,
                   const QString &guid,
                   const QString &message);

    short m_type;
    QQueue<QString> m_waiting;
    std::shared_ptr<Job> m_current;
};
