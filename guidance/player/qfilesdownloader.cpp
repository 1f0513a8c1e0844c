/*
 * Runs the attachment downloads of one task, keeping one MultiDownloader per file guid in m_active
 * and mirroring their reports onto the task's items. start walks every listed item. A file already
 * in the download folder is completed on the spot, and any other file not yet active gets a
 * downloader. Progress and finish reports come back through downloaderProgress and
 * downloaderFinished, which both end in update. update sets the matching items, reports per file,
 * then tallies the task; once every item is complete, it clears the task and signals
 * taskComplated. clear stops and releases every downloader at any time.
 */
#include "qfilesdownloader.h"

#include "downloadservice.h"
#include "qdownloaditem.h"

#include <QStandardPaths>

namespace {

// QUuid::toString gives the braced form, but file ids here use the bare one.
QString bareGuid(const QUuid &guid)
{
    return guid.toString().remove(QLatin1Char('{')).remove(QLatin1Char('}'));
}

QString &downloadFolderSetting()
{
    // There is one folder for the whole process. The first constructor sets it from the
    // application's data location, and later ones keep it.
    static QString folder;
    return folder;
}

} // namespace

QFilesDownloader::QFilesDownloader(QObject *parent) : QObject(parent)
{
    if (downloadFolderSetting().isEmpty())
        downloadFolderSetting() =
            QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/download/");
}

QFilesDownloader::~QFilesDownloader()
{
    clear();
}

QString QFilesDownloader::downloadFolder()
{
    return downloadFolderSetting();
}

QString QFilesDownloader::cachedPath(const QUuid &fileGuid)
{
    const QString relative = CheckDownloadFileInfo(bareGuid(fileGuid));
    return relative.isEmpty() ? QString() : downloadFolder() + relative;
}

void QFilesDownloader::setTaskId(QUuid taskId)
{
    if (m_taskId == taskId)
        return;
    m_taskId = taskId;
    emit taskIdChanged(m_taskId);
}

void QFilesDownloader::start(const QList<QDownloadItem *> &items)
{
    m_items.append(items);
    // The whole list is walked, earlier items included. The m_active check keeps a guid to one
    // downloader when it is listed twice or is still downloading from an earlier call.
    for (QDownloadItem *item : qAsConst(m_items)) {
        const QString path = cachedPath(item->fileGuid());
        const QString guidText = bareGuid(item->fileGuid());
        if (!path.isEmpty()) {
            item->setPath(path);
            item->setProgress(100);
            item->setStatus(QDownloadItem::statusWord(QDownloadItem::Complete));
            emit taskProgress(guidText, item->status(), 100);
        } else if (!m_active.contains(item->fileGuid())) {
            item->setProgress(0);
            item->setStatus(QDownloadItem::statusWord(QDownloadItem::Prepare));
            startDownload(item->fileGuid());
            emit taskProgress(guidText, item->status(), 0);
        }
    }
    // With nothing left downloading, as when every file was cached or the list is empty, the task
    // completes at once.
    if (m_active.isEmpty()) {
        m_items.clear();
        emit taskComplated();
    }
}

void QFilesDownloader::startDownload(const QUuid &fileGuid)
{
    MultiDownloader *downloader = nullptr;
    FileInfoItem *info = nullptr;
    CreateDownloader(&downloader);
    CreateFileInfo(&info);
    downloader->setParent(this);
    connect(downloader, &MultiDownloader::progress, this, &QFilesDownloader::downloaderProgress);
    connect(downloader, &MultiDownloader::finished, this, &QFilesDownloader::downloaderFinished);
    info->set_file_id(bareGuid(fileGuid));
    // The downloader is registered before Start so that its reports find it in m_active. Parenting
    // it to this object frees it with the downloader object at the latest.
    m_active.insert(fileGuid, downloader);
    downloader->AddFileInfo(info);
    downloader->Start();
}

void QFilesDownloader::clear()
{
    setTaskId(QUuid());
    // An entry whose downloader was already deleted reads as null through QPointer and is skipped.
    // Items are only forgotten, never deleted.
    for (const QPointer<MultiDownloader> &downloader : qAsConst(m_active)) {
        if (!downloader)
            continue;
        // Its closing "failed" belongs to a task that is gone.
        disconnect(downloader, nullptr, this, nullptr);
        downloader->Stop();
        downloader->deleteLater();
    }
    m_active.clear();
    m_items.clear();
}

void QFilesDownloader::downloaderProgress(qint64 current_bytes, qint64 total_bytes)
{
    auto *downloader = qobject_cast<MultiDownloader *>(sender());
    if (!downloader)
        return;
    // Bytes become a whole percent, so 512 of 2048 gives 25. An unknown total of 0 reads as 0.
    const quint16 percent =
        total_bytes == 0 ? 0 : quint16(double(current_bytes) * 100.0 / double(total_bytes));
    for (FileInfoItem *info : downloader->FileInfos())
        update(info->file_id(), QDownloadItem::Processing, percent);
}

void QFilesDownloader::downloaderFinished(QString code)
{
    auto *downloader = qobject_cast<MultiDownloader *>(sender());
    // Reports arriving after the task was cleared are dropped.
    if (!downloader || m_items.isEmpty())
        return;
    // Any code other than "completed" or "failed" counts as still processing. Only a completed
    // file is reported at 100; all others are reported at -1.
    const int state = code == QLatin1String("completed") ? QDownloadItem::Complete
                      : code == QLatin1String("failed")  ? QDownloadItem::Error
                                                          : QDownloadItem::Processing;
    for (FileInfoItem *info : downloader->FileInfos()) {
        const QUuid guid(info->file_id());
        update(info->file_id(), state, state == QDownloadItem::Complete ? 100 : -1);
        // A completed task has cleared itself and let its downloaders go already.
        if (m_active.value(guid) == downloader) {
            m_active.remove(guid);
            downloader->deleteLater();
        }
    }
}

void QFilesDownloader::update(const QString &fileId, int state, int percent)
{
    if (m_items.isEmpty())
        return;
    const QUuid guid(fileId);
    const QString word = QDownloadItem::statusWord(state);
    for (QDownloadItem *item : qAsConst(m_items)) {
        if (item->fileGuid() != guid)
            continue;
        item->setStatus(word);
        if (state == QDownloadItem::Complete) {
            item->setPath(cachedPath(guid));
            item->setProgress(100);
        } else if (state == QDownloadItem::Processing) {
            item->setProgress(percent);
        }
        emit taskProgress(fileId, word, percent);
    }

    // The tally covers all items. Any error emits taskFailed and holds back the overall progress.
    // Otherwise the overall progress is the summed progress over the item count, so 100, 50 and 0
    // give 50. The task completes only when every item counts as complete.
    int complete = 0;
    bool failed = false;
    double progressSum = 0;
    for (const QDownloadItem *item : qAsConst(m_items)) {
        if (item->status() == QLatin1String("complate"))
            ++complete;
        else if (item->status() == QLatin1String("error"))
            failed = true;
        progressSum += item->progress();
    }
    if (failed)
        emit taskFailed();
    if (complete < m_items.size()) {
        if (!failed)
            emit tasksProgress(QDownloadItem::statusWord(QDownloadItem::Processing),
                               int(progressSum) / m_items.size());
        return;
    }
    clear();
    emit taskComplated();
}
