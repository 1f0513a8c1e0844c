/*
 * Wraps one FileDownloadManager per footer. start() keeps the guids and queues the files under a
 * fresh task id. The manager's downloaderState reports come back through onState, which logs
 * progress, emits finished() with the guids to preview, or logs the failing file, stops the
 * downloader and emits failed(). isDownloaded asks the shared list manager and starts nothing.
 */
#include "questiondownload.h"

#include "filedownloadlist.h"
#include "modulelog.h"

#include <QUuid>

QuestionDownload::QuestionDownload(QString progressLog, QString failedLog, QObject *parent)
    : QObject(parent)
    , m_progressLog(std::move(progressLog))
    , m_failedLog(std::move(failedLog))
{}

bool QuestionDownload::isDownloaded(const QStringList &fileGuids)
{
    return FileDownLoadListManager::getInstance(2, 2)->GetResourceDownState(QUuid::createUuid(),
                                                                            fileGuids)
           == DownloadFinished;
}

void QuestionDownload::start(const QStringList &fileGuids, const QStringList &questionGuids)
{
    m_fileGuids = fileGuids;
    m_questionGuids = questionGuids;
    // The downloader is created and connected only once, so later starts reuse it and each state
    // report reaches onState once.
    if (!m_downloader) {
        m_downloader = new FileDownloadManager(2, this);
        connect(
            m_downloader, &FileDownloadManager::downloaderState, this, &QuestionDownload::onState);
    }
    m_downloader->AddDownFile(QUuid::createUuid(), fileGuids);
}

void QuestionDownload::onState(QString fileGuid, DownloadState state, short progress)
{
    switch (state) {
    case Downloading:
        moduleLog(m_progressLog, QStringLiteral("%1 %2").arg(fileGuid).arg(progress));
        break;
    case DownloadFinished:
        emit finished(m_questionGuids.isEmpty() ? m_fileGuids : m_questionGuids);
        break;
    case DownloadFailed:
        moduleLog(m_failedLog, fileGuid);
        m_downloader->StopDownload();
        emit failed();
        break;
    default:
        break;
    }
}
