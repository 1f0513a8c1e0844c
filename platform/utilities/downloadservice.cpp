/*
 * Copies files from the school store into a per-user download folder. MultiDownloader::Start
 * measures every file first, then copies the missing ones on one worker thread. Each copy goes
 * into a locked partial directory that is renamed into place as the file's guid key. Progress and
 * completion are posted back to the object's thread, and are dropped there once the object is
 * gone. A finished download is a guid directory holding exactly one plain file, as
 * CheckDownloadFileInfo decides; onJobDone fills each FileInfoItem from that check.
 */
#include "downloadservice.h"

#include "schoolfilestore.h"
#include "staletemporaries.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcDownload, "utilities.download")

namespace {

// present marks a file already downloaded; its source then stays empty and its size is that of the
// local copy.
struct Fetch
{
    QUuid guid;
    QString source;
    qint64 size = 0;
    bool present = false;
};

// Copies one stored file into the download folder and renames it into place.
bool fetchOne(const Fetch &fetch,
              const std::atomic_bool *cancel,
              const FileCopy::Progress &progress,
              QString *error)
{
    const QString root = DownloadDir();
    const QString partialRoot = root + QStringLiteral(".partial/");
    if (!QDir().mkpath(partialRoot)) {
        *error = QStringLiteral("cannot create %1").arg(partialRoot);
        return false;
    }
    // Leftovers under the partial folder are cleared before a new partial directory is made.
    StaleTemporaries::remove(partialRoot, {QStringLiteral("*")});
    // Held locked until it is renamed into place, so that no other process takes it for stale.
    StaleTemporaries::Held held;
    if (!StaleTemporaries::makeDir(
            partialRoot + SchoolFileStore::guidKey(fetch.guid) + QLatin1Char('-'), &held, error))
        return false;
    const QString partial = held.filePath();
    const QString name = QFileInfo(fetch.source).fileName();
    if (!FileCopy::copyFile(
            fetch.source, partial + QLatin1Char('/') + name, cancel, progress, error)) {
        QDir(partial).removeRecursively();
        return false;
    }
    const QString target = root + SchoolFileStore::guidKey(fetch.guid);
    if (std::rename(held.path().constData(), QFile::encodeName(target).constData()) != 0) {
        QDir(partial).removeRecursively();
        // Another downloader finished the same file first: that copy is as good as ours.
        if (!CheckDownloadFileInfo(SchoolFileStore::guidKey(fetch.guid)).isEmpty())
            return true;
        *error = QStringLiteral("cannot move the download of %1 into place").arg(name);
        return false;
    }
    return true;
}

} // namespace

// Ends in a slash so callers can append keys directly.
QString DownloadDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation)
           + QStringLiteral("/download/");
}

// Adds the results of both removals: the partial folder and unpack leftovers in teachingcase.
int RemoveStaleDownloads()
{
    return StaleTemporaries::remove(DownloadDir() + QStringLiteral(".partial"),
                                    {QStringLiteral("*")})
           + StaleTemporaries::remove(DownloadDir() + QStringLiteral("teachingcase"),
                                      {QStringLiteral(".unpack-*")});
}

// Empty when the text is not a guid, when the directory is missing, or when it does not hold
// exactly one plain file; so a half-written folder counts as absent.
QString CheckDownloadFileInfo(const QString &guidText)
{
    const QUuid guid = SchoolFileStore::parseGuid(guidText);
    if (guid.isNull())
        return QString();
    const QString key = SchoolFileStore::guidKey(guid);
    const QStringList names =
        QDir(DownloadDir() + key)
            .entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    if (names.size() != 1 || !FileCopy::isPlainFileName(names.first()))
        return QString();
    return key + QLatin1Char('/') + names.first();
}

// Always returns 0; the caller owns the new object, as it does in CreateFileInfo.
int CreateDownloader(MultiDownloader **downloader)
{
    *downloader = new MultiDownloader;
    return 0;
}

int CreateFileInfo(FileInfoItem **info)
{
    *info = new FileInfoItem;
    return 0;
}

// Shared by the object and the worker lambda, so the cancel flag stays alive while the thread
// runs.
struct MultiDownloader::Job
{
    std::atomic_bool cancel{false};
    QThread *thread = nullptr;
};

MultiDownloader::MultiDownloader(QObject *parent)
    : QObject(parent)
{}

