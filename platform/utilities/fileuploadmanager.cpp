/*
 * Uploads files into the school store one at a time. AddUploadFile queues paths, and startNext
 * runs SchoolFileStore::addFile for the head of the queue on a new thread. onJobDone then runs
 * back on the manager's thread, joins that thread, reports the result and starts the next upload.
 * A shared Job carries the path, the cancel flag and the thread, so both the worker and the
 * manager reach the same instance.
 */
#include "fileuploadmanager.h"

#include "schoolfilestore.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

Q_LOGGING_CATEGORY(lcUpload, "utilities.upload")

struct FileUploadManager::Job
{
    QString path;
    std::atomic_bool cancel{false};
    QThread *thread = nullptr;
};

FileUploadManager::FileUploadManager(short type, QObject *parent)
    : QObject(parent)
    , m_type(type)
{
    qRegisterMetaType<UploadState>("UploadState");
}

FileUploadManager::~FileUploadManager()
{
    m_waiting.clear();
    // Cancels and joins the running worker before the manager goes away; the lambdas check self,
    // so its queued result is not delivered afterwards.
    if (m_current) {
        m_current->cancel = true;
        m_current->thread->wait();
        delete m_current->thread;
    }
}

void FileUploadManager::AddUploadFile(const QString &path)
{
    m_waiting.enqueue(path);
    if (!m_current)
        startNext();
}

void FileUploadManager::StopUpload()
{
    if (!m_waiting.isEmpty())
        qCInfo(lcUpload) << "upload stopped," << m_waiting.size() << "waiting files dropped";
    m_waiting.clear();
    // Only asks the running upload to stop; it still ends through onJobDone, which reports
    // whatever addFile returned.
    if (m_current)
        m_current->cancel = true;
}

void FileUploadManager::startNext()
{
    if (m_waiting.isEmpty())
        return;
    auto job = std::make_shared<Job>();
    job->path = m_waiting.dequeue();
    m_current = job;
    // The worker holds a QPointer rather than this, so results posted after the manager is
    // destroyed are dropped.
    QPointer<FileUploadManager> self(this);
    job->thread = QThread::create([job, self] {
        short reported = -1;
        auto progress = [&](qint64 done, qint64 total) {
            // Only increases are posted, so a whole upload queues at most 101 progress signals; an
            // empty file reports 100.
            const short percent = short(total > 0 ? done * 100 / total : 100);
            if (percent <= reported)
                return;
            reported = percent;
            const QString path = job->path;
            QMetaObject::invokeMethod(
                self,
                [self, path, percent] {
                    if (self)
                        emit self->uploaderState(
                            path, UploadProgressing, percent, QString(), QString());
                },
                Qt::QueuedConnection);
        };
        QUuid guid;
        QString error;
        const bool ok = SchoolFileStore::addFile(job->path, &guid, &job->cancel, progress, &error);
        const QString guidText = ok ? guid.toString() : QString();
        QMetaObject::invokeMethod(
            self,
            [self, job, ok, guidText, error] {
                if (self)
                    self->onJobDone(job, ok, guidText, error);
            },
            Qt::QueuedConnection);
    });
    job->thread->start();
}

void FileUploadManager::onJobDone(const std::shared_ptr<Job> &job,
                                  bool ok,
                                  const QString &guid,
                                  const QString &message)
{
    // Posting this call is the worker's last step, so wait returns promptly; the thread is deleted
    // here rather than by itself.
    job->thread->wait();
    delete job->thread;
    job->thread = nullptr;
    m_current.reset();
    if (ok) {
        emit uploaderState(job->path, UploadFinished, 100, guid, QString());
    } else {
        qCWarning(lcUpload) << "upload failed:" << message;
        emit uploaderState(job->path, UploadFailed, -1, QString(), message);
    }
    // A handler may have stopped or queued uploads, or started the next one already.
    if (!m_current)
        startNext();
}