// Cancels, then waits for the worker. Posts it queued before finishing are dropped by the QPointer
// check.
MultiDownloader::~MultiDownloader()
{
    if (m_job) {
        m_job->cancel = true;
        m_job->thread->wait();
        delete m_job->thread;
    }
    qDeleteAll(m_infos);
}

void MultiDownloader::AddFileInfo(FileInfoItem *info)
{
    if (info)
        m_infos.append(info);
}

QList<FileInfoItem *> MultiDownloader::FileInfos() const
{
    return m_infos;
}

// Only raises the flag; the copy in progress sees it, and the job still ends through onJobDone.
void MultiDownloader::Stop()
{
    if (m_job)
        m_job->cancel = true;
}

// Ignored while a job runs. The ids are copied so the worker never touches m_infos.
void MultiDownloader::Start()
{
    if (m_job)
        return;
    QList<QString> ids;
    for (const FileInfoItem *info : qAsConst(m_infos))
        ids.append(info->file_id());
    auto job = std::make_shared<Job>();
    m_job = job;
    QPointer<MultiDownloader> self(this);
    job->thread = QThread::create([job, self, ids] {
        // Runs the call on the object's thread, and only if the object still exists there.
        auto post = [self](auto &&call) {
            QMetaObject::invokeMethod(
                self,
                [self, call] {
                    if (self)
                        call(self.data());
                },
                Qt::QueuedConnection);
        };
        // Sizes first, so progress counts against the bytes of every file from the start.
        QVector<Fetch> fetches;
        qint64 total = 0;
        QString error;
        // The first bad guid or file missing from the store ends the job before anything is
        // copied.
        for (const QString &id : ids) {
            Fetch fetch;
            fetch.guid = SchoolFileStore::parseGuid(id);
            if (fetch.guid.isNull()) {
                error = QStringLiteral("not a file guid: \"%1\"").arg(id);
                break;
            }
            const QString have = CheckDownloadFileInfo(id);
            if (!have.isEmpty()) {
                fetch.present = true;
                fetch.size = QFileInfo(DownloadDir() + have).size();
            } else {
                fetch.source = SchoolFileStore::filePath(fetch.guid);
                if (fetch.source.isEmpty()) {
                    error = QStringLiteral("no file %1 in the school store").arg(id);
                    break;
                }
                fetch.size = QFileInfo(fetch.source).size();
            }
            total += fetch.size;
            fetches.append(fetch);
        }
        bool ok = error.isEmpty();
        qint64 before = 0;
        qint64 posted = -1;
        // Reports are throttled to about 200 steps: with a total of 1,000,000, step is 5,000. The
        // first report and the one reaching the total always go out.
        const qint64 step = qMax<qint64>(total / 200, 1);
        auto report = [&](qint64 done) {
            if (done < total && posted >= 0 && done - posted < step)
                return;
            posted = done;
            post([done, total](MultiDownloader *d) { emit d->progress(done, total); });
        };
        for (const Fetch &fetch : qAsConst(fetches)) {
            if (!ok)
                break;
            if (!fetch.present) {
                ok = fetchOne(
                    fetch,
                    &job->cancel,
                    [&](qint64 done, qint64) { report(before + done); },
                    &error);
            }
            // Files already present count toward progress without being copied.
            before += fetch.size;
            report(before);
        }
        post([ok, error](MultiDownloader *d) { d->onJobDone(ok, error); });
    });
    job->thread->start();
}

// ok turns false whenever an item lacks a finished download, even if the job itself succeeded. An
// empty message is logged as a cancellation.
void MultiDownloader::onJobDone(bool ok, const QString &message)
{
    m_job->thread->wait();
    delete m_job->thread;
    m_job.reset();
    for (FileInfoItem *info : qAsConst(m_infos)) {
        const QString relative = CheckDownloadFileInfo(info->file_id());
        if (relative.isEmpty()) {
            ok = false;
            continue;
        }
        info->m_relativePath = relative;
        info->m_fileName = QFileInfo(relative).fileName();
        info->m_fileSize = QFileInfo(DownloadDir() + relative).size();
    }
    if (!ok)
        qCWarning(lcDownload) << "download failed:"
                              << (message.isEmpty() ? QStringLiteral("cancelled") : message);
    emit finished(ok ? QStringLiteral("completed") : QStringLiteral("failed"));
}
